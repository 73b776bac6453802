/*
 * Holds the message-thread model, where each user choice is applied to its part and then handed to
 * the preferences, so it carries over to the next start. The destructor flushes the session and
 * the preferences.
 */
#include "AppModel.h"

juce::File AppModel::defaultStorageFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Fennick")
        .getChildFile ("Varnel");
}

AppModel::AppModel (const juce::File& storageFolder) : folder (storageFolder)
{
    // As last chosen; nothing is loaded yet that it would rebuild.
    state.setEngineMode (prefs.engineMode());
}

AppModel::~AppModel()
{
    state.rememberIfSettled (0, true);
    prefs.write();
}

std::optional<MidiMapping::Action> AppModel::midiAction (const juce::MidiMessage& message)
{
    const bool wasLearning = midiMapping.isLearning();
    auto action = midiMapping.actionFor (message);
    // Only a message that completes a learn changes the mapping worth keeping.
    if (wasLearning && ! midiMapping.isLearning())
        prefs.midiMappingChosen (midiMapping.toText());
    return action;
}

void AppModel::restoreDefaultMidi()
{
    midiMapping = MidiMapping::defaults();
    prefs.midiMappingChosen (midiMapping.toText());
}

void AppModel::chooseKey (size_t row, const juce::KeyPress& press)
{
    keyTable.choose (row, press);
    prefs.keyTableChosen (keyTable.toText());
}

void AppModel::restoreDefaultKeys()
{
    keyTable.restoreDefaults();
    // Empty text is kept for the defaults rather than a copy of the table.
    prefs.keyTableChosen ({});
}

void AppModel::setEngineMode (EngineMode mode)
{
    state.setEngineMode (mode);
    prefs.engineModeChosen (mode);
    // Called once the session holds the new mode.
    opener.matchEnginesToMode();
}
