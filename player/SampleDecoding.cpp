#include "SampleDecoding.h"
#include "FfmpegAudioFormat.h"
#include "PcmLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace sample_decoding
{
namespace
{
const char* const cancelledProblem = "cancelled";
const char* const cutShort = "the file is cut short: its header is incomplete";

// Decoded or resampled between two polls of the cancel predicate: a few milliseconds of work.
constexpr int sliceFrames = 32768;

// The interpolator reads a frame or two past the last one for the last output frames; silence
// there, as it reads past the end of a whole buffer.
constexpr int tailFrames = 4;
constexpr int interpolatorLatency = (int) juce::LagrangeInterpolator::getBaseLatency();

// A sample buffer counts its frames in an int.
constexpr juce::int64 mostFrames = std::numeric_limits<int>::max() - tailFrames;

Result refuse (const juce::String& problem)
{
    Result result;
    result.problem = problem;
    return result;
}

juce::String number (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.10g", value);
    return text;
}

juce::String tooLong (juce::int64 frames, double fileRate)
{
    char hours[32];
    std::snprintf (hours, sizeof hours, "%.1f", (double) frames / fileRate / 3600.0);
    return "too long: " + juce::String (hours) + " hours at " + number (fileRate) + " Hz is more than this program can hold";
}

// The most frames a byte of a compressed file can stand for: an MPEG audio frame holds 1152
// frames in no fewer than 24 bytes; a FLAC frame of one constant value 65535 frames in about
// 11 bytes, a Vorbis packet of silence 4096 frames in about 2 (with its share of the Ogg page).
double densestFramesPerByte (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "MP3 file" ? 48.0 : 6000.0;
}

// A reader asked for frames its file does not have returns silence for them, so a length
// claimed by the header is believed only as far as the file's size allows.
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const pcm_layout::Layout& layout)
{
    const juce::int64 fileBytes = reader.input->getTotalLength();
    if (fileBytes < 0) // a stream of unknown length: nothing to bound by
        return reader.lengthInSamples;
    if (layout.container == pcm_layout::Container::other)
        return (juce::int64) std::min ((double) fileBytes * densestFramesPerByte (reader), 1.0e18);

    const juce::int64 bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;
    if (! layout.dataStart || bytesPerFrame <= 0)
        return 0;
    return std::max ((juce::int64) 0, (fileBytes - *layout.dataStart) / bytesPerFrame);
}

// FFmpeg can tell a container without audio, or without a decoder for it, from what is no
// audio file at all.
juce::String whyUnreadable (const juce::File& file, juce::AudioFormatManager& formats)
{
    for (auto* format : formats)
        if (dynamic_cast<FfmpegAudioFormat*> (format) != nullptr && format->canHandleFile (file))
            if (const std::unique_ptr<juce::FileInputStream> stream = file.createInputStream())
                if (const juce::String problem = FfmpegAudioFormat::problemWith (*stream); problem.isNotEmpty())
                    return problem;
    return "not an audio file or unsupported format";
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int start, int count)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (buffer.findMinMax (ch, start, count) != juce::Range<float>())
            return false;
    return true;
}

bool cancelled (const Controls& controls)
{
    return controls.shouldCancel && controls.shouldCancel();
}

void progress (const Controls& controls, double fraction)
{
    if (controls.setProgress)
        controls.setProgress (fraction);
}

// Whether a compressed file the framework's decoder read as nothing but zeros is silence indeed:
// that decoder makes silence of what it cannot read, where FFmpeg's drop what they cannot decode.
bool ffmpegDecodesAnyOf (const juce::AudioFormatReader& reader, const Controls& controls)
{
    const auto* read = dynamic_cast<const juce::FileInputStream*> (reader.input);
    if (read == nullptr)
        return false;
    const std::unique_ptr<juce::AudioFormatReader> second (
        FfmpegAudioFormat().createReaderFor (new juce::FileInputStream (read->getFile()), true));
    auto* ffmpeg = dynamic_cast<FfmpegAudioReader*> (second.get());
    return ffmpeg != nullptr && ffmpeg->decodeAll ([&] (juce::int64, double) { return ! cancelled (controls); })
           && ffmpeg->lengthInSamples > 0;
}

