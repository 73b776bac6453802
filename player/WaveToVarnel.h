#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>

class Varnel;

// The player's core: holds the decoded sample at the device rate and renders it through two
// engines, configuration A and B, cross-faded by the mix amount. Reports every transport change
// to its listener with an asynchronous change message.
//
// Threads: the message thread loads and edits the region (holding the audio callback lock where
// noted) and posts transport requests; the rendering thread (the audio thread through
// renderBlock, or a save job through renderOfflineBlock while the audio callback leaves the
// feeder alone) is the only one that acts on them, at the start of its next block, so the
// engines and read positions are never touched by two threads at once. Fields written by one
// thread and read by another without the lock are atomics.
class WaveToVarnel final : public juce::ChangeBroadcaster
{
public:
    enum TransportState
    {
        playing = 0,
        stopped = 1,
        stopping = 2 // the engines' remaining output is still being played
    };
    enum TransportRequest
    {
        startRequest = 0,
        stopNowRequest = 1,
        stopRequest = 2
    };
    static constexpr int offlineBlockFrames = 2048;

    WaveToVarnel();
    ~WaveToVarnel() override;

    // [message thread, audio callback lock held] Replaces the sample and both engines with a
    // sample already at the device rate (see SampleDecoding.h). A sample the engines cannot serve
    // (device rate outside 32000..196000 Hz, no or more than 8 channels) is refused and
    // everything stays as it was.
    bool installSample (juce::AudioBuffer<float>&& sample, double deviceSampleRate);

    // [message thread, audio callback lock held] Decodes the reader's file at the device rate
    // and installs it; false when either refuses.
    bool loadSample (juce::AudioFormatReader& reader, double deviceSampleRate);

    // [any thread] Posts 0 start, 1 stop now or 2 stop after the remaining output; the latest
    // request wins. The rendering thread acts on it at its next block. A change message follows
    // the post and another the action; a start with nothing to play is refused at once.
    void setTransportState (int request);

    // [rendering thread] Acts on the posted request, if any. Blocks call it first; an offline
    // render calls it after posting its start.
    void applyPendingRequest();

    // True while playing or stopping, counting a request that is posted but not yet acted on.
    bool isActive() const noexcept;
    bool isPaused() const noexcept { return pauseEnabled.load (std::memory_order_relaxed); }

    // [message thread] Region edits while stopped; while active, a seek that the rendering
    // thread makes at its next block. An edit never leaves a region shorter than
    // shortestRegionFrames(): a start that would come closer to the end than that runs the region
    // to the sample's end (and moves back from it when too close), an end keeps at least that far
    // after the start.
    void setStartOrPosition (juce::int64 frame);
    void setRegionEnd (juce::int64 frame);

    // The shortest play region: 480 frames, 10 ms at 48 kHz (15 ms at 32 kHz, 2.4 ms at
    // 196 kHz). Looping a few frames would feed the engines a constant and play a silent offset.
    static constexpr juce::int64 minimumRegionFrames = 480;

    // The shortest region for the loaded sample: minimumRegionFrames, or the whole sample when
    // that is shorter.
    juce::int64 shortestRegionFrames() const noexcept { return std::min (minimumRegionFrames, numStoredFrames()); }

    // [before the device runs, or under the audio callback lock] Sizes the block buffers for
    // device blocks of up to `frames` frames and offline blocks, so that rendering allocates
    // nothing.
    void reserveBlocks (int channels, int frames);

    // [audio thread] One device block; only called while the engines exist. Acts on the posted
    // request first; stopped or paused, the block is silence. Returns whether it played.
    bool renderBlock (const juce::AudioSourceChannelInfo& info);

    // [save job thread] Up to offlineBlockFrames frames of the mix into renderBuffer, the region
    // once; returns how many frames are valid.
    int renderOfflineBlock();

    bool hasEngines() const noexcept { return engineA != nullptr; }

    // ---- written by the message thread, read by the audio thread on every block
    std::atomic<float> pitchA { 0.0f }, pitchB { 0.0f };      // semitones
    std::atomic<float> formantA { 0.0f }, formantB { 0.0f };  // semitones
    std::atomic<float> speedValue { 0.0f };                    // raw speed control value, -24..24
    std::atomic<float> mixAmount { 0.0f };                     // 0 = A only, 1 = B only
    std::atomic<bool> loopEnabled { false };
    std::atomic<bool> freezeEnabled { false };
    std::atomic<bool> pauseEnabled { false };
    std::atomic<int> state { stopped }; // written by the rendering thread, or under the audio callback lock

    // ---- written under the audio callback lock or by the rendering thread, read anywhere
    std::atomic<juce::int64> regionStart { 0 }, regionEnd { 0 };
    std::atomic<juce::int64> playPosition { 0 };

    juce::AudioBuffer<float> sampleStore;   // the sample at the device rate
    juce::AudioBuffer<float> renderBuffer;  // real time: B's block; offline: A's block, then the mix
    juce::AudioBuffer<float> renderBufferB; // offline: B's block

private:
    friend struct WaveToVarnelInspector; // tests reach the engines and read positions

    struct EngineFeed
    {
        Varnel* engine = nullptr;
        juce::int64 readPosition = 0;
        bool lastReversed = false; // direction of the last chunk this engine was given
        bool hasSounded = false;   // has emitted output since its last reset
    };

    static constexpr int noRequest = -1;
    static constexpr juce::int64 noSeek = -1;

    void applyRequest (int request);
    bool canStart() const noexcept;
    void start();
    void applyParameters();
    int pullFromEngine (EngineFeed& feed, juce::AudioBuffer<float>& output, int numFrames);
    int fillChunk (EngineFeed& feed, int frames);
    void readIntoChannels (Varnel& engine, juce::AudioBuffer<float>& output, int frames);
    void endOfRegion();
    void mixInto (juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames) const;
    void destroyEngines();
    juce::int64 numStoredFrames() const noexcept { return sampleStore.getNumSamples(); }

    std::atomic<int> pendingRequest { noRequest };
    std::atomic<juce::int64> pendingSeek { noSeek };

    juce::HeapBlock<float> interleaveBuffer;
    int interleaveCapacity = 0; // floats
    bool reversed = false;
    EngineFeed feedA, feedB;
    Varnel*& engineA = feedA.engine;
    Varnel*& engineB = feedB.engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveToVarnel)
};
