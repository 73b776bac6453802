#pragma once
#include <array>

class Player;

// What the two configurations play and how fast, as the user set it: the one rule by which the
// application and varnel-render set a player, so that "save output" and the renderer render the
// same settings alike. [any thread; a plain value]
struct SoundSettings
{
    struct Configuration
    {
        double pitch = 0.0;   // semitones
        double formant = 0.0; // semitones

        bool operator== (const Configuration& other) const { return pitch == other.pitch && formant == other.formant; }
    };

    static constexpr double semitoneLimit = 24.0; // the engines' range, either way
    static constexpr double fineTuneLimit = 50.0; // cents, either way

    std::array<Configuration, 2> configurations; // A, B
    double fineTuneCents = 0.0; // on top of both pitches: the recording's own tuning corrected
    double mix = 0.0;           // 0 = A only, 1 = B only
    double speedPercent = 100.0; // playable (see SpeedLaw.h), negative backwards

    // The pitch configuration `index` sounds at: its semitones and the fine tune, within the
    // engines' range.
    double soundingPitch (int index) const;

    // Sets the player's pitches, formants, speed and mix. [message thread, or before a render]
    void applyTo (Player& player) const;
};
