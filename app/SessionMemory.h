#pragma once
#include "SessionState.h"

// Each file's memory as pure functions between the session's state and the record kept for the
// file (see FileMemory): what a record holds is taken from the state, and given back to it once,
// when the file opens. Times are kept in seconds, so a record holds at any rate.
namespace session_memory
{
// What is kept of the state for its file.
FileRecord recordOf (const SessionState& state, double sampleRate);

// The state with what the record kept: the loops and the active one, the needle (within the
// sample's frames), A's and B's pitch and formant, the mix, the speed, naturalise, loop, the fine
// tune and the trainer, with A selected. The file's identity and analysis stay as they are.
SessionState restored (SessionState state, const FileRecord& record, double sampleRate, juce::int64 frames);
} // namespace session_memory
