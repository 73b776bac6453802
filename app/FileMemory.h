#pragma once
#include "FileRecord.h"

#include <mutex>
#include <optional>
#include <set>

// Keeps one FileRecord per audio file, as a small JSON file in its folder named by the audio
// file's content fingerprint (see ContentFingerprint.h), so that the record follows the file when
// it is renamed or moved. The folder is made on the first write. [any thread], the loader thread
// included.
class FileMemory final
{
public:
    // A record is a few kilobytes; one past this bound is no record of ours.
    static constexpr juce::int64 mostRecordBytes = 1 << 20;

    explicit FileMemory (const juce::File& folder);

    // The record kept for the fingerprint; none when there is none yet, or when the one there is
    // damaged or foreign. What could not be read is said in the log (juce::Logger): the whole
    // record, or each field left at its default. A record of a later version is read as far as
    // this one knows it, and said once in a notice.
    std::optional<FileRecord> recall (const juce::String& fingerprint) const;

    // Writes the record in place of the previous one, which stays whole when the write fails (the
    // failure says why). An empty fingerprint (an unreadable file) is a failure. A record written
    // by a later version is left as it is: it may hold what this one cannot.
    juce::Result remember (const juce::String& fingerprint, const FileRecord& record) const;

    juce::File recordFile (const juce::String& fingerprint) const;

    // One line for each thing the user should learn of once (a record kept by a later version,
    // left unchanged), given once; empty when there is nothing new.
    juce::StringArray takeNotices() const;

private:
    const juce::File folder;

    mutable std::mutex noticesLock;
    mutable juce::StringArray notices;
    mutable std::set<juce::String> toldOfNewer; // fingerprints
};
