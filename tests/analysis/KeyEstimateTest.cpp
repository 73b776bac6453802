// The key estimate measured on generated progressions in all 24 keys, and the key names.
#include "GeneratedMusic.h"
#include "KeyEstimate.h"
#include "TuningEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace generated;
using namespace varnel::analysis;

namespace
{
// One chord of a progression, given in semitones from the key's tonic, so one table serves all
// twelve tonics.
struct Degree
{
    int root;                // semitones above the tonic
    std::vector<int> chord;  // above the root
    std::vector<int> melody; // four notes, semitones above the tonic
};

// I-IV-V-I and i-iv-V-i (with the leading tone), a melody in eighths of a second over each chord.
const std::vector<Degree> majorProgression { { 0, { 0, 4, 7 }, { 0, 2, 4, 7 } },
                                             { 5, { 0, 4, 7 }, { 9, 5, 4, 2 } },
                                             { 7, { 0, 4, 7 }, { 2, 11, 7, 5 } },
                                             { 0, { 0, 4, 7 }, { 4, 2, 0, 0 } } };
// The minor progression's V keeps a major triad {0, 4, 7}, whose third is the leading tone.
const std::vector<Degree> minorProgression { { 0, { 0, 3, 7 }, { 0, 2, 3, 7 } },
                                             { 5, { 0, 3, 7 }, { 8, 5, 3, 2 } },
                                             { 7, { 0, 4, 7 }, { 2, 11, 7, 5 } },
                                             { 0, { 0, 3, 7 }, { 3, 2, 0, 0 } } };

// One chord a second: a bass on the root and the triad above middle C's octave.
std::vector<float> progression (Key key, bool withMelody, double cents)
{
    // The key's mode alone picks the table; its tonic only offsets the pitches.
    const std::vector<Degree>& degrees = key.mode == Mode::major ? majorProgression : minorProgression;
    std::vector<Note> chordNotes;
    std::vector<Note> melodyNotes;
    for (std::size_t d = 0; d < degrees.size(); ++d)
    {
        const double start = static_cast<double> (d);
        // % 12 keeps every chord root within the octave from MIDI 48; for example, tonic 11 with
        // degree root 7 gives 18 % 12 = 6, which is MIDI 54. The bass plays an octave below.
        const int root = 48 + (key.tonic + degrees[d].root) % 12;
        chordNotes.push_back ({ start, 1.0, root - 12.0 });
        for (const int interval : degrees[d].chord)
            chordNotes.push_back ({ start, 1.0, static_cast<double> (root + interval) });
        // Melody notes are not wrapped: 72 + tonic + offset reaches MIDI 94 for tonic 11 and
        // offset 11, and each lasts a quarter second, so four notes fill the one-second chord.
        for (std::size_t m = 0; m < degrees[d].melody.size(); ++m)
            melodyNotes.push_back ({ start + 0.25 * static_cast<double> (m), 0.25, 72.0 + key.tonic + degrees[d].melody[m] });
    }
    std::vector<float> out;
    // The voices are given positionally. The chords use 6 partials at level 0.08 with no vibrato
    // or vowel; the melody uses 10 partials with 20 cents of vibrato at 5.5 Hz and the vowel
    // shape, at level 0.3.
    addNotes (out, chordNotes, Voice { 6, 1.0, 0.0, 0.0, 0.0, false, 0.08 }, cents);
    if (withMelody)
        addNotes (out, melodyNotes, Voice { 10, 1.0, 0.0, 5.5, 20.0, true, 0.3 }, cents);
    return out;
}

// Yields 24 keys: the twelve major tonics first, then the twelve minors.
std::vector<Key> allKeys()
{
    std::vector<Key> keys;
    for (const Mode mode : { Mode::major, Mode::minor })
        for (int tonic = 0; tonic < 12; ++tonic)
            keys.push_back ({ tonic, mode });
    return keys;
}

// Counts keys found and builds a text of each miss for the failure message.
struct Score
{
    int correct = 0;
    std::string confusions;
};

// Estimate is any callable that takes the samples and returns std::optional<Key>. Each key's
// progression is generated afresh and checked, and an empty result counts as a miss and is
// reported as "none".
template <typename Estimate>
Score scoreAllKeys (bool withMelody, double cents, Estimate estimate)
{
    Score score;
    for (const Key key : allKeys())
    {
        const std::vector<float> samples = progression (key, withMelody, cents);
        const std::optional<Key> found = estimate (samples);
        // Comparing an empty optional with a key yields false, so no estimate is never counted as
        // correct.
        if (found == key)
            ++score.correct;
        else
            score.confusions += " " + keyName (key) + " -> " + (found ? keyName (*found) : "none") + ";";
    }
    return score;
}

// With a tuning of zero cents, the estimate uses A440's grid unchanged.
std::optional<Key> keyWithoutTuning (const std::vector<float>& samples)
{
    return estimateKey (samples.data(), samples.size(), sampleRate, 0.0).key;
}

struct KeyCase
{
    const char* name;
    bool withMelody;
};

class KeyOfProgression : public testing::TestWithParam<KeyCase>
{
};

// Two misses out of 24 keys are allowed before the test fails.
TEST_P (KeyOfProgression, AtLeast22Of24)
{
    const Score score = scoreAllKeys (GetParam().withMelody, 0.0, keyWithoutTuning);
    std::cout << GetParam().name << ": " << score.correct << "/24 correct;" << score.confusions << "\n";
    EXPECT_GE (score.correct, 22) << score.confusions;
}

INSTANTIATE_TEST_SUITE_P (Material, KeyOfProgression,
                          testing::Values (KeyCase { "Chords", false }, KeyCase { "ChordsAndMelody", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Detuned recordings, with the tuning from the estimate as the application obtains it. At 45 cents
// flat, with the melody's vibrato, most partials lie nearer the next semitone down than their own:
// the key comes out right only if the grid moves with the tuning.
class KeyOfDetunedRecording : public testing::TestWithParam<double>
{
};

// When the tuning estimate gives none, the key is read on the untuned grid.
TEST_P (KeyOfDetunedRecording, FoundWithTheEstimatedTuning)
{
    const double cents = GetParam();
    const Score score = scoreAllKeys (true, cents, [] (const std::vector<float>& samples) {
        const TuningEstimate tuning = estimateTuning (samples.data(), samples.size(), sampleRate);
        return estimateKey (samples.data(), samples.size(), sampleRate, tuning.cents.value_or (0.0)).key;
    });
    std::cout << "Detuned " << cents << ": " << score.correct << "/24 correct;" << score.confusions << "\n";
    EXPECT_GE (score.correct, 22) << score.confusions;
}

INSTANTIATE_TEST_SUITE_P (Cents, KeyOfDetunedRecording, testing::Values (30.0, -45.0),
                          [] (const auto& info) { return info.param < 0 ? "minus45" : "plus30"; });

// A tuning given as more than a semitone names the notes as they sound, and one that is not a
// number is taken as none.
TEST (KeyWithOddTuning, OnlyTheOffsetWithinASemitoneCounts)
{
    // The fixture key is D minor, played with the melody and without detuning.
    const Key key { 2, Mode::minor };
    const std::vector<float> samples = progression (key, true, 0.0);
    // 0, 100 and −1200 all lie on A440's grid, so the key must stay D minor. The very large, NaN
    // and infinite values check that non-finite or out-of-range tunings do not disturb it.
    for (const double cents : { 0.0, 100.0, -1200.0, 1.0e20, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        const KeyEstimate estimate = estimateKey (samples.data(), samples.size(), sampleRate, cents);
        ASSERT_TRUE (estimate.key.has_value()) << cents;
        EXPECT_EQ (*estimate.key, key) << cents << ": " << keyName (*estimate.key);
    }
}

TEST (KeyOfUnpitched, NoEstimate)
{
    for (const auto& [name, samples] : { std::pair { "silence", silence (10.0) },
                                         std::pair { "white noise", whiteNoise (10.0, 4) },
                                         std::pair { "pink noise", pinkNoise (10.0, 5) } })
    {
        const KeyEstimate estimate = estimateKey (samples.data(), samples.size(), sampleRate, 0.0);
        EXPECT_FALSE (estimate.key.has_value()) << name << ": " << keyName (*estimate.key) << ", strength " << estimate.strength;
    }
}

TEST (KeyName, SpelledWithTheFewerAccidentals)
{
    // Each case pairs a tonic and mode with the name expected from keyName.
    const std::vector<std::pair<Key, const char*>> cases {
        { { 0, Mode::major }, "C major" },   { { 1, Mode::major }, "Db major" },  { { 3, Mode::major }, "Eb major" },
        { { 6, Mode::major }, "F# major" },  { { 8, Mode::major }, "Ab major" },  { { 10, Mode::major }, "Bb major" },
        { { 11, Mode::major }, "B major" },  { { 1, Mode::minor }, "C# minor" },  { { 2, Mode::minor }, "D minor" },
        { { 3, Mode::minor }, "Eb minor" },  { { 6, Mode::minor }, "F# minor" },  { { 8, Mode::minor }, "G# minor" },
        { { 10, Mode::minor }, "Bb minor" }, { { 11, Mode::minor }, "B minor" },
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ (keyName (key), name);
}

TEST (KeyTransposed, WrapsAroundTheOctaveBothWays)
{
    // Each case gives a start key, a shift in semitones and the key expected, covering wraps in
    // both directions and whole octaves: 7 − 19 = −12 folds to 0, and 9 + 36 returns to 9.
    const struct
    {
        Key from;
        int semitones;
        Key to;
    } cases[] {
        { { 2, Mode::minor }, 2, { 4, Mode::minor } },    { { 11, Mode::major }, 1, { 0, Mode::major } },
        { { 0, Mode::major }, -1, { 11, Mode::major } },  { { 7, Mode::minor }, -19, { 0, Mode::minor } },
        { { 9, Mode::major }, 36, { 9, Mode::major } },   { { 5, Mode::minor }, 0, { 5, Mode::minor } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (transposed (c.from, c.semitones), c.to) << keyName (c.from) << " by " << c.semitones;
}
} // namespace
