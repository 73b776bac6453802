#pragma once
#include "SessionState.h"

// The name "save output" offers: the song's, then what was changed of it, for example
// "Song - 80% -2st.wav" (the speed when not 100 %, the pitch of the configuration heard most when
// not 0); "output.wav" with no file loaded.
juce::String suggestedOutputName (const SessionState& state);
