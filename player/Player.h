#pragma once
#include "OutputFade.h"
#include "PreparedSample.h"
#include "SpeedTrainerMailbox.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <memory>

// The player's core: plays a prepared sample through its two engines, configuration A and B,
// cross-faded by the mix amount. Raises a flag on every transport change, which the message
// thread takes with takeChange().
//
// Threads: the message thread offers samples, edits the region and posts transport requests;
// the rendering thread (the audio thread through renderBlock, or an offline render through
// renderOfflineBlock) is the only one that acts on them, at the start of its next block, so the
// engines and read positions are never touched by two threads at once. Nothing the rendering
// thread calls allocates, frees or locks: an offered sample is taken over by exchanging a
// pointer, and the one it replaces is freed later by the message thread. Fields written by one
// thread and read by another are atomics.
//
// Jumps never click. Starts, pauses and resumes fade the output in or out over fadeSeconds, and
// the last fadeSeconds of a stop's remaining output fade to nothing. Seeks and region edits
// that move the read position cross-fade the engines' input from the old position to the new
// over crossFadeSeconds, so the engines go on sounding through the jump. A loop's wrap feeds
// the region's frames back to back (each pass is exactly the region's length) and cross-fades
// over crossFadeSeconds with the sound around the region: before the wrap, the sound leading
// into the region's start fades in; where there is not enough of it, the sound following the
// region's end fades out after the wrap. A region that is the whole sample has nothing around
// it and plays back to back, every frame on every pass.
//
// Passes: completedPasses counts the wraps since the last start, seek or new sample. A speed
// trainer (see SpeedTrainer) makes each pass play at its repeat's speed, taken exactly at the
// wraps: the engines' input of a pass carries that pass's speed from its first frame, and the
// speed control then sets only the direction. The speeds depend on nothing but the pass
// numbers, so a player given the same controls (copyControlsFrom) and offlinePasses = N renders
// offline exactly what playing plays over its first N passes. A seek starts them over, at pass
// 0's speed.
class Player final
{
public:
    enum class TransportState
    {
        playing,
        stopped,
        stopping // the engines' remaining output is still being played
    };
    enum class TransportRequest
    {
        start,
        stopNow,
        stop // after the engines' remaining output
    };
    static constexpr int offlineBlockFrames = PreparedSample::offlineBlockFrames;
    static constexpr double fadeSeconds = 0.005;
    static constexpr double crossFadeSeconds = 0.01;
    // How far ahead of playback a sample still being decoded must be there for it to play on.
    static constexpr double decodingLeadSeconds = 0.25;

    Player();
    ~Player();

    // [message thread] Hands over a prepared sample; the rendering thread takes it over at the
    // start of its next block, stopped, with the whole sample as the region. Requests and seeks
    // posted for the previous sample are dropped; an earlier offer not yet taken is replaced.
    void offer (std::unique_ptr<PreparedSample> sample);

    // [the rendering thread, or the message thread while nothing renders] Takes over the offered
    // sample, if any; renderBlock and renderOfflineBlock call it first. A sample is only taken
    // once the message thread has freed the one replaced before (see releaseRetired).
    bool takeOffer() noexcept;

    // [message thread] Hands over new engines for the sample last offered (prepared from the same
    // shared audio, typically in another engine mode): the rendering thread takes them at the
    // start of its next block in place of the engines it has and keeps its place. The region,
    // loop, freeze, pause, requests and transport stay as they are; a playback goes on from the
    // read position it had reached, through the new engines reset with the current settings.
    // Replacing an offer not yet taken, they come in its place, taken as that offer would have
    // been. False, and nothing changes, for engines made for other audio (a load came between).
    bool offerEngines (std::unique_ptr<PreparedSample> engines);

    // [message thread] Whether an offer waits to be taken.
    bool hasOffer() const noexcept { return offered.load (std::memory_order_acquire) != nullptr; }

    // [message thread] Frees the sample and engines the rendering thread has put aside.
    void releaseRetired();

    // [message thread, while nothing renders] Offers the sample with engines in the mode and takes
    // it over at once; false, with everything as it was, when the engines cannot serve it (rate
    // outside 32000..196000 Hz, no or more than 8 channels). A sample still being decoded comes
    // with its frontier.
    bool installSample (PreparedSample::Audio sample, double sampleRate, EngineMode mode, PreparedSample::Frontier frontier = nullptr);
    bool installSample (juce::AudioBuffer<float>&& sample, double sampleRate, EngineMode mode);

    // [message thread, while nothing renders] Decodes the reader's file at the given rate and
    // installs it; false when either refuses.
    bool loadSample (juce::AudioFormatReader& reader, double sampleRate, EngineMode mode);

