// Damaged, lying and absurd input files, each made from a good one by a little byte surgery, run
// through varnel-render: every one ends in a render or a one-line refusal, never a crash, a hang,
// a sanitizer report, a non-finite sample or a file left behind.

#include "MpegAudioFrames.h"
#include "RenderFixture.h"

#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace render_test;

constexpr double toneSeconds = 0.5, toneRate = 44100.0;
constexpr int toneFrames = (int) (toneSeconds * toneRate);

juce::AudioBuffer<float> tone (int channels, double seconds = toneSeconds)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * toneRate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, sine (440) (ch, i / toneRate));
    return audio;
}

template <typename Format>
juce::MemoryBlock encoded (const juce::AudioBuffer<float>& audio, int bits = 16)
{
    Format format;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (bytes, false), toneRate, (unsigned int) audio.getNumChannels(), bits, {},
        format.getQualityOptions().size() > 0 ? 5 : 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return bytes; // the writer has finished its header when it goes
}

// ---- byte surgery

juce::MemoryBlock cut (juce::MemoryBlock bytes, size_t size)
{
    bytes.setSize (size);
    return bytes;
}

// Inverts every `step`th byte from `from` on.
juce::MemoryBlock flipped (juce::MemoryBlock bytes, size_t from, size_t step)
{
    for (size_t i = from; i < bytes.getSize(); i += step)
        bytes[i] = (char) ~bytes[i];
    return bytes;
}

juce::MemoryBlock wav (const juce::AudioBuffer<float>& audio, int bits = 16)
{
    return encoded<juce::WavAudioFormat> (audio, bits);
}

juce::MemoryBlock wavWithDataSize (uint32_t size)
{
    auto bytes = wav (tone (1));
    putLittleEndian (bytes, offsetOf (bytes, "data") + 4, size);
    return bytes;
}

// The "fmt " chunk: format, channels, rate, bytes per second, block align, bits.
juce::MemoryBlock wavWithFormat (int channels, uint32_t rate, int frames)
{
    juce::AudioBuffer<float> silence (1, frames);
    silence.clear();
    auto bytes = wav (silence);
    const size_t format = offsetOf (bytes, "fmt ") + 8;
    putLittleEndian (bytes, format + 2, (uint32_t) channels, 2);
    putLittleEndian (bytes, format + 4, rate);
    putLittleEndian (bytes, format + 8, rate * 2u);
    return bytes;
}

// A tone of 32-bit float samples with `value` every `every` frames.
juce::MemoryBlock floatWavWith (float value, int every)
{
    auto audio = tone (1);
    for (int i = every / 2; i < toneFrames; i += every)
        audio.setSample (0, i, value);
    return wav (audio, 32);
}

// What `command` (the ffmpeg program, or lame) makes of the audio given as `source.wav` beside
// `file`; the command names the file it makes "OUT".
juce::MemoryBlock encodedBy (const juce::File& file, const std::string& command, const juce::AudioBuffer<float>& audio)
{
    const auto folder = file.getParentDirectory();
    const auto source = folder.getChildFile ("source.wav"), made = folder.getChildFile ("made." + file.getFileExtension().substring (1));
    const auto bytes = wav (audio);
    source.replaceWithData (bytes.getData(), bytes.getSize());
    std::string line = "cd " + shellQuoted (folder.getFullPathName().toStdString()) + " && ";
    for (size_t at = 0; at < command.size(); ++at)
        line += command.compare (at, 3, "OUT") == 0 ? (at += 2, made.getFileName().toStdString()) : std::string (1, command[at]);
    EXPECT_EQ (std::system ((line + " >/dev/null 2>&1").c_str()), 0) << line;
    juce::MemoryBlock result;
    made.loadFileAsData (result);
    source.deleteFile();
    made.deleteFile();
    return result;
}

juce::AudioBuffer<float> silence (int channels, double seconds)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * toneRate));
    audio.clear();
    return audio;
}

// The big-endian 32-bit field `offset` bytes into the MP4 box `box`.
juce::MemoryBlock withBoxField (juce::MemoryBlock bytes, const char* box, size_t offset, uint32_t value)
{
    const size_t at = offsetOf (bytes, box) + offset;
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) (value >> (8 * (3 - i)));
    return bytes;
}

// The media header's time scale and duration, after its name, version and two times.
constexpr size_t mdhdTimeScale = 16, mdhdDuration = 20;

// ---- the corpus

