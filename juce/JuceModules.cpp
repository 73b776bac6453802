// The JUCE modules linked into this library bring their own sources; this file only gives
// the library a translation unit of its own.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