    // [message thread] The sample last offered (empty before the first), its rate and the mode of
    // the engines last offered (fine before the first).
    const juce::AudioBuffer<float>& sample() const noexcept { return *offeredAudio; }
    PreparedSample::Audio sharedSample() const noexcept { return offeredAudio; }
    // How much of that sample is decoded; null once it was whole when offered.
    PreparedSample::Frontier sharedFrontier() const noexcept { return offeredFrontier; }
    double sampleRate() const noexcept { return offeredRate; }
    EngineMode engineMode() const noexcept { return offeredMode; }

    // [message thread] Gives this player another's pitches, formants, speed, trainer, mix, loop,
    // region and offline passes (this one must hold the same sample), so that it renders what the other would
    // play.
    void copyControlsFrom (const Player& other);

    // [message thread, or an offline render's own thread] Posts 0 start, 1 stop now or 2 stop
    // after the remaining output; the latest request wins. The rendering thread acts on it at
    // its next block. The change flag is raised by the post and again by the action; a start
    // with nothing to play is refused at once.
    void setTransportState (TransportRequest request);

    // [message thread] Whether the transport changed since the last call.
    bool takeChange() noexcept { return changed.exchange (false, std::memory_order_acq_rel); }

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

    // [message thread] Both edges at once, playing or not, without a seek: a playback goes on
    // where it is, and a looped one that finds itself outside the new region cross-fades over to
    // where it wraps to. The region is fitted into the sample and to the shortest length first.
    void setRegion (juce::int64 start, juce::int64 end);

    // The shortest play region: 480 frames, 10 ms at 48 kHz (15 ms at 32 kHz, 2.4 ms at
    // 196 kHz). Looping a few frames would feed the engines a constant and play a silent offset.
    static constexpr juce::int64 minimumRegionFrames = 480;

    // [message thread] The shortest region for the sample: minimumRegionFrames, or the whole
    // sample when that is shorter.
    juce::int64 shortestRegionFrames() const noexcept { return std::min (minimumRegionFrames, (juce::int64) sample().getNumSamples()); }

    // [before the device runs, or under the audio callback lock] Sizes the block buffers for
    // device blocks of up to `frames` frames and offline blocks, so that rendering allocates
    // nothing.
    void reserveBlocks (int channels, int frames);

    // [audio thread] One device block. Takes an offered sample and acts on the posted request
    // first; with no sample or stopped, the block is silence. A block longer than reserveBlocks
    // made room for is rendered in slices of that length. A pause fades out, taking from the
    // engines only what the fade plays, and is silence after it; a resume fades in from there.
    // Playback that would overtake the decoding of a sample still being decoded holds the same
    // way until decodingLeadSeconds more than it needs is there. Returns whether it played.
    bool renderBlock (const juce::AudioSourceChannelInfo& info);

    // [rendering thread of an offline render] Up to offlineBlockFrames frames of the mix into
    // renderBuffer, the region offlinePasses times (once unless set), whatever the loop setting;
    // returns how many frames are valid.
    int renderOfflineBlock();

    // [message thread] Plays each pass of a looped region at the speed the trainer gives its
    // repeat, from the next start, seek or wrap on; the speed control then sets only the direction.
    void setPassSpeeds (const SpeedTrainer& trainer);
    // [message thread] The speed control sets the speed again, from the next start, seek or wrap.
    void clearPassSpeeds();

    // ---- written by the message thread, read by the audio thread on every block
    std::atomic<float> pitchA { 0.0f }, pitchB { 0.0f };      // semitones
    std::atomic<float> formantA { 0.0f }, formantB { 0.0f };  // semitones
    std::atomic<float> speedPercent { 100.0f };                // playable (see SpeedLaw.h), negative backwards
    std::atomic<float> mixAmount { 0.0f };                     // 0 = A only, 1 = B only
    std::atomic<bool> loopEnabled { false };
    std::atomic<bool> freezeEnabled { false };
    std::atomic<bool> pauseEnabled { false };
    std::atomic<TransportState> state { TransportState::stopped }; // written by the rendering thread

    // ---- written by the message thread, read anywhere
    std::atomic<juce::int64> regionStart { 0 }, regionEnd { 0 };
    // ---- written by the rendering thread, read anywhere
    std::atomic<juce::int64> playPosition { 0 };
    std::atomic<int> completedPasses { 0 }; // of the looped region, since the last start, seek or sample
    std::atomic<bool> waitingForDecoding { false }; // playback holds where the decoding has yet to come

    // ---- written by the message thread (or an offline render's own) before a start, read by
    // renderOfflineBlock: how many passes of the region an offline render plays, at least one
    std::atomic<int> offlinePasses { 1 };

