#pragma once
#include <juce_core/juce_core.h>

#include <cmath>
#include <optional>
#include <vector>

// What the user set for one audio file, restored when that file is opened again. Times are in
// seconds, so that a record stays right whatever rate the file is played at; secondsAt and frameAt
// convert without losing a frame. The limits below are those a record read from disk is held to
// (see readRecord). [any thread; a plain value]
struct FileRecord
{
    struct Loop
    {
        juce::String name;
        double start = 0.0; // seconds
        double end = 0.0;   // seconds, after start

        bool operator== (const Loop& other) const;
    };

    struct Configuration
    {
        double pitch = 0.0;   // semitones
        double formant = 0.0; // semitones

        bool operator== (const Configuration& other) const;
    };

    // The speed trainer's settings (see SpeedTrainer.h) and whether it is on.
    struct SpeedTrainer
    {
        double startPercent = 70.0;
        double stepPercent = 5.0;
        int everyRepeats = 2;
        double targetPercent = 100.0;
        bool on = false;

        bool operator== (const SpeedTrainer& other) const;
    };

    static constexpr double semitoneLimit = 24.0;       // pitch and formant: -24..24
    static constexpr double fineTuneLimitCents = 50.0;  // -50..50
    static constexpr double slowestForwards = 25.0;     // speed, percent: 25..400 forwards,
    static constexpr double fastestForwards = 400.0;    //   -100..-25 backwards
    static constexpr double fastestBackwards = -100.0;
    static constexpr double slowestBackwards = -25.0;

    static double secondsAt (juce::int64 frame, double sampleRate) { return (double) frame / sampleRate; }
    static juce::int64 frameAt (double seconds, double sampleRate) { return (juce::int64) std::llround (seconds * sampleRate); }

    bool operator== (const FileRecord& other) const;
    bool operator!= (const FileRecord& other) const { return ! (*this == other); }

    juce::File audioFile; // where the file was when last saved: a hint only, the contents identify it
    std::vector<Loop> loops;
    std::optional<size_t> activeLoop; // an index into loops
    double position = 0.0;            // seconds
    Configuration a, b;
    double mix = 0.0;     // 0 = A only, 1 = B only
    double speed = 100.0; // percent, negative backwards
    bool naturalise = false;
    bool looping = false;
    double fineTuneCents = 0.0;
    SpeedTrainer trainer;
};
