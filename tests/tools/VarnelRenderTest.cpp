// End-to-end tests of varnel-render: what it renders, its refusals and its care of the output.

#include "NoUnnamedFiles.h"
#include "RenderFixture.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace
{
using namespace render_test;

// ---- the file written

struct FormatCase
{
    // This name is the suffix of the test name and is what PrintTo prints, so it may hold only
    // letters, digits and underscores.
    const char* name;
    // A factory rather than an instance, so each test builds its own format object to write the
    // input with.
    std::function<std::unique_ptr<juce::AudioFormat>()> format;
    // inputRate is the rate the input is written at. outputRate is the rate the render must
    // produce; it differs where the render moves the rate, such as 22050 to 32000.
    double inputRate;
    int channels;
    Args options;
    double outputRate;
    // The expected bit depth of the integer PCM output.
    int bits;
};

// make<Format> is passed as a plain function to fill FormatCase::format.
template <typename Format>
std::unique_ptr<juce::AudioFormat> make()
{
    return std::make_unique<Format>();
}

// gtest finds PrintTo through argument-dependent lookup in this namespace. Without it, failure
// messages would show the struct as raw bytes.
void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class VarnelRenderFormats : public VarnelRender, public testing::WithParamInterface<FormatCase>
{
};

// One render per case, checking rate, channels, bit depth, integer samples, no metadata and a
// length within hopAllowance of the expected length.
TEST_P (VarnelRenderFormats, WritesIntegerPcmWavAtTheRenderRate)
{
    const FormatCase& c = GetParam();
    constexpr double seconds = 0.75;
    const auto format = c.format();
    // The input is named "in" plus the format's first listed extension, for example "in.wav" or
    // "in.flac".
    const juce::File input = writeInput ("in" + format->getFileExtensions()[0].toStdString(), *format, c.inputRate,
                                         c.channels, seconds, sine (440));

    const auto out = render (input, c.options);
    ASSERT_TRUE (out.has_value());
    // Only the rate is checked here. The pitch check below catches relabelling: 440 Hz written at
    // 44100 and merely read as 48000 would measure about 479 Hz, well outside ±4.
    EXPECT_EQ (out->rate, c.outputRate);
    EXPECT_EQ (out->channels, c.channels);
    EXPECT_EQ (out->bits, c.bits);
    EXPECT_FALSE (out->floating);
    // The output must carry no metadata, whatever the input had.
    EXPECT_EQ (out->metadata.size(), 0) << out->metadata.getDescription();
    // For FlacStereoTo48k, 0.75 s at 48000 Hz is 36000 frames.
    EXPECT_NEAR (out->frames(), seconds * c.outputRate, hopAllowance);
    // Resampled, not merely relabelled: the tone keeps its pitch on every channel.
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR (frequencyAt (*out, 0.2, 0.6, ch), 440.0, 4.0) << "channel " << ch;
}

// With no --rate, the output keeps the input's rate, except that 22050 comes out at 32000 and
// 200000 at 196000. An explicit --rate 44100 lifts the 22050 input to 44100 instead.
INSTANTIATE_TEST_SUITE_P (
    Cases, VarnelRenderFormats,
    testing::Values (
        FormatCase { "WavMono", make<juce::WavAudioFormat>, 44100, 1, {}, 44100, 16 },
        FormatCase { "WavStereo24Bit", make<juce::WavAudioFormat>, 44100, 2, { "--bits", "24" }, 44100, 24 },
        FormatCase { "AiffStereo", make<juce::AiffAudioFormat>, 48000, 2, {}, 48000, 16 },
        FormatCase { "FlacStereoTo48k", make<juce::FlacAudioFormat>, 44100, 2, { "--rate", "48000" }, 48000, 16 },
        FormatCase { "OggMono", make<juce::OggVorbisAudioFormat>, 44100, 1, {}, 44100, 16 },
        FormatCase { "LowRateRaised", make<juce::WavAudioFormat>, 22050, 1, {}, 32000, 16 },
        FormatCase { "HighRateLowered", make<juce::WavAudioFormat>, 200000, 1, {}, 196000, 16 },
        FormatCase { "LowRateAsked", make<juce::WavAudioFormat>, 22050, 2, { "--rate", "44100" }, 44100, 16 }),
    [] (const testing::TestParamInfo<FormatCase>& info) { return std::string (info.param.name); });

// ---- what is rendered

struct SpeedCase
{
    // percent is passed verbatim to --speed. A minus sign means backwards.
    const char* name;
    const char* percent;
    // The output length over the input length: 1/|speed|, with the speed limited to 25–100 %. So
    // "10" gives 4 and "-400" gives 1.
    double lengthFactor;
    bool reversed;
};

void PrintTo (const SpeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class VarnelRenderSpeed : public VarnelRender, public testing::WithParamInterface<SpeedCase>
{
};

// A rising chirp: its rendered length gives the speed, the direction of its slope the direction.
TEST_P (VarnelRenderSpeed, LengthAndDirection)
{
    const SpeedCase& c = GetParam();
    constexpr double seconds = 1.0, rate = 44100;
    const auto out = render (writeWav ("in.wav", rate, 1, seconds, chirp (300, 1500, seconds)), { "--speed", c.percent });
    ASSERT_TRUE (out.has_value());
    // For Half, 1 s × 44100 × 2 = 88200 frames.
    EXPECT_NEAR (out->frames(), seconds * rate * c.lengthFactor, hopAllowance);

    // The length is in seconds at the input rate, which the output keeps because no --rate is
    // given.
    const double length = out->frames() / rate;
    // The windows scale with the output's length, so they sit at 25 % and 75 % of the chirp at any
    // speed.
    const double early = frequencyAt (*out, 0.2 * length, 0.3 * length);
    const double late = frequencyAt (*out, 0.7 * length, 0.8 * length);
    // The chirp is at 600 and 1200 Hz at 25 % and 75 % of its length, 1200 and 600 read backwards.
    EXPECT_NEAR (early, c.reversed ? 1200 : 600, 60);
    EXPECT_NEAR (late, c.reversed ? 600 : 1200, 60);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VarnelRenderSpeed,
    testing::Values (SpeedCase { "Normal", "100", 1.0, false }, SpeedCase { "Half", "50", 2.0, false },
                     SpeedCase { "Double", "200", 0.5, false }, SpeedCase { "Backwards", "-100", 1.0, true },
                     SpeedCase { "BackwardsHalf", "-50", 2.0, true },
                     SpeedCase { "TooSlowLimitedTo25", "10", 4.0, false },
                     SpeedCase { "TooFastBackwardsLimitedTo100", "-400", 1.0, true }),
    [] (const testing::TestParamInfo<SpeedCase>& info) { return std::string (info.param.name); });

// Practice tracks: the region again and again, each repeat at its trainer speed (or the speed
// given), as long as that speed makes it, at the tone's own pitch.
TEST_F (VarnelRender, RepeatsRenderTheRegionAtEachRepeatsSpeed)
{
    constexpr double rate = 44100, region = 1.0;
    const juce::File input = writeWav ("in.wav", rate, 1, 2.0, sine (440));
    struct Case
    {
        Args options;
        std::vector<double> speeds;
    };
    // The expected speeds of each repeat are listed beside the options. With --repeat 4 the
    // trainer's three speeds are followed by one more repeat at its last speed, 70 %.
    for (const Case& c : { Case { { "--repeat", "3" }, { 1.0, 1.0, 1.0 } },
                           Case { { "--trainer", "50:10:1:70" }, { 0.5, 0.6, 0.7 } },
                           Case { { "--trainer", "50:10:1:70", "--repeat", "4" }, { 0.5, 0.6, 0.7, 0.7 } } })
    {
        // The region runs from 0.5 s to 1.5 s, so it lasts 1 s, which is the `region` constant.
        Args options { "--start", "0.5", "--end", "1.5" };
        options.insert (options.end(), c.options.begin(), c.options.end());
        const auto out = render (input, options);
        ASSERT_TRUE (out.has_value());
        double expected = 0.0;
        for (double speed : c.speeds)
        {
            // A repeat at speed s lasts region / s. For the trainer, 0.5, 0.6 and 0.7 give 2,
            // 1.667 and 1.429 s, so the repeats start at 0, 2 and 3.667 s.
            const double length = region / speed;
            // The tone is measured over the middle 40 % of each repeat, away from the joins.
            // Reading 440 Hz at every speed shows that speed leaves pitch alone.
            EXPECT_NEAR (frequencyAt (*out, expected + 0.3 * length, expected + 0.7 * length), 440.0, 4.0)
                << c.options.back() << ", the repeat at " << speed;
            expected += length;
        }
        // Each repeat may be up to a hop off, so the allowance grows with the count. The
        // four-repeat case totals about 6.524 s, or about 287700 frames.
        EXPECT_NEAR (out->frames(), expected * rate, hopAllowance * (double) c.speeds.size()) << c.options.back();
    }
}

struct RegionCase
{
    const char* name;
    Args options;
    // The output rate is kept apart from `seconds`, because the region is given in seconds of the
    // sample.
    double rate;
    double seconds;     // expected length
    double middleHz;    // the chirp's frequency at the middle of the region
};

void PrintTo (const RegionCase& c, std::ostream* os)
{
    *os << c.name;
}

class VarnelRenderRegion : public VarnelRender, public testing::WithParamInterface<RegionCase>
{
};

TEST_P (VarnelRenderRegion, RendersOnlyTheRegion)
{
    const RegionCase& c = GetParam();
    // The chirp rises linearly from 300 to 1500 Hz over 1 s, so it is at 300 + 1200·t Hz. The
    // region 0.25–0.75 s has its middle at 0.5 s, which is 900 Hz.
    const auto out = render (writeWav ("in.wav", 44100, 1, 1.0, chirp (300, 1500, 1.0)), c.options);
    ASSERT_TRUE (out.has_value());
    EXPECT_EQ (out->rate, c.rate);
    EXPECT_NEAR (out->frames(), c.seconds * c.rate, hopAllowance);
    // The middle of the output in seconds, measured over a window of ±0.05 s around it.
    const double middle = out->frames() / c.rate / 2.0;
    EXPECT_NEAR (frequencyAt (*out, middle - 0.05, middle + 0.05), c.middleHz, 30.0);
}

// EndPastTheSample stops at the sample's end, 1.0 s. 3e14 s × 44100 is about 1.3e19 frames, beyond
// the 9.2e18 a signed 64-bit count holds. Backwards and HalfSpeed keep the middle's pitch:
// HalfSpeed stretches 0–0.5 s into 1 s, but its middle is still 0.25 s of the source, which is 600
// Hz.
INSTANTIATE_TEST_SUITE_P (
    Cases, VarnelRenderRegion,
    testing::Values (RegionCase { "StartAndEnd", { "--start", "0.25", "--end", "0.75" }, 44100, 0.5, 900 },
                     RegionCase { "StartOnly", { "--start", "0.5" }, 44100, 0.5, 1200 },
                     RegionCase { "EndOnly", { "--end", "0.5" }, 44100, 0.5, 600 },
                     RegionCase { "EndPastTheSample", { "--start", "0.5", "--end", "9" }, 44100, 0.5, 1200 },
                     // More seconds than frames can count.
                     RegionCase { "EndFarPastTheSample", { "--end", "3e14" }, 44100, 1.0, 900 },
                     // Seconds of the sample, whatever the render rate.
                     RegionCase { "At48k", { "--start", "0.25", "--end", "0.75", "--rate", "48000" }, 48000, 0.5, 900 },
                     RegionCase { "Backwards", { "--start", "0.25", "--end", "0.75", "--speed", "-100" }, 44100, 0.5, 900 },
                     RegionCase { "HalfSpeed", { "--end", "0.5", "--speed", "50" }, 44100, 1.0, 600 }),
    [] (const testing::TestParamInfo<RegionCase>& info) { return std::string (info.param.name); });

// The settings reach both configurations: the frequency of a rendered 440 Hz tone.
TEST_F (VarnelRender, PitchAndMixChooseWhatIsHeard)
{
    const juce::File input = writeWav ("in.wav", 44100, 1, 1.0, sine (440));
    struct Case
    {
        Args options;
        double ratio;
    };
    // 12 semitones doubles the frequency and -12 halves it. --pitch-b alone is unheard because the
    // mix defaults to 0, and mix 1 gives B only. In the last case B's +5 is heard, and --formant-b
    // does not move the pitch.
    for (const Case& c : { Case { { "--pitch", "12" }, 2.0 }, Case { { "--pitch", "-12" }, 0.5 },
                           Case { { "--pitch", "7", "--naturalise" }, std::exp2 (7.0 / 12) },
                           Case { { "--pitch-b", "7" }, 1.0 },  // mix 0: A alone
                           Case { { "--pitch-b", "7", "--mix", "1" }, std::exp2 (7.0 / 12) },
                           Case { { "--pitch", "-5", "--pitch-b", "5", "--mix", "1", "--formant-b", "3" }, std::exp2 (5.0 / 12) } })
    {
        const auto out = render (input, c.options);
        ASSERT_TRUE (out.has_value());
        // The tolerance is 1 % of the expected ratio. The message shows the first option's value,
        // for example "12".
        EXPECT_NEAR (frequencyAt (*out, 0.25, 0.75) / 440.0, c.ratio, 0.01 * c.ratio) << c.options[1];
    }
}

// Both engine modes shift a tone to its pitch, each in its own way; the last of --fine and
// --classic on the line counts, and fine is the default.
TEST_F (VarnelRender, EngineModesAreChosenOnTheLineAndRenderDifferently)
{
    const juce::File input = writeWav ("in.wav", 44100, 1, 1.0, sine (440));
    // Puts the input and output names in front of the options and returns the output file. A
    // failed run is reported by the EXPECT but does not stop the test.
    const auto renderTo = [&] (const std::string& name, Args options) {
        options.insert (options.begin(), { input.getFullPathName().toStdString(), path (name) });
        const Outcome run = runRender (options);
        EXPECT_EQ (run.status, 0) << run.messages;
        return folder.getChildFile (name);
    };
    const juce::File classic = renderTo ("classic.wav", { "--pitch", "7", "--classic" });
    const juce::File fine = renderTo ("fine.wav", { "--pitch", "7", "--fine" });

    // Different bytes show that the two modes render differently, even though both reach the same
    // pitch.
    EXPECT_FALSE (fine.hasIdenticalContentTo (classic));
    const double ratio = std::exp2 (7.0 / 12);
    for (const juce::File& file : { classic, fine })
    {
        const auto out = readAudio (file);
        ASSERT_TRUE (out.has_value());
        EXPECT_NEAR (out->frames(), 44100, hopAllowance);
        EXPECT_NEAR (frequencyAt (*out, 0.25, 0.75) / 440.0, ratio, 0.01 * ratio) << file.getFileName();
    }

    // These byte comparisons need the same options to render the same bytes each time. Plain
    // --pitch must match --fine, and whichever of --fine and --classic comes last must win,
    // wherever --pitch stands.
    EXPECT_TRUE (renderTo ("default.wav", { "--pitch", "7" }).hasIdenticalContentTo (fine));
    EXPECT_TRUE (renderTo ("fine last.wav", { "--classic", "--pitch", "7", "--fine" }).hasIdenticalContentTo (fine));
    EXPECT_TRUE (renderTo ("classic last.wav", { "--fine", "--pitch", "7", "--classic" }).hasIdenticalContentTo (classic));
}

// ---- refusals

TEST_F (VarnelRender, BadArgumentsExitWithTwoAndAHint)
{
    const juce::File input = writeWav ("in.wav", 44100, 1, 0.5, sine (440));
    const std::string in = input.getFullPathName().toStdString(), out = path ("out.wav");
    struct Case
    {
        Args args;
        std::string fragment;
    };
    // Each case must exit 2 with the fragment as a prefix. The --start cases are found only after
    // reading the 0.5 s input: 0.6 s and 3e14 s both lie past its end.
    for (const Case& c : { Case { { in }, "expected an INPUT and an OUTPUT" },
                           Case { { in, out, path ("extra.wav") }, "too many file names" },
                           Case { { in, out, "--bogus" }, "unknown option '--bogus'" },
                           Case { { in, out, "--pitch" }, "--pitch needs a value" },
                           Case { { in, out, "--mix", "half" }, "--mix: 'half' is not a number" },
                           Case { { in, out, "--rate", "8000" }, "--rate: 8000 is outside" },
                           Case { { in, out, "--fine", "--bogus" }, "unknown option '--bogus'" },
                           Case { { in, out, "--classic=1" }, "--classic takes no value" },
                           Case { { "--fine", in }, "expected an INPUT and an OUTPUT" },
                           // Known only once the sample is read.
                           Case { { in, out, "--start", "0.6" }, "--start is past the end of '" + in + "'" },
                           Case { { in, out, "--start", "3e14" }, "--start is past the end of '" + in + "'" } })
    {
        const Outcome run = runRender (c.args);
        EXPECT_EQ (run.status, 2) << run.messages;
        // rfind with position 0 succeeds only at the start, so the messages must begin with
        // "varnel-render: " followed by the fragment.
        EXPECT_EQ (run.messages.rfind ("varnel-render: " + c.fragment, 0), 0u) << run.messages;
        EXPECT_NE (run.messages.find ("--help"), std::string::npos) << run.messages;
        // Even the refusals found after reading leave no out.wav behind.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (VarnelRender, HelpListsTheOptionsOnStandardOutput)
{
    const Outcome run = runRender ({ "--help" });
    EXPECT_EQ (run.status, 0);
    // Every listed option must appear somewhere in the help text.
    for (const char* option : { "--pitch", "--formant", "--pitch-b", "--formant-b", "--naturalise", "--mix", "--speed",
                                "--start", "--end", "--rate", "--bits", "--fine", "--classic", "--quiet" })
        EXPECT_NE (run.messages.find (option), std::string::npos) << option;
}

TEST_F (VarnelRender, UnreadableInputExitsWithOneNamingTheFile)
{
    // A text file with a .wav name, for the "not an audio file" case.
    folder.getChildFile ("notes.wav").replaceWithText ("not audio at all\n");
    folder.getChildFile ("sub").createDirectory();
    struct Case
    {
        std::string input;
        const char* reason;
    };
    for (const Case& c : { Case { path ("missing.wav"), "no such file" },
                           Case { path ("notes.wav"), "not an audio file or unsupported format" },
                           Case { path ("sub"), "is a folder" } })
    {
        const Outcome run = runRender ({ c.input, path ("out.wav") });
        EXPECT_EQ (run.status, 1) << run.messages;
        // The whole message is compared exactly: one line, ending in its newline.
        EXPECT_EQ (run.messages, "varnel-render: cannot read '" + c.input + "': " + c.reason + "\n");
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (VarnelRender, UnwritableOutputExitsWithOneNamingTheFile)
{
    const std::string in = writeWav ("in.wav", 44100, 1, 0.5, sine (440)).getFullPathName().toStdString();
    folder.getChildFile ("taken").createDirectory();
    // mkfifo creates a named pipe that the render must refuse to write into.
    ASSERT_EQ (mkfifo (path ("pipe").c_str(), 0644), 0);
    struct Case
    {
        std::string output;
        const char* reason;
    };
    for (const Case& c : { Case { path ("no-such-folder/out.wav"), "no such folder" }, Case { path ("taken"), "is a folder" },
                           // Renaming over it would replace the pipe with a plain file.
                           Case { path ("pipe"), "not a regular file" } })
    {
        const Outcome run = runRender ({ in, c.output });
        EXPECT_EQ (run.status, 1) << run.messages;
        EXPECT_EQ (run.messages.rfind ("varnel-render: cannot write '" + c.output + "': " + c.reason, 0), 0u) << run.messages;
        // Exactly one newline, so the refusal is a single line.
        EXPECT_EQ (std::count (run.messages.begin(), run.messages.end(), '\n'), 1) << run.messages;
    }
    // After all three refusals, the folder and the pipe are untouched. No temporary file is left
    // either, since the folder lists only these three names.
    EXPECT_TRUE (folder.getChildFile ("taken").isDirectory());
    struct stat pipeStatus {};
    EXPECT_TRUE (stat (path ("pipe").c_str(), &pipeStatus) == 0 && S_ISFIFO (pipeStatus.st_mode));
    EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "in.wav", "pipe", "taken" }));
}

// Through a link the file it points at is rendered into; the link stays.
TEST_F (VarnelRender, OutputThroughALinkReplacesTheLinkedFile)
{
    const juce::File input = writeWav ("in.wav", 44100, 1, 0.5, sine (440));
    const juce::File real = folder.getChildFile ("real.wav"), link = folder.getChildFile ("link.wav");
    writeEarlierOutput (real);
    // With overwrite false, this creates link.wav pointing at real.wav.
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    const Outcome run = runRender ({ input.getFullPathName().toStdString(), link.getFullPathName().toStdString() });
    EXPECT_EQ (run.status, 0) << run.messages;
    // The link is still a link, so the render wrote into its target rather than putting a file in
    // its place.
    EXPECT_TRUE (link.isSymbolicLink());
    const auto audio = readAudio (real);
    ASSERT_TRUE (audio.has_value());
    // real.wav now holds the new render: 0.5 s is about 22050 frames.
    EXPECT_NEAR (audio->frames(), 0.5 * 44100, hopAllowance);
}

// ---- the existing output

TEST_F (VarnelRender, ExistingOutputIsReplacedOnlyBySuccess)
{
    const juce::File input = writeWav ("in.wav", 44100, 2, 0.5, sine (440));
    const juce::File output = folder.getChildFile ("out.wav");
    // The earlier bytes are kept to show that a failed run leaves them unchanged.
    const juce::MemoryBlock earlier = writeEarlierOutput (output);
    const std::string in = input.getFullPathName().toStdString(), out = output.getFullPathName().toStdString();

    // Failures before and after the render's own file is made.
    for (const Args& args : { Args { path ("missing.wav"), out }, Args { in, out, "--start", "5" } })
    {
        const Outcome run = runRender (args);
        EXPECT_NE (run.status, 0) << run.messages;
        // Neither failure changed out.wav, and the folder lists no file of the render's own.
        EXPECT_TRUE (sameBytes (output, earlier));
        EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "in.wav", "out.wav" }));
    }

    const auto audio = render (input, {});
    ASSERT_TRUE (audio.has_value());
    EXPECT_EQ (audio->channels, 2);
    // After a successful render, the folder again holds only these two names, so the render's own
    // file did not remain beside out.wav.
    EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "in.wav", "out.wav" }));
}

