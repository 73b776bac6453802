/*
 * Builds test grooves by mixing decoded drum samples into a float buffer at computed beat times,
 * optionally under synthesised chords and bass, and keeps the true beat and downbeat times beside
 * the signal. make first fetches the kit through loadedKit, which decodes the four samples once
 * per process and remembers a failure as well. beatTimes then lays out beats whose period changes
 * linearly, and at each beat the hi-hat, kick, snare, crash and band notes are mixed in through
 * add. Timing and level jitter come from a generator seeded by the recipe, so a recipe gives the
 * same jitter from run to run. evaluationSet lists the recipes of the evaluation table.
 */
#include "DrumGrooves.h"
#include "SoxDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace drum_grooves
{
namespace
{
const std::string kitFolder = "/usr/share/hydrogen/data/drumkits/ColomboAcousticDrumkit/";
// The first beat sits this far into the signal, so the groove opens with a short silence and a hit
// jittered early still starts at a positive time.
constexpr double leadSeconds = 0.3;
constexpr double pi = 3.141592653589793;

// loadedKit treats an empty vector returned here as a missing sample.
std::vector<float> decode (const std::string& file)
{
    return soxDecodeMono (kitFolder + file);
}

// The enumerators index Kit::hits, and drumCount sizes that array, so it must stay last.
enum Drum
{
    kick,
    snare,
    hiHat,
    crash,
    drumCount
};

struct Kit
{
    std::vector<float> hits[drumCount];
};

// The function-local static is initialised only once. If any sample comes back empty, the whole
// kit is nullopt and every later call returns nullptr without decoding again.
const Kit* loadedKit()
{
    static const std::optional<Kit> kit = [] () -> std::optional<Kit> {
        // The decode calls must stay in the order of the Drum enumerators: kick, snare, hiHat,
        // crash.
        Kit loaded { { decode ("bassdrum-4mics-br-stereo-normal3.flac"), decode ("snare-opaque-normal-mic-normal_shot2.flac"),
                       decode ("hihat-closed-1.flac"), decode ("crash20i__crash.flac") } };
        for (const auto& hit : loaded.hits)
            if (hit.empty())
                return std::nullopt;
        return loaded;
    }();
    return kit ? &*kit : nullptr;
}

// Sums the sound into out from the given time, scaled by gain; for example, 0.3 s starts at sample
// 13230. A negative time starts at sample 0, and any tail past out's end is dropped, because out
// never grows.
void add (std::vector<float>& out, const std::vector<float>& sound, double seconds, double gain)
{
    const auto start = static_cast<std::size_t> (std::max (0.0, seconds * sampleRate));
    for (std::size_t i = 0; i < sound.size() && start + i < out.size(); ++i)
        out[start + i] += static_cast<float> (gain * sound[i]);
}

// A plucked or struck note: partials falling off as 1/k, decaying over `decay` seconds, with a
// 5 ms attack.
std::vector<float> note (double midi, double seconds, double decay, int partials)
{
    std::vector<float> out (static_cast<std::size_t> (seconds * sampleRate));
    // Equal temperament from A4: midi 69 gives 440 Hz and midi 60 about 261.6 Hz.
    const double f0 = 440.0 * std::exp2 ((midi - 69.0) / 12.0);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        double value = 0.0;
        // Partials stop below 8 kHz; a chord note near 262 Hz keeps all twelve (12 × 262 ≈ 3140
        // Hz).
        for (int k = 1; k <= partials && k * f0 < 8000.0; ++k)
            value += std::sin (2.0 * pi * k * f0 * t) / k;
        // The envelope has a 5 ms linear attack and an exponential decay, and the last 20 ms ramp
        // to zero so the cut at the note's end makes no click; 10 ms before the end, that last
        // factor is 0.5.
        const double envelope = std::min (1.0, t / 0.005) * std::exp (-t / decay) * std::min (1.0, (seconds - t) / 0.02);
        out[i] = static_cast<float> (value * envelope);
    }
    return out;
}

// C major's I-vi-IV-V: the bass's root and the chord's notes above middle C, one a bar.
struct Chord
{
    int root;
    int notes[3];
};
// Bass roots are MIDI 36, 45, 41 and 43; the bar index modulo 4 picks one.
constexpr Chord progression[] = { { 36, { 60, 64, 67 } }, { 45, { 60, 64, 69 } }, { 41, { 60, 65, 69 } }, { 43, { 59, 62, 67 } } };

// The time and length of every beat, the tempo moving in a straight line from (1 - drift / 2) to
// (1 + drift / 2) of the recipe's; the last beat rings for 0.4 s before the end.
struct Beat
{
    double time, period;
};

// The beat count comes from the mean period. At 120 BPM over 20 s: (20 − 0.3 − 0.4) / 0.5 + 1 =
// 39.6, which gives 39 beats. The max keeps at least one beat.
std::vector<Beat> beatTimes (const Recipe& recipe)
{
    const double meanPeriod = 60.0 / recipe.bpm;
    const auto count = static_cast<std::size_t> (std::max (1.0, (recipe.seconds - leadSeconds - 0.4) / meanPeriod + 1.0));
    std::vector<Beat> beats;
    double t = leadSeconds;
    for (std::size_t k = 0; k < count; ++k)
    {
        // along runs from 0 at the first beat to 1 at the last; with a single beat it is 0, so no
        // division by zero occurs.
        const double along = count > 1 ? static_cast<double> (k) / static_cast<double> (count - 1) : 0.0;
        beats.push_back ({ t, 60.0 / (recipe.bpm * (1.0 - 0.5 * recipe.drift + recipe.drift * along)) });
        t += beats.back().period;
    }
    return beats;
}
} // namespace

