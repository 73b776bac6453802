/*
 * Each instance owns one folder, named and created once at construction; file() writes text at a
 * path inside it, and destruction removes the folder.
 */
#pragma once
#include <juce_core/juce_core.h>

// A folder of its own under the temporary folder, deleted with everything in it.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    // Copying is barred so that no two objects delete the same folder.
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File file (const juce::String& relativePath, const juce::String& text) const
    {
        const auto result = folder.getChildFile (relativePath);
        // Creates any missing parent folders first, so a nested path such as songs/1.wav can be
        // written.
        result.getParentDirectory().createDirectory();
        result.replaceWithText (text);
        return result;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("varnel-scratch-" + juce::Uuid().toString());
};