struct Interruption
{
    // The raw status from waitpid, read with WIFEXITED, WEXITSTATUS, WIFSIGNALED and WTERMSIG.
    int waitStatus = 0;
    std::string messages;     // standard error
    // Empty when the render ended before any file was seen.
    std::string written;     // where the render's file was while it was written
};

struct FileWritten
{
    // The size below comes from stat through the /proc descriptor, which works for the unnamed
    // form too.
    std::string path; // as the system names it: a file without a name is "FOLDER/#INODE (deleted)"
    juce::int64 bytes = 0;
};

// The file `process` holds open for writing in `folder`, named or not.
std::optional<FileWritten> fileWrittenBy (pid_t process, const juce::File& folder)
{
    const std::string proc = "/proc/" + std::to_string (process);
    const std::string inFolder = folder.getFullPathName().toStdString() + "/";
    // Returns nullopt when the process's descriptor folder cannot be opened.
    DIR* descriptors = opendir ((proc + "/fd").c_str());
    if (descriptors == nullptr)
        return std::nullopt;
    std::optional<FileWritten> found;
    // When more than one descriptor qualifies, the last one read wins.
    while (const dirent* entry = readdir (descriptors))
    {
        const std::string descriptor = proc + "/fd/" + entry->d_name;
        // readlink does not null-terminate its result, so `length` bounds every use of `target`.
        char target[4096];
        const ssize_t length = readlink (descriptor.c_str(), target, sizeof target);
        // Only descriptors whose target lies in `folder` are kept. "." and ".." are not links, so
        // readlink fails on them and they are skipped.
        if (length <= 0 || std::string (target, (size_t) length).rfind (inFolder, 0) != 0)
            continue;
        std::ifstream info (proc + "/fdinfo/" + entry->d_name);
        unsigned flags = 0;
        // fdinfo lists "key: value" pairs. The value after "flags:" is the file's open flags in
        // octal.
        for (std::string key; info >> key;)
            if (key == "flags:" && info >> std::oct >> flags)
                break;
        struct stat status {};
        // Any access mode other than read-only means the file is open for writing or for reading
        // and writing.
        if ((flags & O_ACCMODE) != O_RDONLY && stat (descriptor.c_str(), &status) == 0)
            found = FileWritten { std::string (target, (size_t) length), (juce::int64) status.st_size };
    }
    closedir (descriptors);
    return found;
}

