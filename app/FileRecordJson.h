#pragma once
#include "FileRecord.h"

#include <optional>

// A FileRecord as JSON, tagged with a format name and a version. [any thread]
//
// readRecord takes a record when the JSON is an object of this format, of any version from 1 on,
// and keeps every field it can read; a field it cannot is left at its default and said. Per field:
// - Every field must be present with its type (numbers finite, everyRepeats a whole number, the
//   audio file "" or an absolute path); fields it does not know are left alone.
// - Settings a control can only show inside a range (pitch, formant, mix, fine-tune) are clamped
//   into it: the nearest value is what was meant.
// - Values without a nearest meaning are dropped: a negative position, a loop starting before
//   the file or whose end is not after its start (that loop alone), an active loop that is not
//   one of the loops kept, a speed in neither range (in the gap between backwards and forwards no
//   direction is the nearer), trainer settings SpeedTrainer::make refuses (they hang together: the
//   trainer is dropped whole).
// Times have no upper limit here: the record does not know the file's length.
namespace file_record_json
{
inline constexpr const char* formatName = "varnel-file-memory";
inline constexpr int version = 1;

struct Reading
{
    std::optional<FileRecord> record; // none when the JSON is no record of this format
    juce::String refusal;             // why there is none
    juce::StringArray dropped;        // the fields left at their defaults, each with its reason
    bool newer = false;               // written by a later version, which may keep more than was read
};

juce::var toJson (const FileRecord& record);
Reading readRecord (const juce::var& json);

// Whether the JSON is a record of this format written by a later version: one not to replace.
bool isNewer (const juce::var& json);
} // namespace file_record_json
