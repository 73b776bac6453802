#pragma once
#include "EngineMode.h"

#include <juce_core/juce_core.h>

#include <optional>

// The folders the file dialogs start in: that of the last opened file ("open") and that of the
// last output file ("save", the first opened file's until an output is written), and the engine
// mode last chosen ("engine": "classic" or "fine"; fine until one is chosen), and the files last
// opened ("recent": up to recentLimit paths, one a line, the latest first), and the main window's
// placement ("window"), kept between
// runs in "VarnelProperties.xml". The file is written whenever one of them changes, not only at
// exit, so that a program ended abnormally (killed with its display) keeps them. Failures are
// silent: the defaults or the last file stand. [message thread]
class Preferences final
{
public:
    // Reads the file in storageFolder; without a readable one "open" is the working folder and
    // "save" is empty.
    explicit Preferences (const juce::File& storageFolder);

    static constexpr int recentLimit = 10;

    // Also puts the file first among the recent files, once.
    void fileOpened (const juce::File& file);
    void outputChosen (const juce::File& file);
    void engineModeChosen (EngineMode mode);

    // The mode kept; fine when none is, or the value is not one of the two.
    EngineMode engineMode() const;

    // What MIDI drives ("midi", as MidiMapping::toText writes it); none until one is chosen.
    std::optional<juce::String> midiMapping() const;
    void midiMappingChosen (const juce::String& text);

    // The recent files that still exist, the latest first.
    juce::Array<juce::File> recentFiles() const;

    // The main window's placement, as juce::ResizableWindow writes it; written only when it
    // differs from the one kept. Empty before the first.
    void windowPlaced (const juce::String& placement);
    juce::String windowPlacement() const { return properties.getValue ("window"); }

    // The folder a dialog starts in: the one kept under key, or the desktop when that is gone.
    juce::File dialogFolder (const juce::String& key) const;

    const juce::PropertySet& values() const noexcept { return properties; }

    // Writes the file, replacing the previous one only once the new one is whole.
    void write() const;

private:
    const juce::File file;
    juce::PropertySet properties { false }; // key names are case-sensitive
};
