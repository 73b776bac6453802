#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

// The formats Varnel reads, and which decoder reads each: the framework's for WAV, AIFF, FLAC
// and Ogg Vorbis (exact and fastest there), FFmpeg's for the rest, MP3 included (the framework's
// MP3 reader keeps the encoder's delay and padding).
namespace audio_formats
{
void registerAll (juce::AudioFormatManager& formats);

// "*.wav;*.aiff;..." : every extension a registered format reads, for an open dialog's filter.
juce::String openDialogPattern (const juce::AudioFormatManager& formats);
} // namespace audio_formats
