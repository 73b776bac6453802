#pragma once
#include "AudioHost.h"
#include "FileOpener.h"
#include "KeyTable.h"
#include "MidiMapping.h"
#include "Preferences.h"
#include "Session.h"

// Everything the application is without its window: the preferences, the audio host, the
// session and the opening of files, all kept in one storage folder. The window's views call
// its parts' actions and show their state. [message thread]
class AppModel final
{
public:
    // The device state, the preferences and each file's memory live in storageFolder.
    explicit AppModel (const juce::File& storageFolder = defaultStorageFolder());
    // Writes what the session has not yet remembered, and the preferences.
    ~AppModel();

    // The user's application-data folder / "Fennick" / "Varnel".
    static juce::File defaultStorageFolder();

    const juce::File& storageFolder() const noexcept { return folder; }
    juce::File deviceStateFile() const { return folder.getChildFile ("VarnelSettings.xml"); }

    Preferences& preferences() noexcept { return prefs; }
    AudioHost& audio() noexcept { return host; }
    Session& session() noexcept { return state; }
    FileOpener& files() noexcept { return opener; }

    // The engine mode of A and B alike, kept for the next start; the loaded sample's engines are
    // made anew in it.
    void setEngineMode (EngineMode mode);

    // What MIDI drives, as kept; a message's action, after which a binding learnt is kept too.
    const MidiMapping& midi() const noexcept { return midiMapping; }
    std::optional<MidiMapping::Action> midiAction (const juce::MidiMessage& message);
    void learnMidi (MidiMapping::Target target) { midiMapping.learn (target); }
    void restoreDefaultMidi();

    // The keys in use; a key chosen for a row of the key list, or the table's own back, is kept.
    const KeyTable& keys() const noexcept { return keyTable; }
    void chooseKey (size_t row, const juce::KeyPress& press);
    void restoreDefaultKeys();

private:
    const juce::File folder;
    Preferences prefs { folder };
    AudioHost host { deviceStateFile() };
    Session state { host.player(), host.transport(), folder.getChildFile ("files") };
    FileOpener opener { host, state, prefs };
    MidiMapping midiMapping = prefs.midiMapping() ? MidiMapping::fromText (*prefs.midiMapping()) : MidiMapping::defaults();
    KeyTable keyTable = KeyTable::fromText (prefs.keyTable());

    JUCE_DECLARE_NON_COPYABLE (AppModel)
};
