#include "Preferences.h"
#include "ReplaceWhole.h"

Preferences::Preferences (const juce::File& storageFolder)
    : file (storageFolder.getChildFile ("VarnelProperties.xml"))
{
    if (const auto xml = juce::parseXML (file))
    {
        properties.restoreFromXml (*xml);
        return;
    }

    properties.setValue ("open", juce::File::getCurrentWorkingDirectory().getFullPathName());
    properties.setValue ("save", juce::String());
}

void Preferences::fileOpened (const juce::File& opened)
{
    const auto folder = opened.getParentDirectory().getFullPathName();
    properties.setValue ("open", folder);
    if (properties.getValue ("save").isEmpty())
        properties.setValue ("save", folder);
    write();
}

void Preferences::outputChosen (const juce::File& output)
{
    properties.setValue ("save", output.getParentDirectory().getFullPathName());
    write();
}

void Preferences::engineModeChosen (EngineMode mode)
{
    properties.setValue ("engine", mode == EngineMode::fine ? "fine" : "classic");
    write();
}

EngineMode Preferences::engineMode() const
{
    return properties.getValue ("engine") == "classic" ? EngineMode::classic : EngineMode::fine;
}

juce::File Preferences::dialogFolder (const juce::String& key) const
{
    const juce::File folder (properties.getValue (key));
    return folder.exists() ? folder : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

void Preferences::write() const
{
    const auto storageFolder = file.getParentDirectory();
    if (! storageFolder.exists())
        storageFolder.createDirectory();

    replaceWhole (file, properties.createXml ("prop")->toString());
}
