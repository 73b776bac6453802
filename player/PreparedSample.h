#pragma once
#include "DecodingFrontier.h"
#include "EngineMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A sample ready to play: the audio at the device rate, shared read-only with whoever shows or
// saves it, and the two engines (configuration A and B) made for it in one engine mode, with the
// chunk buffer they are fed through. Made on any thread, typically a loader's, so that a player
// can take it over at the start of a block without allocating. The audio may still be being
// decoded into place: then its frontier says how much of it is there.
class PreparedSample final
{
public:
    using Audio = std::shared_ptr<const juce::AudioBuffer<float>>;
    using Frontier = std::shared_ptr<const DecodingFrontier>;

    // The longest block an offline render takes out of the engines at once.
    static constexpr int offlineBlockFrames = 2048;

    // Null when the engines cannot serve the audio (rate outside 32000..196000 Hz, no or more
    // than 8 channels) or cannot be made.
    static std::unique_ptr<PreparedSample> prepare (Audio audio, double rate, EngineMode mode, Frontier frontier = nullptr);

    ~PreparedSample();

    const Audio audio;
    const Frontier frontier; // null when the audio is whole
    const double rate;
    const EngineMode mode; // of both engines
    Varnel* const engineA;
    Varnel* const engineB;
    juce::HeapBlock<float> chunk; // interleaved frames going into, or coming out of, an engine
    const int chunkCapacity;      // floats

    // Set by the player it is offered to, before the rendering thread can see it: true when it
    // only brings new engines for the audio already there, so that playback keeps its place.
    bool replacesEngines = false;

    juce::int64 numFrames() const noexcept { return audio->getNumSamples(); }
    int numChannels() const noexcept { return audio->getNumChannels(); }
    // The frames from the start that can be read now; what lies beyond is not there yet.
    juce::int64 decodedFrames() const noexcept { return frontier != nullptr ? frontier->frames() : numFrames(); }
    // Whether more of the audio may still come.
    bool isDecoding() const noexcept { return frontier != nullptr && ! frontier->isSettled(); }

private:
    PreparedSample (Audio, Frontier, double rate, EngineMode, Varnel* a, Varnel* b, int capacity);

    JUCE_DECLARE_NON_COPYABLE (PreparedSample)
};
