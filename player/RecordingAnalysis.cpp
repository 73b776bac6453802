/*
 * Averages the channels into one mono signal and runs the estimators over it; the key estimate is
 * given the measured tuning so that it judges pitches against it. keyLine then names that key and
 * the one a pitch shift reaches.
 */
#include "RecordingAnalysis.h"
#include "TuningEstimate.h"

#include <cmath>
#include <vector>

RecordingAnalysis RecordingAnalysis::of (const juce::AudioBuffer<float>& sample, double sampleRate, std::optional<int> beatsPerBar)
{
    const int channels = sample.getNumChannels(), frames = sample.getNumSamples();
    // Zeroed so that each channel can be added in at 1/channels; with no channels the mix stays
    // silent and nothing divides.
    std::vector<float> mono ((size_t) frames, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::addWithMultiply (mono.data(), sample.getReadPointer (ch), 1.0f / (float) channels, frames);

    RecordingAnalysis analysis;
    analysis.tuningCents = varnel::analysis::estimateTuning (mono.data(), mono.size(), sampleRate).cents;
    // Without a tuning estimate the key is judged against A4 = 440 Hz exactly.
    analysis.key = varnel::analysis::estimateKey (mono.data(), mono.size(), sampleRate, analysis.tuningCents.value_or (0.0)).key;
    if (beatsPerBar)
    {
        analysis.rhythm = varnel::analysis::estimateRhythm (mono.data(), mono.size(), sampleRate, *beatsPerBar);
        analysis.beatsPerBar = *beatsPerBar;
    }
    return analysis;
}

juce::String RecordingAnalysis::keyLine (double pitchSemitones) const
{
    if (! key)
        return {};

    const juce::String name (varnel::analysis::keyName (*key));
    // For 2.3 semitones, whole is 2 and between is true, giving "about" the key two semitones up
    // at "+2.3"; for 1.998, "+2" without "about"; a negative shift keeps its own minus sign.
    const int whole = (int) std::lround (pitchSemitones);
    if (std::abs (pitchSemitones) < 0.005)
        return name;

    const bool between = std::abs (pitchSemitones - whole) >= 0.005;
    const juce::String shifted (varnel::analysis::keyName (varnel::analysis::transposed (*key, whole)));
    const auto amount = (pitchSemitones > 0 ? "+" : "") + (between ? juce::String (pitchSemitones, 1) : juce::String (whole));
    return name + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + (between ? "about " : "") + shifted + " at " + amount;
}
