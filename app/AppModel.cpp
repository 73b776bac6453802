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

void AppModel::setEngineMode (EngineMode mode)
{
    state.setEngineMode (mode);
    prefs.engineModeChosen (mode);
    opener.matchEnginesToMode();
}
