#include "ReplaceWhole.h"

bool replaceWhole (const juce::File& target, const juce::String& text)
{
    const juce::TemporaryFile temporary (target);
    const size_t size = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream does not notice a short write; the file's size does.
    return temporary.getFile().getSize() == (juce::int64) size && temporary.overwriteTargetFileWithTemporary();
}
