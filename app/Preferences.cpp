#include "Preferences.h"
#include "ReplaceWhole.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// Lines that are no absolute path (a hand-edited file) are left out: they name no file.
juce::RecentlyOpenedFilesList recentList (const juce::PropertySet& properties)
{
    juce::StringArray paths;
    paths.addLines (properties.getValue ("recent"));
    paths.strings.removeIf ([] (const juce::String& path) { return ! juce::File::isAbsolutePath (path); });

    juce::RecentlyOpenedFilesList list;
    list.restoreFromString (paths.joinIntoString ("\n"));
    list.setMaxNumberOfItems (Preferences::recentLimit);
    return list;
}
} // namespace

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

    auto recent = recentList (properties);
    recent.addFile (opened);
    properties.setValue ("recent", recent.toString());
    write();
}

void Preferences::outputChosen (const juce::File& output)
{
    properties.setValue ("save", output.getParentDirectory().getFullPathName());
    write();
}

std::optional<juce::String> Preferences::midiMapping() const
{
    if (! properties.containsKey ("midi"))
        return std::nullopt;
    return properties.getValue ("midi");
}

void Preferences::midiMappingChosen (const juce::String& text)
{
    properties.setValue ("midi", text);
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

juce::Array<juce::File> Preferences::recentFiles() const
{
    auto recent = recentList (properties);
    recent.removeNonExistentFiles();
    juce::Array<juce::File> files;
    for (int i = 0; i < recent.getNumFiles(); ++i)
        files.add (recent.getFile (i));
    return files;
}

void Preferences::windowPlaced (const juce::String& placement)
{
    if (placement == windowPlacement())
        return;
    properties.setValue ("window", placement);
    write();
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
