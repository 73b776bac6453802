#include "SampleDecoding.h"
#include "FfmpegAudioFormat.h"
#include "PcmLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#if JUCE_LINUX
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace sample_decoding
{
namespace
{
const char* const cancelledProblem = "cancelled";
const char* const cutShort = "the file is cut short: its header is incomplete";

// Decoded or resampled between two polls of the cancel predicate: a few milliseconds of work.
constexpr int sliceFrames = 32768;

constexpr int interpolatorLatency = (int) juce::LagrangeInterpolator::getBaseLatency();

// A sample buffer counts its frames in an int.
constexpr juce::int64 mostFrames = std::numeric_limits<int>::max() - sliceFrames;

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

// A long sample is hundreds of megabytes, each page touched first by the decoding: in huge pages
// that is hundreds of page faults rather than tens of thousands, a third of a load's time.
void preferHugePages (juce::AudioBuffer<float>& sample)
{
#if JUCE_LINUX
    const int channels = sample.getNumChannels();
    if (channels == 0)
        return;
    const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = reinterpret_cast<std::uintptr_t> (sample.getReadPointer (0)) & ~(pageSize - 1);
    const auto end = reinterpret_cast<std::uintptr_t> (sample.getReadPointer (channels - 1) + sample.getNumSamples());
    madvise (reinterpret_cast<void*> (first), end - first, MADV_HUGEPAGE);
#else
    juce::ignoreUnused (sample);
#endif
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

// Resamples one channel as its input arrives in slices, with the same result as one pass over
// the whole input: the interpolator keeps its state between slices, and the input it has not
// consumed yet waits for the next one. Five-point Lagrange; past the end it reads silence.
class ChannelResampler
{
public:
    ChannelResampler (double inputPerOutput, int sliceCapacity)
        : ratio (inputPerOutput), pending ((size_t) sliceCapacity + 2 * interpolatorLatency + 4 + (size_t) std::ceil (2.0 * inputPerOutput))
    {
    }

    // Takes `count` frames of input and writes the output frames they allow, at most `room`:
    // returns how many.
    int push (const float* input, int count, float* output, int room)
    {
        std::copy_n (input, count, pending.data() + held);
        held += count;
        if (! primed && held < interpolatorLatency)
            return 0;
        prime();
        // The interpolator consumes about `ratio` frames an output frame, and a frame more at
        // most: it is never asked for input that has not come yet.
        const int ready = std::clamp ((int) std::floor ((held - 2) / ratio) - 1, 0, room);
        consume (interpolator.process (ratio, pending.data(), output, ready, held, 0));
        return ready;
    }

    // The input has ended: the last `count` output frames.
    void finish (float* output, int count)
    {
        prime();
        interpolator.process (ratio, pending.data(), output, count, held, 0);
    }

private:
    // The interpolator's output lags its input by its latency: given that many frames first, it
    // starts on the file's first frame and ends on its last, rather than two frames of silence
    // late with the last two frames lost.
    void prime()
    {
        if (std::exchange (primed, true))
            return;
        std::array<float, interpolatorLatency> lagging;
        consume (interpolator.process (1.0, pending.data(), lagging.data(), interpolatorLatency, held, 0));
    }

    void consume (int used)
    {
        used = std::min (used, held);
        std::copy (pending.begin() + used, pending.begin() + held, pending.begin());
        held -= used;
    }

    const double ratio;
    juce::LagrangeInterpolator interpolator;
    std::vector<float> pending;
    int held = 0;
    bool primed = false;
};

// Decodes slice by slice straight into the sample at its rate, resampling each slice as it
// comes, so that the whole file is held once; the reading starts at `readFrom` of the progress,
// past what was decoded before. The sample is laid out whole first, silent, and reported as it
// fills in. A compressed stream the framework's decoder reads as nothing but zeros is refused
// unless FFmpeg decodes it; until something is heard, nothing is reported.
Result decodeAndResample (juce::AudioFormatReader& reader, int inputFrames, double rate, bool compressed, double readFrom,
                          const Controls& controls)
{
    const int channels = (int) reader.numChannels;
    const double ratio = reader.sampleRate / rate;
    const int outputFrames = (int) ((double) inputFrames / ratio);
    if (outputFrames == 0)
        return refuse ("too short: less than one frame at " + number (rate) + " Hz");

    auto whole = std::make_shared<juce::AudioBuffer<float>>();
    // Zeroed by the allocation: pages not yet decoded cost nothing until written.
    whole->setSize (channels, outputFrames, false, true);
    preferHugePages (*whole);
    // Written through a view of its own, so that the shared buffer itself is only ever read once
    // others can see it.
    juce::AudioBuffer<float> sample (whole->getArrayOfWritePointers(), channels, outputFrames);
    Result result;
    result.rate = rate;
    result.sample = whole;

    const bool resampling = ratio != 1.0;
    juce::AudioBuffer<float> slice (channels, resampling ? sliceFrames : 0);
    std::vector<ChannelResampler> resamplers;
    resamplers.reserve ((size_t) channels);
    for (int ch = 0; resampling && ch < channels; ++ch)
        resamplers.emplace_back (ratio, sliceFrames);
    int made = 0; // output frames final so far
    bool heard = ! compressed;
    for (int done = 0; done < inputFrames; done += sliceFrames)
    {
        if (cancelled (controls))
            return refuse (cancelledProblem);
        const int count = std::min (sliceFrames, inputFrames - done);
        if (! resampling)
        {
            reader.read (&sample, done, count, done, true, true);
            heard = heard || ! isSilent (sample, done, count);
            made = done + count;
        }
        else
        {
            reader.read (&slice, 0, count, done, true, true);
            heard = heard || ! isSilent (slice, 0, count);
            int produced = 0;
            for (int ch = 0; ch < channels; ++ch)
                produced = resamplers[(size_t) ch].push (slice.getReadPointer (ch), count, sample.getWritePointer (ch) + made,
                                                         outputFrames - made);
            made += produced;
        }
        if (auto* wholeFile = dynamic_cast<FfmpegAudioReader*> (&reader))
            wholeFile->forgetBefore (done + count);
        progress (controls, readFrom + (1.0 - readFrom) * (done + count) / inputFrames);
        if (heard && controls.decodedSoFar && made < outputFrames)
            controls.decodedSoFar (result.sample, rate, made);
    }
    for (int ch = 0; ch < (int) resamplers.size(); ++ch)
        resamplers[(size_t) ch].finish (sample.getWritePointer (ch) + made, outputFrames - made);
    if (! heard && ! ffmpegDecodesAnyOf (reader, controls))
        return refuse (cancelled (controls) ? cancelledProblem : "nothing in it could be decoded");
    if (controls.decodedSoFar)
        controls.decodedSoFar (result.sample, rate, outputFrames);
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
    // The sample, and what FFmpeg's decoders hold of the file before it is resampled.
    const double bytes = ((double) frames + outputFrames) * channels * sizeof (float);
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
