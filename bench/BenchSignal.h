#pragma once

// Material and feeding shared by the engine benchmarks: a deterministic 30 s stereo music-like
// signal at 44.1 kHz, the six modes they all measure, and the player's way of feeding an engine.

#include "Varnel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace varnelbench
{
constexpr int sampleRate = 44100;
constexpr int numChannels = 2;
constexpr int blockFrames = 512;
constexpr int sourceFrames = 30 * sampleRate;

struct Mode
{
    const char* name;
    float pitchSemitones;
    float formantSemitones;
    float speedPercent;
};

constexpr std::array<Mode, 6> modes { {
    { "identity", 0.0f, 0.0f, 100.0f },
    { "pitch_+7", 7.0f, 0.0f, 100.0f },
    { "speed_0.5", 0.0f, 0.0f, 50.0f },
    { "speed_2", 0.0f, 0.0f, 200.0f },
    { "pitch_-12", -12.0f, 0.0f, 100.0f },
    { "pitch_+4_formant_-4", 4.0f, -4.0f, 100.0f },
} };

// A formant shift that cancels the pitch shift leaves the formants where they were; that is the
// one formant setting other processors offer.
constexpr bool keepsFormants (const Mode& mode)
{
    return mode.formantSemitones != 0.0f && mode.formantSemitones == -mode.pitchSemitones;
}

// Interleaved stereo, music-like so that the spectra are neither trivial nor pure noise: bass,
// melody and a chord tone with harmonics, a new note every half second, a noise floor and
// decaying clicks on the beat. Fixed seed, so every run processes the same signal.
inline std::vector<float> makeTestSignal()
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int noteFrames = sampleRate / 2;
    constexpr int clickFrames = sampleRate / 4;
    constexpr int numVoices = 3;
    constexpr int numHarmonics = 5;
    constexpr std::array<int, 7> scale { { 0, 2, 4, 5, 7, 9, 11 } };
    constexpr std::array<int, numVoices> baseNote { { 36, 60, 67 } }; // MIDI numbers
    constexpr std::array<double, numVoices> level { { 0.20, 0.15, 0.10 } };
    constexpr std::array<double, numVoices> panLeft { { 0.5, 0.8, 0.25 } };

    std::mt19937 generator (2024u);
    std::uniform_int_distribution<int> degree (0, static_cast<int> (scale.size()) - 1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    std::vector<float> signal (static_cast<std::size_t> (sourceFrames) * numChannels);
    std::array<double, numVoices> phase {};
    std::array<double, numVoices> increment {};
    double clickEnvelope = 0.0;

    for (int i = 0; i < sourceFrames; ++i)
    {
        const int inNote = i % noteFrames;
        if (inNote == 0)
            for (int v = 0; v < numVoices; ++v)
            {
                const int note = baseNote[static_cast<std::size_t> (v)] + scale[static_cast<std::size_t> (degree (generator))];
                increment[static_cast<std::size_t> (v)] = twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) / sampleRate;
            }
        if (i % clickFrames == 0)
            clickEnvelope = 0.5;

        // Short fades at both ends of a note keep its changes free of steps.
        constexpr int fadeFrames = 441;
        const double noteGain = std::min (1.0, std::min (inNote, noteFrames - 1 - inNote) / static_cast<double> (fadeFrames));

        double left = 0.0;
        double right = 0.0;
        for (std::size_t v = 0; v < numVoices; ++v)
        {
            double tone = 0.0;
            for (int h = 1; h <= numHarmonics; ++h)
                tone += std::sin (phase[v] * h) / h;
            tone *= level[v] * noteGain;
            left += tone * panLeft[v];
            right += tone * (1.0 - panLeft[v]);
            phase[v] = std::fmod (phase[v] + increment[v], twoPi);
        }

        const double click = clickEnvelope * noise (generator);
        clickEnvelope *= 0.998; // about 10 ms to fall by a factor of e
        signal[static_cast<std::size_t> (i) * 2] = static_cast<float> (left + click + 0.01 * noise (generator));
        signal[static_cast<std::size_t> (i) * 2 + 1] = static_cast<float> (right + click + 0.01 * noise (generator));
    }
    return signal;
}

inline const std::vector<float>& testSignal()
{
    static const std::vector<float> signal = makeTestSignal();
    return signal;
}

// One stereo high-quality engine, in the engine mode, set to the mode; null and the reason on
// failure.
inline Varnel* createModeEngine (const Mode& mode, const char** error, int engineMode = varnelClassicMode)
{
    Varnel* engine = nullptr;
    if (createVarnelInMode (&engine, sampleRate, numChannels, 1, engineMode) != varnelOk)
    {
        destroyVarnel (&engine);
        *error = "createVarnel failed";
        return nullptr;
    }
    if (engine->setPitchSemitones (mode.pitchSemitones) != varnelOk
        || engine->setFormantSemitones (mode.formantSemitones) != varnelOk
        || engine->setSpeedPercent (mode.speedPercent) != varnelOk
        || engine->framesNeeded() <= 0)
    {
        destroyVarnel (&engine);
        *error = "engine setup failed";
        return nullptr;
    }
    return engine;
}

// Renders `blocks` output blocks the way the player does: per 512-frame block, input goes in as
// the engine asks for it until the block is ready. The source loops from `position`, which is
// left where the next call carries on.
inline void renderVarnelBlocks (Varnel& engine, const std::vector<float>& source, int& position,
                                std::vector<float>& output, int blocks)
{
    output.resize (static_cast<std::size_t> (blockFrames) * numChannels);
    for (int block = 0; block < blocks; ++block)
    {
        while (engine.framesAvailable() < blockFrames)
        {
            int needed = engine.framesNeeded();
            // A request across the end of the source goes in as two writes.
            while (needed > 0)
            {
                const int chunk = std::min (needed, sourceFrames - position);
                engine.writeInput (source.data() + static_cast<std::size_t> (position) * numChannels, chunk, varnelForward);
                position = (position + chunk) % sourceFrames;
                needed -= chunk;
            }
            engine.process();
        }
        engine.readOutput (output.data(), blockFrames);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
}
} // namespace varnelbench