// Runs varnel-render, sends `signal` once the file it renders into holds `bytes` bytes, and waits
// for it to end.
Interruption interruptOnceItHasWritten (const juce::File& folder, const Args& args, int signal, juce::int64 bytes = 0,
                                        const InChild& inChild = {})
{
    Interruption result;
    // VARNEL_RENDER_PATH becomes argv[0] of the child.
    Args line { VARNEL_RENDER_PATH };
    line.insert (line.end(), args.begin(), args.end());
    // The messages file goes beside `folder`, not inside it, so it is not listed by fileNames and
    // is not taken for the render's file by fileWrittenBy.
    const juce::File messages = folder.getParentDirectory().getChildFile (folder.getFileName() + "-messages.txt");
    // O_CLOEXEC keeps this descriptor from passing through exec on its own. start is given it
    // explicitly.
    const int messagesFile = open (messages.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = start (line, messagesFile, inChild);
    // The child has its own copy by now, so the parent closes its copy.
    close (messagesFile);
    EXPECT_GT (child, 0);
    if (child <= 0)
        return result;

    bool running = true;
    for (;;)
    {
        if (const auto file = fileWrittenBy (child, folder); file && file->bytes >= bytes)
        {
            result.written = file->path;
            break;
        }
        // With WNOHANG, waitpid returns 0 while the child still runs. Once the child has ended,
        // its status is already stored and the expectation below fails.
        running = waitpid (child, &result.waitStatus, WNOHANG) == 0;
        if (! running)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_TRUE (running) << "finished before it had written " << bytes << " bytes";
    kill (child, signal);
    // A blocking waitpid reaps the child and records how it ended.
    EXPECT_EQ (waitpid (child, &result.waitStatus, 0), child);
    // The messages are read only after the child has ended, so all of its output is in the file.
    result.messages = messages.loadFileAsString().toStdString();
    messages.deleteFile();
    return result;
}

// Interrupted once its file exists, the render removes it and leaves the output as it was; the
// file has a hidden name beside the output only where the filesystem has no files without one.
TEST_F (VarnelRender, InterruptedRenderLeavesTheOutputAlone)
{
    // Long and slowed down, so that it is still running when the signal comes.
    const juce::File input = writeWav ("in.wav", 32000, 1, 30.0, sine (440));
    const juce::File output = folder.getChildFile ("out.wav");
    const juce::MemoryBlock earlier = writeEarlierOutput (output);
    const std::string out = output.getFullPathName().toStdString();

    // Each pass runs the render once. When unnamedFiles is false, the InChild callback runs
    // refuseUnnamedFiles in the child before the render starts.
    for (const bool unnamedFiles : { true, false })
    {
        SCOPED_TRACE (unnamedFiles ? "with unnamed files" : "without unnamed files");
        // --speed 25 turns 30 s into 120 s of output. With bytes left at 0, SIGINT is sent as soon
        // as the render's file is open.
        const Interruption run = interruptOnceItHasWritten (folder, { input.getFullPathName().toStdString(), out, "--speed", "25" },
                                                            SIGINT, 0, [=] {
                                                                if (! unnamedFiles)
                                                                    refuseUnnamedFiles();
                                                            });
        ASSERT_TRUE (WIFEXITED (run.waitStatus));
        // 128 + SIGINT is 130. The render caught the signal, cleaned up and exited, rather than
        // being ended by it.
        EXPECT_EQ (WEXITSTATUS (run.waitStatus), 128 + SIGINT);
        EXPECT_TRUE (sameBytes (output, earlier));
        EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "in.wav", "out.wav" }));
        EXPECT_EQ (run.messages, "varnel-render: interrupted; '" + out + "' left as it was\n");
        // With unnamed files, the path has the "FOLDER/#INODE (deleted)" form. Without them, it is
        // a hidden ".out.part-" name beside out.wav, which the fileNames check shows was removed.
        EXPECT_EQ (juce::File (run.written).getFileName().startsWith (".out.part-"), ! unnamedFiles) << run.written;
    }
}

