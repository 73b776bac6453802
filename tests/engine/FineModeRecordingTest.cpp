// Measures the fine mode on real recordings no one here made, decoded by sox from Debian
// packages: the texture of music slowed down (wesnoth-1.16-music), and the timing and level of a
// groove of acoustic drum hits stretched and pitched down (hydrogen-drumkits).
#include "SignalTools.h"
#include "SoundMeasures.h"
#include "SoxDecode.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace signal_tools;

namespace
{
constexpr double rate = 44100;
const std::string musicFolder = "/usr/share/games/wesnoth/1.16/data/core/music/";
const std::string kitFolder = "/usr/share/hydrogen/data/drumkits/ColomboAcousticDrumkit/";

// `seconds` of the file from `from` on, mono at 44.1 kHz; empty when sox cannot read it.
std::vector<float> decode (const std::string& path, double from = 0.0, double seconds = 60.0)
{
    return soxDecodeMono (path, from, seconds);
}

std::vector<float> render (const std::vector<float>& input, float speedPercent, float pitch)
{
    ScopedVarnel varnel ((int) rate, 1, 1, varnelFineMode);
    EXPECT_EQ (varnel.result, varnelOk);
    varnel->setSpeedPercent (speedPercent);
    varnel->setPitchSemitones (pitch);
    return runThrough (varnel.get(), input, 1).output;
}

struct Groove
{
    std::vector<float> signal;
    std::vector<double> hitFrames;
    std::vector<int> kinds; // of each hit: kick, snare, hi-hat, tom
    static constexpr const char* kindNames[] = { "kick", "snare", "hi-hat", "tom" };
};

// Kick, snare, hi-hat and tom, one hit every 0.3 s, each ringing on under the next ones.
Groove drumGroove()
{
    Groove groove;
    const std::vector<float> hits[] = { decode (kitFolder + "bassdrum-4mics-br-stereo-normal3.flac"),
                                        decode (kitFolder + "snare-opaque-normal-mic-normal_shot2.flac"),
                                        decode (kitFolder + "hihat-closed-1.flac"), decode (kitFolder + "tom-mid-1.flac") };
    for (const auto& hit : hits)
        if (hit.empty())
            return groove;
    constexpr int pattern[] = { 0, 2, 1, 2, 0, 0, 1, 3, 0, 2, 1, 2, 0, 3, 1, 3 };
    const auto spacing = (std::size_t) (0.3 * rate), lead = (std::size_t) (0.5 * rate);
    groove.signal.assign (lead + std::size(pattern) * spacing + (std::size_t) rate, 0.0f);
    for (std::size_t n = 0; n < std::size (pattern); ++n)
    {
        const std::size_t at = lead + n * spacing;
        const auto& hit = hits[pattern[n]];
        for (std::size_t i = 0; i < hit.size() && at + i < groove.signal.size(); ++i)
            groove.signal[at + i] += 0.4f * hit[i];
        groove.hitFrames.push_back ((double) at);
        groove.kinds.push_back (pattern[n]);
    }
    return groove;
}

struct TextureCase
{
    const char* file;
    double from;
    float speedPercent;
};

// Slowed down, the energy between the partials stays noise and the partials stay steady: the
// band levels follow the input's, with no added fluctuation, and the flatness stays within 2 dB of the
// input's (the noise and reverberation between the partials is not turned into sinusoids).
TEST (FineModeRecording, SlowedMusicKeepsItsTexture)
{
    for (const TextureCase c : { TextureCase { "battle.ogg", 20.0, 50.0f }, TextureCase { "elvish-theme.ogg", 10.0, 50.0f },
                                 TextureCase { "battle.ogg", 20.0, 75.0f } })
    {
        const auto music = decode (musicFolder + c.file, c.from, 6.0);
        ASSERT_FALSE (music.empty()) << "install wesnoth-1.16-music";
        const auto measured = sound_measures::measureTexture (music, render (music, c.speedPercent, 0.0f),
                                                              c.speedPercent / 100.0, rate);
        const std::string label = std::string (c.file) + " at " + std::to_string (c.speedPercent) + " %";
        EXPECT_LT (measured.bandLsdDb, 4.0) << label;
        EXPECT_LT (measured.fluxRatio, 1.2) << label;
        EXPECT_GT (measured.flatnessChangeDb, -2.0) << label;
    }
}

struct DrumCase
{
    float speedPercent, pitch;
    double delayMs; // the most the hits' median onset may stray
};

// Hits land where the stretch puts them, evenly, whatever the speed and pitch (pitched down an
// octave, within 1 ms: put on time where they rise, not where they were found up to 6 ms before,
// which the resampler would draw out into a delay), rise as fast as
// they went in (pitched down, the resampler does not draw the attacks out), and the groove keeps
// its level: sped up or pitched down, the attacks' one-to-one frames are not drawn out into a
// louder groove; slowed down, the stretched bodies after the attacks do not cancel into a
// quieter one.
TEST (FineModeRecording, DrumHitsStayOnTimeAndKeepTheirLevel)
{
    const auto groove = drumGroove();
    ASSERT_FALSE (groove.signal.empty()) << "install hydrogen-drumkits";
    for (const DrumCase c : { DrumCase { 50.0f, 0.0f, 5.0 }, DrumCase { 75.0f, 0.0f, 5.0 }, DrumCase { 150.0f, 0.0f, 5.0 },
                              DrumCase { 100.0f, -12.0f, 1.0 } })
    {
        const double speed = c.speedPercent / 100.0;
        const auto output = render (groove.signal, c.speedPercent, c.pitch);
        const auto timing = sound_measures::measureOnsetTiming (groove.hitFrames, groove.signal, output, speed, rate);
        const std::string label = "speed " + std::to_string (c.speedPercent) + ", pitch " + std::to_string (c.pitch);
        EXPECT_GE (timing.hits, 12) << label;
        EXPECT_NEAR (timing.delayMs, 0.0, c.delayMs) << label;
        EXPECT_LT (timing.jitterMs, 2.5) << label;
        EXPECT_NEAR (timing.attackMs, timing.inputAttackMs, 1.0) << label;
        EXPECT_NEAR (sound_measures::levelChangeDb (groove.signal, output), 0.0, 0.5) << label;
    }
}
struct BodyCase
{
    float speedPercent, pitch;
    std::vector<double> moments; // ms after the attack, input time
};

// Stretched or pitched, each hit's body follows the input's, neither dipping right after the
// attack nor blooming later: at each moment after the attack (input time), the 10 ms level of the
// output where the stretch puts that moment stays within 2 dB of the input's, in the median over
// the hits of each instrument. The one frame over an attack holds up to 15 ms of output at the
// input's pace, which this groove's kick still shows 10 and 20 ms after the attack when slowed to
// three quarters or sped up; from 40 ms on every stretch holds.
TEST (FineModeRecording, DrumsKeepTheirBody)
{
    const auto groove = drumGroove();
    ASSERT_FALSE (groove.signal.empty()) << "install hydrogen-drumkits";
    const auto levelAround = [] (const std::vector<float>& x, double centre, double length) {
        return sound_measures::levelDb (x, { (std::size_t) (centre - 0.5 * length), (std::size_t) length });
    };
    for (const BodyCase& c : { BodyCase { 50.0f, 0.0f, { 10.0, 20.0, 40.0 } }, BodyCase { 75.0f, 0.0f, { 20.0, 40.0 } },
                               BodyCase { 150.0f, 0.0f, { 40.0 } }, BodyCase { 100.0f, -12.0f, { 10.0, 20.0, 40.0 } } })
    {
        const double speed = c.speedPercent / 100.0;
        const auto output = render (groove.signal, c.speedPercent, c.pitch);
        const auto timing = sound_measures::measureOnsetTiming (groove.hitFrames, groove.signal, output, speed, rate);
        for (int kind = 0; kind < 4; ++kind)
            for (const double ms : c.moments)
            {
                std::vector<double> changes;
                for (std::size_t n = 0; n < groove.hitFrames.size(); ++n)
                {
                    if (groove.kinds[n] != kind || std::isnan (timing.outputOnsets[n]))
                        continue;
                    const double after = ms * 1e-3 * rate, length = 0.01 * rate;
                    changes.push_back (levelAround (output, timing.outputOnsets[n] + after / speed, length / speed)
                                       - levelAround (groove.signal, timing.inputOnsets[n] + after, length));
                }
                std::nth_element (changes.begin(), changes.begin() + (long) changes.size() / 2, changes.end());
                EXPECT_NEAR (changes[changes.size() / 2], 0.0, 2.0)
                    << "speed " << speed << ", pitch " << c.pitch << ", " << Groove::kindNames[kind] << ", " << ms << " ms after the attack";
            }
    }
}
} // namespace

