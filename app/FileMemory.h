#pragma once
#include "FileRecord.h"

#include <optional>

// Keeps one FileRecord per audio file, as a small JSON file in its folder named by the audio
// file's content fingerprint (see ContentFingerprint.h), so that the record follows the file when
// it is renamed or moved. The folder is made on the first write. Holds no state but the folder:
// [any thread], the loader thread included.
class FileMemory final
{
public:
    explicit FileMemory (const juce::File& folder);

    // The record kept for the fingerprint; none when there is none yet, or when the one there is
    // damaged or foreign, which is said in the log (juce::Logger) and otherwise ignored.
    std::optional<FileRecord> recall (const juce::String& fingerprint) const;

    // Writes the record in place of the previous one, which stays whole when the write fails (the
    // failure says why). An empty fingerprint (an unreadable file) is a failure.
    juce::Result remember (const juce::String& fingerprint, const FileRecord& record) const;

    juce::File recordFile (const juce::String& fingerprint) const;

private:
    const juce::File folder;
};
