// varnel-render on files that FFmpeg decodes: made from a generated WAV by the ffmpeg and lame
// programs, rendered at their length and pitch, or refused in one line with the failure status.

#include "RenderFixture.h"

#include <cstdlib>

namespace
{
using namespace render_test;

// Adds to the VarnelRender fixture a way to make input files with external tools.
class VarnelRenderFfmpegInputs : public VarnelRender
{
protected:
    // Runs `command` in the test's folder, its messages kept quiet.
    void run (const std::string& command) const
    {
        // Changing into the folder first lets the commands name their files without a path, and
        // their output is discarded.
        const std::string line = "cd " + shellQuoted (folder.getFullPathName().toStdString()) + " && " + command + " >/dev/null 2>&1";
        ASSERT_EQ (std::system (line.c_str()), 0) << command;
    }
};

TEST_F (VarnelRenderFfmpegInputs, CompressedAndVideoFilesRenderAtTheirLengthAndPitch)
{
    struct Case
    {
        const char* name;
        std::string make; // from source.wav
        double rate;      // the file's, which the render keeps
    };
    constexpr double seconds = 1.5;
    writeWav ("source.wav", 44100, 2, seconds, sine (440));
    // Opus is decoded at 48000 Hz, so its render keeps that rate; the other cases keep 44100.
    for (const Case& c : { Case { "in.m4a", "ffmpeg -nostdin -i source.wav -c:a aac -b:a 160k in.m4a", 44100 },
                           Case { "in.mp3", "lame --quiet -b 160 source.wav in.mp3", 44100 },
                           Case { "in.opus", "ffmpeg -nostdin -i source.wav -c:a libopus in.opus", 48000 },
                           Case { "in.mp4", "ffmpeg -nostdin -f lavfi -i testsrc=size=64x48:rate=10:duration=1.5 -i source.wav "
                                            "-c:v mpeg4 -c:a aac -shortest in.mp4", 44100 } })
    {
        SCOPED_TRACE (c.name);
        run (c.make);
        const auto out = render (folder.getChildFile (c.name), {});
        ASSERT_TRUE (out.has_value());
        EXPECT_EQ (out->rate, c.rate);
        EXPECT_EQ (out->channels, 2);
        // For the opus file the target is 1.5 × 48000 = 72000 frames, within hopAllowance.
        EXPECT_NEAR (out->frames(), seconds * c.rate, hopAllowance);
        // The pitch is measured from 0.3 s to 1.2 s, away from the edges of the render.
        EXPECT_NEAR (frequencyAt (*out, 0.3, 1.2), 440.0, 4.0);
    }
}

TEST_F (VarnelRenderFfmpegInputs, AFileWithoutAudioIsRefusedSayingSo)
{
    struct Case
    {
        const char* name;
        std::string make;
        std::string refusal;
    };
    for (const Case& c : { Case { "video.mp4", "ffmpeg -nostdin -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v mpeg4 video.mp4",
                                  "contains no audio stream" },
                           Case { "video.webm", "ffmpeg -nostdin -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libvpx video.webm",
                                  "contains no audio stream" },
                           Case { "words.m4a", "echo not a sound > words.m4a", "not an audio file or unsupported format" } })
    {
        SCOPED_TRACE (c.name);
        run (c.make);
        const juce::File input = folder.getChildFile (c.name);
        // The render gets no options, only the input and output paths.
        const Outcome outcome = runRender ({ input.getFullPathName().toStdString(), path ("out.wav") });
        EXPECT_EQ (outcome.status, 1);
        EXPECT_EQ (outcome.messages, "varnel-render: cannot read '" + input.getFullPathName().toStdString() + "': " + c.refusal + "\n");
        // A refused input must leave no output file.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}
} // namespace