// Killed, with no chance to clean up, part-way through the render: nothing of it is left.
TEST_F (VarnelRender, KilledRenderLeavesNothingBehind)
{
    const juce::File input = writeWav ("in.wav", 32000, 1, 30.0, sine (440));
    const juce::File output = folder.getChildFile ("out.wav");
    const juce::MemoryBlock earlier = writeEarlierOutput (output);

    // Well past the header: rendering.
    const Interruption run = interruptOnceItHasWritten (
        folder, { input.getFullPathName().toStdString(), output.getFullPathName().toStdString(), "--speed", "25" }, SIGKILL, 1 << 16);
    // SIGKILL cannot be caught, so the process ends by the signal and never reaches its own exit.
    ASSERT_TRUE (WIFSIGNALED (run.waitStatus));
    EXPECT_EQ (WTERMSIG (run.waitStatus), SIGKILL);
    EXPECT_TRUE (sameBytes (output, earlier));
    // No partial file survived the kill, and out.wav keeps its earlier bytes.
    EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "in.wav", "out.wav" }));
}

// A signal while a long file is still being read and resampled ends the run, interrupted, with
// the output as it was. (That the loading asks often enough to end at once is counted in work by
// SampleDecoding.CancelIsPolledThroughoutAndProgressClimbs: time on a shared machine says nothing.)
TEST_F (VarnelRender, InterruptedLoadingEndsAtOnce)
{
    // 40 minutes at 8 kHz to be resampled to 196 kHz: seconds of loading.
    const juce::File input = folder.getChildFile ("long.wav");
    // 20000000 frames at 8000 Hz is 2500 s. Resampled to 196000 Hz, that becomes 490 million
    // frames.
    writeHollowWav (input, 8000, 20000000);
    const juce::File output = folder.getChildFile ("out.wav");
    const juce::MemoryBlock earlier = writeEarlierOutput (output);
    const std::string out = output.getFullPathName().toStdString();

    // With bytes left at 0, SIGTERM is sent as soon as the render holds a file open for writing in
    // the folder, while the long input is still loading.
    const Interruption run = interruptOnceItHasWritten (folder, { input.getFullPathName().toStdString(), out, "--rate", "196000" }, SIGTERM);
    ASSERT_TRUE (WIFEXITED (run.waitStatus));
    // 128 + SIGTERM is 143, the same caught-and-exited form that SIGINT gives.
    EXPECT_EQ (WEXITSTATUS (run.waitStatus), 128 + SIGTERM);
    EXPECT_TRUE (sameBytes (output, earlier));
    EXPECT_EQ (fileNames (folder), (std::vector<std::string> { "long.wav", "out.wav" }));
    EXPECT_EQ (run.messages, "varnel-render: interrupted; '" + out + "' left as it was\n");
}
} // namespace
