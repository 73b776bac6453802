#include "Preferences.h"

namespace
{
// Writes the text to a temporary file beside the target, which replaces the target only once it
// holds all of the text: a failed write (a full disk, a size limit) leaves the previous file whole.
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
