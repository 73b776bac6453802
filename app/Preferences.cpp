#include "MainContentComponent.h"

// The folders of the last opened file ("open") and the last output file ("save"), kept between
// runs in "VarnelProperties.xml". The file is written whenever a folder changes, not only at
// exit, so that a program ended abnormally (killed with its display) keeps them. Failures are
// silent: the defaults or the last file stand.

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
    if (! storageFolder.exists())
        storageFolder.createDirectory();

    replaceWhole (storageFolder.getChildFile ("VarnelProperties.xml"), preferences.createXml ("prop")->toString());
}