// The first half of the progress is decoding, the second resampling; the reading starts at
// `readFrom`, past what was decoded before. A compressed stream the framework's decoder reads as
// nothing but zeros is refused unless FFmpeg decodes it.
Result decodeAndResample (juce::AudioFormatReader& reader, int inputFrames, double rate, bool compressed, double readFrom,
                          const Controls& controls)
{
    const int channels = (int) reader.numChannels;
    const double ratio = reader.sampleRate / rate;
    const int outputFrames = (int) ((double) inputFrames / ratio);
    if (outputFrames == 0)
        return refuse ("too short: less than one frame at " + number (rate) + " Hz");

    juce::AudioBuffer<float> decoded (channels, inputFrames + tailFrames);
    decoded.clear (inputFrames, tailFrames);
    bool heard = ! compressed;
    for (int done = 0; done < inputFrames; done += sliceFrames)
    {
        if (cancelled (controls))
            return refuse (cancelledProblem);
        const int count = std::min (sliceFrames, inputFrames - done);
        reader.read (&decoded, done, count, done, true, true);
        heard = heard || ! isSilent (decoded, done, count);
        progress (controls, readFrom + (0.5 - readFrom) * (done + count) / inputFrames);
    }
    if (! heard && ! ffmpegDecodesAnyOf (reader, controls))
        return refuse (cancelled (controls) ? cancelledProblem : "nothing in it could be decoded");

    Result result;
    result.rate = rate;
    result.sample.setSize (channels, outputFrames);
    // Five-point Lagrange resampling; past the end it reads silence.
    for (int ch = 0; ch < channels; ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        const float* input = decoded.getReadPointer (ch);
        float* output = result.sample.getWritePointer (ch);
        // The interpolator's output lags its input by its latency: given that many frames first,
        // it starts on the file's first frame and ends on its last, rather than two frames of
        // silence late with the last two frames lost.
        std::array<float, interpolatorLatency> lagging;
        int used = interpolator.process (1.0, input, lagging.data(), interpolatorLatency, inputFrames + tailFrames, 0);
        for (int done = 0; done < outputFrames; done += sliceFrames)
        {
            if (cancelled (controls))
                return refuse (cancelledProblem);
            const int count = std::min (sliceFrames, outputFrames - done);
            used += interpolator.process (ratio, input + used, output + done, count, inputFrames + tailFrames - used, 0);
            progress (controls, 0.5 + 0.5 * ((double) ch * outputFrames + done + count) / ((double) channels * outputFrames));
        }
    }
    return result;
}
} // namespace

bool Result::cancelled() const
{
    return problem == cancelledProblem;
}

juce::String lengthProblem (juce::int64 frames, int channels, double fileRate, double rate)
{
    const double outputFrames = std::floor ((double) frames * rate / fileRate);
    const double bytes = ((double) frames + tailFrames + outputFrames) * channels * sizeof (float);
    const double memoryBytes = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1048576.0;
    if (frames > mostFrames || outputFrames > (double) mostFrames || bytes > memoryBytes)
        return tooLong (frames, fileRate);
    return {};
}

Result decode (juce::AudioFormatReader& reader, const RateChoice& chooseRate, const Controls& controls)
{
    const pcm_layout::Layout layout = pcm_layout::read (*reader.input);
    if (! layout.headerComplete)
        return refuse (cutShort);

    const int channels = (int) reader.numChannels;
    if (channels < 1)
        return refuse ("has no audio channels");
    if (channels > highestChannelCount)
        return refuse (juce::String (channels) + " channels, at most " + juce::String (highestChannelCount) + " are supported");

    const double fileRate = reader.sampleRate;
    if (! (fileRate >= lowestFileRate && fileRate <= highestFileRate))
        return refuse ("sample rate " + number (fileRate) + " Hz is outside " + number (lowestFileRate) + ".."
                       + number (highestFileRate) + " Hz");

    const double rate = chooseRate (fileRate);
    if (! (rate > 0.0 && std::isfinite (rate)))
        return refuse ("cannot be resampled to " + number (rate) + " Hz");

    // A reader that decodes everything first: most of the decoding half is its work, and its
    // length is known only at its end.
    auto* whole = dynamic_cast<FfmpegAudioReader*> (&reader);
    constexpr double wholeShare = 0.45;
    if (whole != nullptr)
    {
        juce::String problem;
        try
        {
            whole->decodeAll ([&] (juce::int64 framesSoFar, double fraction) {
                problem = cancelled (controls) ? juce::String (cancelledProblem)
                                               : lengthProblem (framesSoFar, channels, fileRate, rate);
                progress (controls, wholeShare * fraction);
                return problem.isEmpty();
            });
        }
        catch (const std::bad_alloc&)
        {
            problem = tooLong (reader.lengthInSamples, fileRate);
        }
        if (problem.isNotEmpty())
            return refuse (problem);
    }

    // What a whole decoding gave is there; other lengths are claims.
    const juce::int64 frames = whole != nullptr ? reader.lengthInSamples
                                                : std::min (reader.lengthInSamples, framesTheFileCanHold (reader, layout));
    if (frames <= 0)
        return refuse ("contains no audio");
    if (const juce::String problem = lengthProblem (frames, channels, fileRate, rate); problem.isNotEmpty())
        return refuse (problem);

    try
    {
        // FFmpeg's decoders give only what they decoded.
        const bool compressed = layout.container == pcm_layout::Container::other && whole == nullptr;
        return decodeAndResample (reader, (int) frames, rate, compressed, whole != nullptr ? wholeShare : 0.0, controls);
    }
    catch (const std::bad_alloc&)
    {
        return refuse (tooLong (frames, fileRate));
    }
}

Result decodeFile (const juce::File& file, juce::AudioFormatManager& formats, const RateChoice& rate, const Controls& controls)
{
    // The AIFF reader takes its rate from bytes that may never have arrived: a cut header is
    // refused before a reader is made of it.
    if (const std::unique_ptr<juce::FileInputStream> stream = file.createInputStream())
        if (! pcm_layout::read (*stream).headerComplete)
            return refuse (cutShort);

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return refuse (whyUnreadable (file, formats));
    return decode (*reader, rate, controls);
}
} // namespace sample_decoding