struct PreHitCase
{
    float speedPercent, pitch;
};

// Nothing swells before the hits: the energy from 21 ms to 1 ms before each hit's onset, over that
// of the 50 ms after it, stays within 1 dB of the input's in the median over the hits when
// stretched or pitched down (where the resampler draws out what the frames hold one to one around
// the attack, and what precedes it keeps the input's envelope at its own pace).
TEST (FineModeRecording, NothingSwellsBeforeTheDrumHits)
{
    const auto groove = drumGroove();
    ASSERT_FALSE (groove.signal.empty()) << "install hydrogen-drumkits";
    const auto preEnergyDb = [] (const std::vector<float>& x, double onset) {
        const auto frames = [] (double ms) { return (std::size_t) (ms * 1e-3 * rate); };
        const auto from = (std::size_t) onset;
        return sound_measures::levelDb (x, { from - frames (21.0), frames (20.0) }) - sound_measures::levelDb (x, { from, frames (50.0) })
               + 10.0 * std::log10 (20.0 / 50.0);
    };
    const auto median = [] (std::vector<double> v) {
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    for (const PreHitCase c : { PreHitCase { 50.0f, 0.0f }, PreHitCase { 75.0f, 0.0f }, PreHitCase { 150.0f, 0.0f },
                                PreHitCase { 100.0f, -12.0f } })
    {
        const auto output = render (groove.signal, c.speedPercent, c.pitch);
        const auto timing = sound_measures::measureOnsetTiming (groove.hitFrames, groove.signal, output, c.speedPercent / 100.0, rate);
        std::vector<double> in, out;
        for (std::size_t n = 0; n < groove.hitFrames.size(); ++n)
            if (! std::isnan (timing.outputOnsets[n]))
            {
                in.push_back (preEnergyDb (groove.signal, timing.inputOnsets[n]));
                out.push_back (preEnergyDb (output, timing.outputOnsets[n]));
            }
        ASSERT_GE (out.size(), 12u);
        EXPECT_LT (median (out), median (in) + 1.0) << "speed " << c.speedPercent << " %, pitch " << c.pitch;
    }
}