using Maker = std::function<void (const juce::File&)>;

Maker bytesOf (std::function<juce::MemoryBlock()> make)
{
    return [make] (const juce::File& file) {
        const auto bytes = make();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };
}

Maker fifo()
{
    return [] (const juce::File& file) { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); };
}

Maker linkTo (const char* target)
{
    return [target] (const juce::File& file) { ASSERT_EQ (::symlink (target, file.getFullPathName().toRawUTF8()), 0); };
}

Maker madeBy (const std::string& command, std::function<juce::AudioBuffer<float>()> audio,
              std::function<juce::MemoryBlock (juce::MemoryBlock)> edit = [] (juce::MemoryBlock b) { return b; })
{
    return [=] (const juce::File& file) {
        const auto bytes = edit (encodedBy (file, command, audio()));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };
}

// Two MP3 files end to end, as a careless joiner makes them: 44.1 kHz stereo, then 8 kHz mono.
void writeJoinedMp3 (const juce::File& file)
{
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    const std::string line = "cd " + shellQuoted (folder) + " && ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=44100 "
                             "-ac 2 first.mp3 && ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=8000 second.mp3 "
                             "&& cat first.mp3 second.mp3 > " + shellQuoted (file.getFileName().toStdString()) + " && rm first.mp3 second.mp3";
    ASSERT_EQ (std::system (line.c_str()), 0);
}

// A valid header that claims 3.1 hours of 8-bit mono at 192 kHz.
void writeThreeHourWav (const juce::File& file)
{
    writeHollowWav (file, 192000, (1u << 31) + 1000u);
}

struct CorpusCase
{
    const char* name;
    const char* extension;
    Maker make;
    int status;
    std::string refusal; // the reason given, after "cannot read 'FILE': "
    double seconds;      // a render's length; 0 when the decoder cannot know it
    int allowance = hopAllowance; // frames the length may be off by
    bool silent = false; // a render of silence, which must stay silence
};

const size_t aiffCommon = 12, aiffSound = 38; // where the writer puts its COMM and SSND chunks
const std::string cutShort = "the file is cut short: its header is incomplete";
const std::string notAudio = "not an audio file or unsupported format";
const std::string undecodable = "nothing in it could be decoded";

