// varnel-render's tuning and key: --analyse on a D minor chord 23 cents flat, for people and as
// JSON; --tune-to and --cents correct it (measured on the rendered file); noise tells nothing.

#include "RenderFixture.h"

#include <cmath>

namespace
{
using namespace render_test;

// D, F and A with three partials each, `cents` off A4 = 440 Hz.
Signal dMinorChord (double cents)
{
    return [cents] (int, double t) {
        double value = 0.0;
        for (const int midi : { 62, 65, 69 })
            for (int partial = 1; partial <= 3; ++partial)
                value += 0.12 / partial * std::sin (2.0 * juce::MathConstants<double>::pi * partial * 440.0
                                                    * std::exp2 ((midi - 69 + cents / 100.0) / 12.0) * t);
        return (float) value;
    };
}

Signal noise()
{
    return [] (int, double) { return (float) (0.3 * (std::rand() / (double) RAND_MAX - 0.5)); };
}

class VarnelRenderTuning : public VarnelRender
{
protected:
    // The tuning in cents --analyse --json reports for the file; none for null.
    std::optional<double> measuredCents (const juce::File& file)
    {
        const auto run = runRender ({ "--analyse", "--json", file.getFullPathName().toStdString() });
        EXPECT_EQ (run.status, 0) << run.messages;
        const auto json = juce::JSON::parse (run.messages);
        const auto cents = json.getProperty ("tuningCents", {});
        return cents.isVoid() || cents.isUndefined() ? std::nullopt : std::optional<double> ((double) cents);
    }
};
} // namespace

TEST_F (VarnelRenderTuning, AnalyseReportsTuningKeyAndDuration)
{
    const auto chord = writeWav ("chord.wav", 44100, 2, 4.0, dMinorChord (-23.0));

    const auto human = runRender ({ "--analyse", chord.getFullPathName().toStdString() });
    ASSERT_EQ (human.status, 0) << human.messages;
    // The human report only has to begin the tuning with "-2", so a measured -23 passes and so do
    // neighbours such as -21 or -27.
    EXPECT_NE (human.messages.find ("tuning: -2"), std::string::npos) << human.messages;
    EXPECT_NE (human.messages.find ("key: D minor"), std::string::npos) << human.messages;
    EXPECT_NE (human.messages.find ("duration: 0:04.000 (4.000 s)"), std::string::npos) << human.messages;

    // The exit status is not checked here: a failed run's messages would not parse into these
    // properties, and the defaults of 0 and {} then fail each expectation.
    const auto json = juce::JSON::parse (runRender ({ "--analyse", "--json", chord.getFullPathName().toStdString() }).messages);
    EXPECT_NEAR ((double) json.getProperty ("tuningCents", 0), -23.0, 3.0);
    EXPECT_EQ (json.getProperty ("key", {}).toString(), "D minor");
    // The equality is exact because 4 s at 44100 Hz is a whole 176400 frames.
    EXPECT_DOUBLE_EQ ((double) json.getProperty ("durationSeconds", 0), 4.0);

    const auto hiss = writeWav ("noise.wav", 44100, 1, 3.0, noise());
    const auto told = runRender ({ "--analyse", hiss.getFullPathName().toStdString() });
    EXPECT_NE (told.messages.find ("tuning: cannot tell"), std::string::npos) << told.messages;
    EXPECT_NE (told.messages.find ("key: cannot tell"), std::string::npos) << told.messages;
    // measuredCents also expects status 0, so noise is analysed successfully and the tuning is
    // simply absent.
    EXPECT_FALSE (measuredCents (hiss).has_value());
}

TEST_F (VarnelRenderTuning, TuneToAndCentsBringTheRecordingToConcertPitch)
{
    const auto chord = writeWav ("chord.wav", 44100, 2, 4.0, dMinorChord (-23.0));
    // Both corrections should land on 0 cents: --tune-to 440 aims at concert pitch from the
    // measured -23, and --cents 23 shifts up by its own amount (-23 + 23 = 0).
    for (const Args& options : { Args { "--tune-to", "440" }, Args { "--cents", "23" } })
    {
        SCOPED_TRACE (options[0]);
        auto args = options;
        // The input and output names go in front of the options.
        args.insert (args.begin(), { chord.getFullPathName().toStdString(), path ("tuned.wav") });
        const auto run = runRender (args);
        ASSERT_EQ (run.status, 0) << run.messages;
        // The rendered file is checked by running --analyse on it again.
        const auto cents = measuredCents (folder.getChildFile ("tuned.wav"));
        ASSERT_TRUE (cents.has_value());
        EXPECT_NEAR (*cents, 0.0, 3.0);
    }

    const auto hiss = writeWav ("noise.wav", 44100, 1, 3.0, noise());
    // --tune-to needs a tuning it can measure. On noise it refuses with status 1, not the 2 that
    // argument errors give.
    const auto refused = runRender ({ hiss.getFullPathName().toStdString(), path ("out.wav"), "--tune-to", "440" });
    EXPECT_EQ (refused.status, 1);
    EXPECT_NE (refused.messages.find ("cannot tell the tuning of"), std::string::npos) << refused.messages;
}
