/*
 * Keeps each audio file's FileRecord as a JSON file named by its fingerprint. recall reads, parses
 * and checks it through file_record_json and logs whatever it leaves out. remember writes the
 * whole file anew, unless the one there was written by a later version. Notices of such records
 * are queued by recall under noticesLock and drained by takeNotices, and toldOfNewer stops one
 * FileMemory from announcing a fingerprint twice.
 */
#include "FileMemory.h"
#include "BoundedParse.h"
#include "FileRecordJson.h"
#include "ReplaceWhole.h"
#include "StoredFile.h"

#include <utility>

namespace
{
// A fingerprint is hex digits; anything else must not become a path.
bool isFingerprint (const juce::String& fingerprint)
{
    // The fingerprint becomes a file name, so only lowercase hex digits pass and no slash or dot
    // can lead the path out of the folder. The emptiness test is needed because an empty string
    // passes containsOnly.
    return fingerprint.isNotEmpty() && fingerprint.containsOnly ("0123456789abcdef");
}

// The JSON in the file, or why there is none; found is false when there is no file.
juce::Result parsedRecord (const juce::File& file, juce::var& json, bool& found)
{
    const auto stored = stored_file::read (file, FileMemory::mostRecordBytes);
    found = stored.found;
    if (stored.problem.isNotEmpty())
        return juce::Result::fail (stored.problem);
    return bounded_parse::json (stored.text, json);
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
    juce::var json;
    bool found = false;
    const auto parsed = parsedRecord (file, json, found);
    // A file opened for the first time has no record yet, and that is not logged.
    if (! found)
        return std::nullopt;

    // A parse failure leaves the reading empty, so the branch below logs the parser's message
    // instead of a refusal.
    const auto reading = parsed.wasOk() ? file_record_json::readRecord (json) : file_record_json::Reading {};
    const auto where = file.getFullPathName();
    if (! reading.record)
    {
        juce::Logger::writeToLog ("Ignored the settings kept in " + where + ": "
                                  + (parsed.failed() ? parsed.getErrorMessage() : reading.refusal));
        return std::nullopt;
    }
    if (! reading.dropped.isEmpty())
        juce::Logger::writeToLog ("Left at their defaults some settings kept in " + where + ": "
                                  + reading.dropped.joinIntoString ("; "));
    if (reading.newer)
    {
        const std::lock_guard<std::mutex> hold (noticesLock);
        // insert tells whether the fingerprint is new, so each record is announced once per
        // FileMemory, however often it is recalled.
        if (toldOfNewer.insert (fingerprint).second)
            notices.add ("The settings of "
                         + (reading.record->audioFile == juce::File() ? where : reading.record->audioFile.getFileName())
                         + " were kept by a later version of Varnel: they are used as far as this version knows them, "
                           "and changes to them are not kept.");
    }
    return reading.record;
}

juce::Result FileMemory::remember (const juce::String& fingerprint, const FileRecord& record) const
{
    if (! isFingerprint (fingerprint))
        return juce::Result::fail ("Cannot keep the settings of " + record.audioFile.getFullPathName()
                                   + ": the file could not be read");

    const auto file = recordFile (fingerprint);
    juce::var kept;
    bool found = false;
    // Only a record of a later version is kept from being overwritten. One that is missing,
    // damaged or foreign does not parse as newer, and it is replaced.
    if (parsedRecord (file, kept, found).wasOk() && file_record_json::isNewer (kept))
        return juce::Result::ok(); // said once, when it was recalled

    if (! folder.createDirectory() || ! replaceWhole (file, juce::JSON::toString (file_record_json::toJson (record))))
        return juce::Result::fail ("Could not write the settings to " + file.getFullPathName());
    return juce::Result::ok();
}

juce::StringArray FileMemory::takeNotices() const
{
    const std::lock_guard<std::mutex> hold (noticesLock);
    // The queued lines are handed back and the list is left empty. toldOfNewer is kept, so a later
    // recall of the same file adds nothing.
    return std::exchange (notices, {});
}