std::vector<CorpusCase> corpus()
{
    using namespace juce;
    const auto half = [] (MemoryBlock bytes) { return cut (bytes, bytes.getSize() / 2); };
    return {
        // Sizes that lie: only what the file holds is read.
        { "WavDataSizeAGibibyteTooLarge", "wav", bytesOf ([] { return wavWithDataSize (2 * toneFrames + (1u << 30)); }), 0, "", toneSeconds },
        { "WavDataSizeAllOnes", "wav", bytesOf ([] { return wavWithDataSize (0xFFFFFFFFu); }), 0, "", toneSeconds },
        { "WavCutInTheMiddle", "wav", bytesOf ([=] { return half (wav (tone (1))); }), 0, "", toneSeconds / 2 },
        { "WavHeaderOnly", "wav", bytesOf ([] { auto b = wav (tone (1)); return cut (b, offsetOf (b, "data") + 8); }), 1, "contains no audio", 0 },
        { "WavEmptyDataChunk", "wav", bytesOf ([] { return wav (AudioBuffer<float> (1, 0)); }), 1, "contains no audio", 0 },
        { "WavCutInItsFormat", "wav", bytesOf ([] { return cut (wav (tone (1)), 24); }), 1, notAudio, 0 },
        { "WavThreeHoursLong", "wav", writeThreeHourWav, 1, "too long: 3.1 hours at 192000 Hz is more than this program can hold", 0 },
        // Absurd formats.
        { "WavAtOneHertz", "wav", bytesOf ([] { return wavWithFormat (1, 1, 100000); }), 1, "sample rate 1 Hz is outside 8000..384000 Hz", 0 },
        { "WavAtOneMegahertz", "wav", bytesOf ([] { return wavWithFormat (1, 1000000, 1000); }), 1, "sample rate 1000000 Hz is outside 8000..384000 Hz", 0 },
        { "WavWithNoChannels", "wav", bytesOf ([] { return wavWithFormat (0, 44100, 1000); }), 1, notAudio, 0 },
        { "WavWithNineChannels", "wav", bytesOf ([] { return wav (tone (9)); }), 1, "9 channels, at most 8 are supported", 0 },
        // Samples that are not finite or far out of range.
        { "FloatWavWithOneNaN", "wav", bytesOf ([] { return floatWavWith (std::numeric_limits<float>::quiet_NaN(), toneFrames); }), 0, "", toneSeconds },
        { "FloatWavWithOneInfinity", "wav", bytesOf ([] { return floatWavWith (std::numeric_limits<float>::infinity(), toneFrames); }), 0, "", toneSeconds },
        { "FloatWavWithHugeSamples", "wav", bytesOf ([] { return floatWavWith (1.0e30f, 997); }), 0, "", toneSeconds },
        // A cut AIFF header would leave the reader with a rate made of whatever memory held.
        { "AiffCutInItsCommonChunk", "aiff", bytesOf ([] { return cut (encoded<AiffAudioFormat> (tone (1)), aiffCommon + 20); }), 1, cutShort, 0 },
        { "AiffCutInItsSoundHeader", "aiff", bytesOf ([] { return cut (encoded<AiffAudioFormat> (tone (1)), aiffSound + 12); }), 1, cutShort, 0 },
        { "AiffCutInTheMiddle", "aiff", bytesOf ([=] { return half (encoded<AiffAudioFormat> (tone (1))); }), 0, "", toneSeconds / 2 },
        // Compressed streams cut short or damaged: their decoders make silence for what is missing.
        { "FlacCutTo64Bytes", "flac", bytesOf ([] { return cut (encoded<FlacAudioFormat> (tone (1)), 64); }), 1, undecodable, 0 },
        { "FlacCutInTheMiddle", "flac", bytesOf ([=] { return half (encoded<FlacAudioFormat> (tone (1))); }), 0, "", toneSeconds },
        { "FlacWithFlippedBytes", "flac", bytesOf ([] { return flipped (encoded<FlacAudioFormat> (tone (2)), 100, 7); }), 1, undecodable, 0 },
        { "OggCutTo100Bytes", "ogg", bytesOf ([] { return cut (encoded<OggVorbisAudioFormat> (tone (1)), 100); }), 1, notAudio, 0 },
        // Its length comes from the last whole page: a long enough stream is cut after a few.
        { "OggCutToThreeQuarters", "ogg", bytesOf ([] { auto b = encoded<OggVorbisAudioFormat> (tone (2, 4.0)); return cut (b, b.getSize() * 3 / 4); }), 0, "", 0 },
        { "OggWithFlippedBytes", "ogg", bytesOf ([] { auto b = encoded<OggVorbisAudioFormat> (tone (2, 4.0)); return flipped (b, b.getSize() / 2, 7); }), 1, "contains no audio", 0 },
        { "Mp3", "mp3", bytesOf ([] { return mpeg_test::layerOneTone (1.0); }), 0, "", 0 },
        { "Mp3CutBy2Percent", "mp3", bytesOf ([] { auto b = mpeg_test::layerOneTone (1.0); return cut (b, b.getSize() * 49 / 50); }), 0, "", 0 },
        { "Mp3WithFlippedBytes", "mp3", bytesOf ([] { return flipped (mpeg_test::layerOneTone (1.0), 4, 13); }), 0, "", 0 },
        // Silence is audio, however well it compresses.
        { "FlacOfSilence", "flac", bytesOf ([] { return encoded<FlacAudioFormat> (silence (2, 1.0)); }), 0, "", 1.0, hopAllowance, true },
        { "M4aOfSilence", "m4a", madeBy ("ffmpeg -nostdin -i source.wav -c:a aac OUT", [] { return silence (1, 1.0); }), 0, "", 1.0, hopAllowance, true },
        { "Mp3OfSilence", "mp3", madeBy ("lame --quiet source.wav OUT", [] { return silence (1, 1.0); }), 0, "", 1.0, hopAllowance, true },
        // A container's length is a hint: what decodes is there.
        { "M4aLastingOneFrame", "m4a", madeBy ("ffmpeg -nostdin -i source.wav -c:a aac OUT", [] { return tone (1); },
                                                [] (auto b) { return withBoxField (b, "mdhd", mdhdDuration, 1); }), 0, "", toneSeconds, 3072 },
        { "M4aInAnotherTimeScale", "m4a", madeBy ("ffmpeg -nostdin -i source.wav -c:a aac OUT", [] { return tone (1); },
                                                   [] (auto b) { return withBoxField (b, "mdhd", mdhdTimeScale, 44 * 44100); }), 0, "", toneSeconds, 3072 },
        // Every frame at its own rate and layout: the second half at 8 kHz mono is as long as the first.
        { "Mp3ChangingRateMidStream", "mp3", writeJoinedMp3, 0, "", 2 * toneSeconds, 8192 },
        // Cut short: said as such.
        { "M4aCutInTheMiddle", "m4a", madeBy ("ffmpeg -nostdin -i source.wav -c:a aac OUT", [] { return tone (1); },
                                               [] (auto b) { return cut (b, b.getSize() / 2); }), 1,
          "the file is cut short or damaged: it cannot be read as QuickTime / MOV", 0 },
        { "AdtsCutInItsFirstFrame", "aac", madeBy ("ffmpeg -nostdin -i source.wav -c:a aac -f adts OUT", [] { return tone (1); },
                                                    [] (auto b) { return cut (b, 100); }), 1,
          "the file is cut short or damaged: the format of its audio cannot be read", 0 },
        // Inputs that never end, or end only when a writer comes: refused at once.
        { "Fifo", "wav", fifo(), 1, "not a regular file (a pipe or a device); save it to a file first", 0 },
        { "LinkToAnEndlessDevice", "wav", linkTo ("/dev/zero"), 1, "not a regular file (a pipe or a device); save it to a file first", 0 },
    };
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

TEST_F (VarnelRender, HostileInputsRenderOrAreRefusedInOneLine)
{
    for (const CorpusCase& c : corpus())
    {
        SCOPED_TRACE (c.name);
        const juce::File input = folder.getChildFile (std::string (c.name) + "." + c.extension);
        const juce::File output = folder.getChildFile ("out.wav");
        c.make (input);

        const Outcome run = runRender ({ input.getFullPathName().toStdString(), output.getFullPathName().toStdString() });
        EXPECT_EQ (run.status, c.status) << run.messages;
        if (c.status == 0)
        {
            EXPECT_EQ (run.messages, "");
            const auto audio = readAudio (output);
            EXPECT_TRUE (audio.has_value());
            if (audio.has_value())
            {
                EXPECT_TRUE (allFinite (audio->samples));
                if (c.silent)
                {
                    EXPECT_LT (audio->samples.getMagnitude (0, audio->frames()), 1.0e-4f);
                }
                else
                {
                    EXPECT_GT (audio->samples.getMagnitude (0, audio->frames()), 0.01f) << "silent";
                }
                if (c.seconds > 0)
                {
                    EXPECT_NEAR (audio->frames(), c.seconds * audio->rate, c.allowance);
                }
            }
        }
        else
        {
            EXPECT_EQ (run.messages, "varnel-render: cannot read '" + input.getFullPathName().toStdString() + "': " + c.refusal + "\n");
        }
        // Nothing left behind: no hidden file, no output from a refusal.
        std::vector<std::string> expectedNames { input.getFileName().toStdString() };
        if (c.status == 0)
            expectedNames.push_back (output.getFileName().toStdString());
        std::sort (expectedNames.begin(), expectedNames.end());
        EXPECT_EQ (fileNames (folder), expectedNames);
        input.deleteFile();
        output.deleteFile();
    }
}
// An output that cannot fit on its disk (here a thousand repeats at quarter speed) is refused
// before the render starts, leaving nothing behind.
TEST_F (VarnelRender, AnOutputLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    const double rate = 192000.0;
    const double bytesPerInputFrame = 4 * 1000 * 3; // quarter speed, repeats, 24-bit mono
    const double free = (double) folder.getBytesFreeOnVolume();
    const double frames = free / bytesPerInputFrame + rate;
    if (frames > 1.0e9)
        GTEST_SKIP() << "more free space than a test input can outgrow";

    const auto input = folder.getChildFile ("long.wav"), output = folder.getChildFile ("out.wav");
    writeHollowWav (input, rate, (uint32_t) frames);
    const Outcome run = runRender ({ input.getFullPathName().toStdString(), output.getFullPathName().toStdString(), "--speed", "25",
                                     "--repeat", "1000", "--bits", "24" });
    EXPECT_EQ (run.status, 1);
    EXPECT_EQ (run.messages.rfind ("varnel-render: cannot write '" + output.getFullPathName().toStdString() + "': the render needs ", 0), 0u)
        << run.messages;
    EXPECT_NE (run.messages.find (" free\n"), std::string::npos) << run.messages;
    EXPECT_EQ (fileNames (folder), std::vector<std::string> { "long.wav" });
}
} // namespace
