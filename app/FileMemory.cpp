#include "FileMemory.h"
#include "FileRecordJson.h"
#include "ReplaceWhole.h"

namespace
{
// A fingerprint is hex digits; anything else must not become a path.
bool isFingerprint (const juce::String& fingerprint)
{
    return fingerprint.isNotEmpty() && fingerprint.containsOnly ("0123456789abcdef");
}
} // namespace

FileMemory::FileMemory (const juce::File& memoryFolder) : folder (memoryFolder) {}

juce::File FileMemory::recordFile (const juce::String& fingerprint) const
{
    return folder.getChildFile (fingerprint + ".json");
}

std::optional<FileRecord> FileMemory::recall (const juce::String& fingerprint) const
{
    if (! isFingerprint (fingerprint))
        return std::nullopt;

    const auto file = recordFile (fingerprint);
    if (! file.existsAsFile())
        return std::nullopt;

    juce::var json;
    auto result = juce::JSON::parse (file.loadFileAsString(), json);
    FileRecord record;
    if (result.wasOk())
        result = file_record_json::readRecord (json, record);
    if (result.wasOk())
        return record;

    juce::Logger::writeToLog ("Ignored the settings kept in " + file.getFullPathName() + ": " + result.getErrorMessage());
    return std::nullopt;
}

juce::Result FileMemory::remember (const juce::String& fingerprint, const FileRecord& record) const
{
    if (! isFingerprint (fingerprint))
        return juce::Result::fail ("Cannot keep the settings of " + record.audioFile.getFullPathName()
                                   + ": the file could not be read");

    const auto file = recordFile (fingerprint);
    if (! folder.createDirectory() || ! replaceWhole (file, juce::JSON::toString (file_record_json::toJson (record))))
        return juce::Result::fail ("Could not write the settings to " + file.getFullPathName());
    return juce::Result::ok();
}
