#pragma once
#include "FileRecord.h"

// A FileRecord as JSON, tagged with a format name and a version. [any thread]
//
// readRecord takes a record only when it is whole and ours; it gives the reason otherwise. Per
// field:
// - format and version must be exactly this program's, and every field must be present with its
//   type (numbers finite, everyRepeats a whole number, the audio file "" or an absolute path);
//   fields it does not know are left alone.
// - Settings a control can only show inside a range (pitch, formant, mix, fine-tune) are clamped
//   into it: the nearest value is what was meant.
// - Values without a nearest meaning reject the record: a negative position or loop start, a loop
//   whose end is not after its start, an active loop that is not one of the loops, a speed in
//   neither range (in the gap between backwards and forwards no direction is the nearer), trainer
//   settings SpeedTrainer::make refuses (they hang together: a step must lead to the target).
// Times have no upper limit here: the record does not know the file's length.
namespace file_record_json
{
inline constexpr const char* formatName = "varnel-file-memory";
inline constexpr int version = 1;

juce::var toJson (const FileRecord& record);
juce::Result readRecord (const juce::var& json, FileRecord& record);
} // namespace file_record_json
