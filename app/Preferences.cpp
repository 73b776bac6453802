#include "MainContentComponent.h"

// The folders of the last opened file ("open") and the last output file ("save"), kept between
// runs in "VarnelProperties.xml". Failures are silent: the defaults or the last file stand.

void MainContentComponent::loadPreferences()
{
    if (const auto xml = juce::parseXML (storageFolder.getChildFile ("VarnelProperties.xml")))
    {
        preferences.restoreFromXml (*xml);
        return;
    }

    preferences.setValue ("open", juce::File::getCurrentWorkingDirectory().getFullPathName());
    preferences.setValue ("save", juce::String());
}

void MainContentComponent::savePreferences()
{
    const auto xml = preferences.createXml ("prop");

    if (! storageFolder.exists())
        storageFolder.createDirectory();

    xml->writeTo (storageFolder.getChildFile ("VarnelProperties.xml"));
}