// %g drops a zero fraction, so 120.0 prints as "120", and a drift of 0.05 appends " drifting +5
// %".
std::string Recipe::name() const
{
    char text[64];
    std::snprintf (text, sizeof text, "%g%s%s", bpm, swung ? " swung" : "", accompanied ? " + band" : "");
    std::string out = text;
    if (drift != 0.0)
    {
        std::snprintf (text, sizeof text, " drifting %+g %%", drift * 100.0);
        out += text;
    }
    return out;
}

std::optional<Groove> make (const Recipe& recipe)
{
    const Kit* kit = loadedKit();
    if (kit == nullptr)
        return std::nullopt;

    Groove groove;
    const std::vector<Beat> beats = beatTimes (recipe);
    // The length is fixed by recipe.seconds; hits or notes that run past it are cut off by add.
    groove.signal.assign (static_cast<std::size_t> (recipe.seconds * sampleRate), 0.0f);
    std::mt19937 random (recipe.seed);
    // Each hit moves by up to ±4 ms and keeps 75 to 100 % of its gain.
    std::uniform_real_distribution<double> late (-0.004, 0.004), level (0.75, 1.0);
    const auto hit = [&] (Drum drum, double at, double gain) { add (groove.signal, kit->hits[drum], at + late (random), gain * level (random)); };

    for (std::size_t k = 0; k < beats.size(); ++k)
    {
        const double beat = beats[k].time, period = beats[k].period;
        groove.beats.push_back (beat);
        // A straight groove puts the off-beat at half the beat and a swung one at two thirds; with
        // a period of 0.5 s, that is 0.25 s or about 0.333 s after the beat.
        const double offBeat = beat + period * (recipe.swung ? 2.0 / 3.0 : 0.5);
        // Four beats make a bar, so the crash lands on the first beat of bars 0, 4, 8 and so on.
        const std::size_t position = k % 4, bar = k / 4;
        if (position == 0)
            groove.downbeats.push_back (beat);

        hit (hiHat, beat, 0.35);
        hit (hiHat, offBeat, 0.25);
        if (position == 0 || position == 2)
            hit (kick, beat, 0.9);
        if (position == 2)
            hit (kick, offBeat, 0.7);
        if (position == 1 || position == 3)
            hit (snare, beat, 0.6);
        if (position == 0 && bar % 4 == 0)
            hit (crash, beat, 0.3);

        if (recipe.accompanied)
        {
            // The chord advances once a bar and cycles through the four entries.
            const Chord& chord = progression[bar % 4];
            if (position == 0)
                for (const int midi : chord.notes)
                    add (groove.signal, note (midi, 4.0 * period, 1.5, 12), beat, 0.06);
            // The bass: the root on 1, its fifth on 3, an octave up on the "and" of 4.
            if (position == 0 || position == 2)
                add (groove.signal, note (chord.root + (position == 2 ? 7 : 0), 1.8 * period, 0.6, 6), beat, 0.25);
            if (position == 3)
                add (groove.signal, note (chord.root + 12, 0.4 * period, 0.3, 6), offBeat, 0.2);
        }
    }

    // The median of the periods is found by partial sorting with nth_element. For an even count,
    // the upper of the two middle values is used; for four periods, that is index 2.
    std::vector<double> periods;
    for (const Beat& beat : beats)
        periods.push_back (beat.period);
    std::nth_element (periods.begin(), periods.begin() + static_cast<std::ptrdiff_t> (periods.size() / 2), periods.end());
    groove.medianBpm = 60.0 / periods[periods.size() / 2];
    return groove;
}

// 7 tempos × straight or swung × alone or with band give 28 recipes of 30 s. Two 60 s drifting
// ones follow, and every recipe gets its own seed, from 1 to 30.
std::vector<Recipe> evaluationSet()
{
    std::vector<Recipe> set;
    unsigned seed = 1;
    for (const double bpm : { 60.0, 80.0, 100.0, 120.0, 140.0, 160.0, 180.0 })
        for (const bool swung : { false, true })
            for (const bool accompanied : { false, true })
                set.push_back ({ bpm, swung, accompanied, 0.0, 30.0, seed++ });
    set.push_back ({ 100.0, false, true, 0.05, 60.0, seed++ });
    set.push_back ({ 130.0, true, false, -0.05, 60.0, seed++ });
    return set;
}
} // namespace drum_grooves