    // ---- rendering thread
    juce::AudioBuffer<float> renderBuffer;  // real time: B's block; offline: A's block, then the mix

private:
    friend struct PlayerInspector; // tests reach the engines and read positions

    // Input still being cross-faded out after a jump: the old stream, as it was mixed when the
    // jump came (a cross-fade or a wrap's lead-in under way goes on fading out at the mix it had).
    struct CrossFade
    {
        juce::int64 from = 0;     // the old stream's next frame, in playing order
        juce::int64 alsoFrom = 0; // its other source's
        float alsoWeight = 0.0f;
        int done = 0;
        int length = 0;           // over when done reaches it

        bool isActive() const noexcept { return done < length; }
        float newWeight() const noexcept { return ((float) done + 0.5f) / (float) length; }
    };

    struct EngineFeed
    {
        Varnel* engine = nullptr;
        juce::int64 readPosition = 0; // the next frame, in playing order
        bool lastReversed = false;    // direction of the last chunk this engine was given
        bool hasSounded = false;      // has emitted output since its last reset
        bool inputEnded = false;      // its input is over: what it holds is all it still plays
        CrossFade crossFade;
        float leadWeight = 0.0f;      // of the last frame's lead into a wrap, from this far back
        juce::int64 leadDistance = 0;
        int passes = 0;               // wraps since the last start or seek
        float passPercent = 0.0f;     // the pass speed in force; 0 follows the speed control

        static EngineFeed startingAt (Varnel* engine, juce::int64 position) noexcept
        {
            EngineFeed feed;
            feed.engine = engine;
            feed.readPosition = position;
            return feed;
        }
    };

    static constexpr int noRequest = -1;
    static constexpr juce::int64 noSeek = -1;

    void continueWithNewEngines();
    void applyRequest (int request); // a TransportRequest, or noRequest
    bool canStart (juce::int64 sampleFrames) const noexcept;
    void start();
    void applyParameters();
    bool waitsForDecoding() noexcept;
    float speedPercentFor (const EngineFeed& feed) const noexcept;
    void beginPasses (EngineFeed& feed) noexcept;
    void seek (juce::int64 frame) noexcept;
    CrossFade crossFadeAway (const EngineFeed& feed, juce::int64 from) const noexcept;
    int renderMix (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int numFrames);
    bool isFeeding (const EngineFeed& feed) const noexcept;
    void feedEngine (EngineFeed& feed, int numFrames);
    int readFromEngine (EngineFeed& feed, juce::AudioBuffer<float>& output, int numFrames);
    int fillChunk (EngineFeed& feed, int frames, bool advance);
    int fillTurnChunk (EngineFeed& feed, int frames, bool advance);
    void reverseChunk (int frames) noexcept;
    void finishPlayback();
    void readIntoChannels (Varnel& engine, juce::AudioBuffer<float>& output, int frames);
    void endOfRegion();
    void mixInto (juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames) const;
    // [rendering thread] The region as it stands, at least one frame long.
    std::pair<juce::int64, juce::int64> region() const noexcept;
    void noteChange() noexcept { changed.store (true, std::memory_order_release); }

    // ---- message thread
    PreparedSample::Audio offeredAudio;
    PreparedSample::Frontier offeredFrontier;
    double offeredRate = 0.0;
    EngineMode offeredMode = EngineMode::fine;
    std::optional<SpeedTrainer> postedPassSpeeds; // the last published, for copyControlsFrom

    // ---- handed between the message thread and the rendering thread
    std::atomic<PreparedSample*> offered { nullptr };  // owned here until taken
    std::atomic<PreparedSample*> retired { nullptr };  // put aside by the rendering thread
    std::atomic<int> pendingRequest { noRequest }; // a TransportRequest, or noRequest
    std::atomic<juce::int64> pendingSeek { noSeek };
    std::atomic<bool> changed { false };
    SpeedTrainerMailbox passSpeedsMailbox;

    // ---- rendering thread
    std::unique_ptr<PreparedSample> current;
    juce::AudioBuffer<float> renderBufferB; // offline: B's block
    int reservedFrames = 0;                 // the longest block the buffers hold (see reserveBlocks)
    bool reversed = false;
    EngineFeed feedA, feedB;
    bool regionEnded = false;     // a feed reached the region's end: the other is fed up to it too
    bool looping = false;         // this block's: the loop setting, or an offline render's passes
    int passLimit = 0;            // passes before the region ends; 0 for ever
    std::optional<SpeedTrainer> passSpeeds; // as last taken from the mailbox
    OutputFade fade;
    int crossFadeFrames = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Player)
};
