#pragma once
#include "EngineMode.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

// The folders the file dialogs start in: that of the last opened file ("open") and that of the
// last output file ("save", the first opened file's until an output is written), and the engine
// mode last chosen ("engine": "classic" or "fine"; fine until one is chosen), and the files last
// opened ("recent": up to recentLimit paths, one a line, the latest first), and the main window's
// placement ("window"), kept between
// runs in "VarnelProperties.xml". The file is written whenever one of them changes, not only at
// exit, so that a program ended abnormally (killed with its display) keeps them. A file that
// cannot be read (damaged, too large, no regular file) is set aside beside it, never replaced,
// and the defaults stand; a write that fails leaves the last file. Both are said once, in a
// notice for the window. [message thread]
class Preferences final
{
public:
    // Reads the file in storageFolder; without a readable one "open" and "save" are empty.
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
    // The keys of one's own ("keys", as KeyTable::toText writes it); empty for the table's own.
    juce::String keyTable() const { return properties.getValue ("keys"); }
    void keyTableChosen (const juce::String& text);

    // The recent files that still exist, the latest first.
    juce::Array<juce::File> recentFiles() const;

    // The main window's placement, as juce::ResizableWindow writes it; written only when it
    // differs from the one kept. Empty before the first.
    void windowPlaced (const juce::String& placement);
    juce::String windowPlacement() const { return properties.getValue ("window"); }

    // The folder a dialog starts in: the one kept under key; when none is, or it is gone, the
    // user's Music folder, else the home folder.
    juce::File dialogFolder (const juce::String& key) const;

    const juce::PropertySet& values() const noexcept { return properties; }

    // Writes the file, replacing the previous one only once the new one is whole.
    void write();

    // Whether changes can be kept: false once a write has failed (read-only storage, a full
    // disk) or when a damaged file could not be set aside; true again after a write succeeds.
    bool changesKept() const noexcept { return writable; }

    // One line for each thing the user should learn of once (a damaged file set aside, changes
    // that cannot be kept), given once; empty when there is nothing new.
    juce::StringArray takeNotices() { return std::exchange (notices, {}); }

    // A preferences file is a few kilobytes; one past this bound is no file of ours.
    static constexpr juce::int64 mostBytes = 1 << 20;

private:
    void setAside (const juce::String& problem);

    const juce::File file;
    juce::PropertySet properties { false }; // key names are case-sensitive
    bool writable = true;
    bool mayReplace = true; // false while a damaged file that could not be set aside is there
    juce::StringArray notices;
};
