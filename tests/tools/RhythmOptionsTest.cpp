// varnel-render's tempo, beats and bars: --analyse on a kick-and-snare groove at 120 BPM, for
// people and as JSON, with bars of four and of three; noise has no tempo.

#include "RenderFixture.h"

#include <cmath>
#include <cstdint>

namespace
{
using namespace render_test;

constexpr double firstBeat = 0.25, beatSeconds = 0.5;

// Deterministic noise in -1..1 from the sample's time.
double hashNoise (double t)
{
    auto x = static_cast<std::uint32_t> (t * 44100.0) * 2654435761u;
    x ^= x >> 15;
    return (x & 0xffff) / 32768.0 - 1.0;
}

// A kick (a falling 60 Hz thump) on the first and third beat of every bar, a snare (a burst of
// noise) on the second and fourth.
Signal groove()
{
    return [] (int, double t) {
        if (t < firstBeat)
            return 0.0f;
        const double sinceBeat = std::fmod (t - firstBeat, beatSeconds);
        const auto beat = static_cast<long> ((t - firstBeat) / beatSeconds);
        const double decay = std::exp (-sinceBeat / 0.06);
        const double kick = std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * sinceBeat);
        return (float) (0.6 * decay * (beat % 2 == 0 ? kick : hashNoise (t)));
    };
}

class VarnelRenderRhythm : public VarnelRender
{
protected:
    juce::var analysed (const juce::File& file, const Args& extra = {})
    {
        Args args { "--analyse", "--json", file.getFullPathName().toStdString() };
        args.insert (args.end(), extra.begin(), extra.end());
        const auto run = runRender (args);
        EXPECT_EQ (run.status, 0) << run.messages;
        return juce::JSON::parse (run.messages);
    }
};

// The seconds of a JSON array.
std::vector<double> times (const juce::var& list)
{
    std::vector<double> out;
    if (const auto* array = list.getArray())
        for (const auto& value : *array)
            out.push_back ((double) value);
    return out;
}
} // namespace

TEST_F (VarnelRenderRhythm, AnalyseReportsTempoBeatsAndBars)
{
    const auto file = writeWav ("groove.wav", 44100, 2, 10.0, groove());

    const auto human = runRender ({ "--analyse", file.getFullPathName().toStdString() });
    ASSERT_EQ (human.status, 0) << human.messages;
    EXPECT_NE (human.messages.find ("tempo: 120.0 BPM, "), std::string::npos) << human.messages;
    EXPECT_NE (human.messages.find (" bars of 4 from 0.2"), std::string::npos) << human.messages;

    for (const int beatsPerBar : { 4, 3 })
    {
        SCOPED_TRACE (beatsPerBar);
        const auto json = analysed (file, { "--beats-per-bar", std::to_string (beatsPerBar) });
        EXPECT_NEAR ((double) json.getProperty ("tempoBpm", 0), 120.0, 1.0);
        const auto beats = times (json.getProperty ("beats", {}));
        const auto downbeats = times (json.getProperty ("downbeats", {}));
        ASSERT_GE (beats.size(), 16u);
        for (std::size_t i = 0; i < beats.size(); ++i)
        {
            EXPECT_NEAR (beats[i], firstBeat + beatSeconds * (double) i, 0.03) << i;
            EXPECT_NEAR (beats[i] * 1000.0, std::round (beats[i] * 1000.0), 1.0e-6) << "to the millisecond";
        }
        ASSERT_FALSE (downbeats.empty());
        // Bars of four start with the music's first kick; this groove has no bar of three, so
        // those only need to start within the first three beats.
        if (beatsPerBar == 4)
        {
            EXPECT_NEAR (downbeats.front(), firstBeat, 0.03);
        }
        EXPECT_LT (downbeats.front(), firstBeat + beatsPerBar * beatSeconds - 0.1);
        for (std::size_t bar = 1; bar < downbeats.size(); ++bar)
            EXPECT_NEAR (downbeats[bar] - downbeats[bar - 1], beatsPerBar * beatSeconds, 0.03) << bar;
    }
}

TEST_F (VarnelRenderRhythm, NoiseHasNoTempo)
{
    const auto hiss = writeWav ("noise.wav", 44100, 1, 6.0, [] (int, double t) { return (float) (0.3 * hashNoise (t)); });
    const auto human = runRender ({ "--analyse", hiss.getFullPathName().toStdString() });
    EXPECT_NE (human.messages.find ("tempo: cannot tell"), std::string::npos) << human.messages;

    const auto json = analysed (hiss);
    EXPECT_TRUE (json.getProperty ("tempoBpm", 0).isVoid()) << juce::JSON::toString (json);
    EXPECT_TRUE (times (json.getProperty ("beats", {})).empty());
    EXPECT_TRUE (times (json.getProperty ("downbeats", {})).empty());
}
