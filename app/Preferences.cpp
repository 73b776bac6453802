#include "Preferences.h"
#include "BoundedParse.h"
#include "ReplaceWhole.h"
#include "StoredFile.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// The first recentLimit lines that are absolute paths: lines that are not (a hand-edited file)
// name no file, and lines past those are never shown. Read up to there only, so that a file of
// a hundred thousand lines costs no more than one of ten.
juce::StringArray recentList (const juce::PropertySet& properties)
{
    const auto text = properties.getValue ("recent").toStdString();
    juce::StringArray paths;
    for (size_t start = 0; start < text.size() && paths.size() < Preferences::recentLimit;)
    {
        const size_t end = std::min (text.find_first_of ("\r\n", start), text.size());
        const auto path = juce::String::fromUTF8 (text.data() + start, (int) (end - start));
        if (juce::File::isAbsolutePath (path))
            paths.add (path);
        start = end + 1;
    }
    return paths;
}

// The reason the file's values cannot be taken; empty when they are in `properties`.
juce::String readInto (const juce::File& file, juce::PropertySet& properties)
{
    const auto stored = stored_file::read (file, Preferences::mostBytes);
    if (stored.problem.isNotEmpty())
        return stored.problem;
    juce::String problem;
    if (const auto xml = bounded_parse::xml (stored.text, problem))
        properties.restoreFromXml (*xml);
    return problem;
}
} // namespace

Preferences::Preferences (const juce::File& storageFolder)
    : file (storageFolder.getChildFile ("VarnelProperties.xml"))
{
    const bool there = file.exists() || file.isSymbolicLink(); // a dangling link too
    const auto problem = there ? readInto (file, properties) : juce::String();
    if (there && problem.isEmpty())
        return;
    if (problem.isNotEmpty())
        setAside (problem);
    properties.setValue ("open", juce::String());
    properties.setValue ("save", juce::String());
}

// Renamed, not copied: a file of any size or kind (a dangling link too) moves at once, and a new
// one takes its place.
void Preferences::setAside (const juce::String& problem)
{
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + "-damaged" + file.getFileExtension())
                           .getNonexistentSibling();
    const auto what = "The preferences in " + file.getFullPathName() + " could not be read (" + problem + ")";
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
    {
        notices.add (what + ": they are kept as " + aside.getFileName() + " and the defaults are used.");
        return;
    }
    mayReplace = false;
    writable = false;
    notices.add (what + " and could not be set aside: the defaults are used, and changes are not kept.");
}

void Preferences::fileOpened (const juce::File& opened)
{
    const auto folder = opened.getParentDirectory().getFullPathName();
    properties.setValue ("open", folder);
    if (properties.getValue ("save").isEmpty())
        properties.setValue ("save", folder);

    auto recent = recentList (properties);
    recent.removeString (opened.getFullPathName());
    recent.insert (0, opened.getFullPathName());
    recent.removeRange (recentLimit, recent.size());
    properties.setValue ("recent", recent.joinIntoString ("\n"));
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

void Preferences::keyTableChosen (const juce::String& text)
{
    if (text.isEmpty())
        properties.removeValue ("keys");
    else
        properties.setValue ("keys", text);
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
    juce::Array<juce::File> files;
    for (const auto& path : recentList (properties))
        if (juce::File (path).exists())
            files.add (juce::File (path));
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
    const auto kept = properties.getValue (key);
    if (juce::File::isAbsolutePath (kept) && juce::File (kept).isDirectory())
        return juce::File (kept);
    // Where music is kept, rather than wherever the program happened to be started from.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void Preferences::write()
{
    if (! mayReplace)
        return;
    const auto storageFolder = file.getParentDirectory();
    if (! storageFolder.exists())
        storageFolder.createDirectory();

    const bool written = replaceWhole (file, properties.createXml ("prop")->toString());
    if (! written && writable)
        notices.add ("Changes to the preferences cannot be kept: " + file.getFullPathName() + " cannot be written.");
    writable = written;
}
