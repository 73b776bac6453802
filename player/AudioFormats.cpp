/*
 * Registers the decoders the player opens files with, then builds an open dialog's filter from
 * whatever the manager holds; call registerAll first.
 */
#include "AudioFormats.h"
#include "FfmpegAudioFormat.h"

namespace audio_formats
{
void registerAll (juce::AudioFormatManager& formats)
{
    // Only WAV is passed true, making it the default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

juce::String openDialogPattern (const juce::AudioFormatManager& formats)
{
    juce::StringArray patterns;
    for (const auto* format : formats)
        for (const auto& extension : format->getFileExtensions())
            patterns.addIfNotAlreadyThere ("*" + extension.toLowerCase());
    return patterns.joinIntoString (";");
}
} // namespace audio_formats
