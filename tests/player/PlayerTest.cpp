#include "PlayerFixture.h"
#include "SpeedLaw.h"

#include <algorithm>
#include <numeric>

using namespace player_test;
using Inspector = PlayerInspector;

TEST_F (PlayerTest, LoadShapesTheSampleAtTheDeviceRateAndResetsTheTransport)
{
    player.freezeEnabled = true;
    player.pauseEnabled = true;
    ASSERT_TRUE (load (tones (2, 10000, 44100), 44100, 48000));
    EXPECT_GE (takeChanges(), 1);

    const int expected = (int) (10000.0 / (44100.0 / 48000.0));
    EXPECT_EQ (player.sample().getNumChannels(), 2);
    EXPECT_EQ (player.sample().getNumSamples(), expected);
    EXPECT_EQ (player.regionStart.load(), 0);
    EXPECT_EQ (player.regionEnd.load(), expected);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_FALSE (player.freezeEnabled.load());
    EXPECT_FALSE (player.pauseEnabled.load());
    EXPECT_EQ (Inspector::readPosition (player, 0), 0);
    ASSERT_NE (Inspector::engine (player, 0), nullptr);
    EXPECT_EQ (Inspector::engine (player, 1)->getNumChannels(), 2);

    // The resampled tone keeps its pitch: 440 Hz at the new rate.
    const float* left = player.sample().getReadPointer (0);
    EXPECT_NEAR (zeroCrossingFrequency (left + 100, expected - 200, 48000), 440.0, 3.0);
}

// Engines that cannot be made for the device rate or channel count would leave the player's
// input loop spinning on error codes: such loads are refused before anything is replaced.
TEST_F (PlayerTest, RefusedLoadsLeaveSampleRegionAndEnginesAsTheyWere)
{
    ASSERT_TRUE (load (tones (1, 5000, 44100), 44100, 44100));
    player.setStartOrPosition (100);
    player.setRegionEnd (2000);
    Varnel* engine = Inspector::engine (player, 0);
    takeChanges();

    struct Case { int channels; double deviceRate; };
    for (const Case c : { Case { 2, 20000 }, Case { 2, 200000 }, Case { 9, 44100 } })
    {
        EXPECT_FALSE (load (tones (c.channels, 3000, 44100), 44100, c.deviceRate)) << c.channels << " ch at " << c.deviceRate;
        EXPECT_EQ (player.sample().getNumSamples(), 5000);
        EXPECT_EQ (player.sample().getNumChannels(), 1);
        EXPECT_EQ (player.regionStart.load(), 100);
        EXPECT_EQ (player.regionEnd.load(), 2000);
        EXPECT_EQ (Inspector::engine (player, 0), engine);
    }
    EXPECT_EQ (takeChanges(), 0);
}

TEST_F (PlayerTest, RegionEditsClampToTheSample)
{
    // Nothing loaded: nothing changes, and a start is refused with the change flag raised.
    player.setStartOrPosition (10);
    player.setRegionEnd (20);
    EXPECT_EQ (player.regionStart.load(), 0);
    EXPECT_EQ (player.regionEnd.load(), 0);
    request (Player::TransportRequest::start);
    EXPECT_FALSE (player.isActive());
    EXPECT_EQ (takeChanges(), 1);

    ASSERT_TRUE (load (tones (1, 1000, 44100), 44100, 44100));
    const int n = player.sample().getNumSamples();

    player.setStartOrPosition (-5);
    EXPECT_EQ (player.regionStart.load(), 0);
    player.setRegionEnd (n + 10);
    EXPECT_EQ (player.regionEnd.load(), n);

    // No edit leaves a region shorter than the shortest one.
    constexpr juce::int64 shortest = Player::minimumRegionFrames;
    player.setStartOrPosition (300);
    player.setRegionEnd (200); // before the start: the shortest region after it
    EXPECT_EQ (player.regionEnd.load(), 300 + shortest);
    player.setRegionEnd (300); // at the start: the same
    EXPECT_EQ (player.regionEnd.load(), 300 + shortest);
    player.setStartOrPosition (500); // closer to the end than that: the region runs to the sample's end
    EXPECT_EQ (player.regionStart.load(), 500);
    EXPECT_EQ (player.regionEnd.load(), n);

    // A start at the sample's end keeps the shortest region before it, which plays.
    player.setStartOrPosition (n);
    EXPECT_EQ (player.regionStart.load(), n - shortest);
    EXPECT_EQ (player.regionEnd.load(), n);
    request (Player::TransportRequest::start);
    EXPECT_TRUE (player.isActive());

    // A sample shorter than the shortest region is its own region, whatever the edits.
    ASSERT_TRUE (load (tones (1, 200, 44100), 44100, 44100));
    player.setStartOrPosition (100);
    player.setRegionEnd (50);
    EXPECT_EQ (player.regionStart.load(), 0);
    EXPECT_EQ (player.regionEnd.load(), 200);
}

TEST_F (PlayerTest, TransportRequests)
{
    ASSERT_TRUE (load (tones (1, 20000, 44100), 44100, 44100));

    request (Player::TransportRequest::start);
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);

    // While playing a position edit is a seek of both engines, made by the rendering thread.
    player.setStartOrPosition (1234);
    EXPECT_EQ (player.regionStart.load(), 0);
    EXPECT_EQ (Inspector::readPosition (player, 0), 0);
    player.applyPendingRequest();
    EXPECT_EQ (Inspector::readPosition (player, 0), 1234);
    EXPECT_EQ (Inspector::readPosition (player, 1), 1234);

    player.freezeEnabled = true;
    request (Player::TransportRequest::stop);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopping);
    EXPECT_FALSE (player.freezeEnabled.load());

    // A stop while paused stops at once, and the pause goes with it.
    request (Player::TransportRequest::start);
    player.pauseEnabled = true;
    request (Player::TransportRequest::stop);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_FALSE (player.isPaused());

    request (Player::TransportRequest::start);
    request (Player::TransportRequest::stopNow);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_FALSE (player.isPaused());
    EXPECT_EQ (takeChanges(), 1); // five changes before one look show as one
}

TEST_F (PlayerTest, PostedRequestsActAtTheNextBlockAndTheLatestWins)
{
    ASSERT_TRUE (load (tones (1, 20000, 44100), 44100, 44100));
    request (Player::TransportRequest::start);
    renderDeviceBlock (1, 512);
    const juce::int64 position = Inspector::readPosition (player, 0);

    // Posted from this thread: counted at once, acted on only by the next block.
    player.setTransportState (Player::TransportRequest::stopNow);
    EXPECT_FALSE (player.isActive());
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);
    EXPECT_EQ (Inspector::readPosition (player, 0), position);
    const auto silent = renderDeviceBlock (1, 512);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    player.setTransportState (Player::TransportRequest::start);
    player.setTransportState (Player::TransportRequest::stopNow);
    player.setTransportState (Player::TransportRequest::start);
    EXPECT_TRUE (player.isActive());
    renderDeviceBlock (1, 512);
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);
    EXPECT_EQ (Inspector::readPosition (player, 0), Inspector::readPosition (player, 1));

}

// A wrap feeds the region's frames back to back and begins a chunk of its own. With sound
// before the region, the frames ahead of the wrap cross-fade into the sound leading into the
// region's first frame; a whole-sample region has none and wraps exactly.
TEST_F (PlayerTest, LoopingChunksWrapAcrossTheRegionEdge)
{
    ASSERT_TRUE (load (ramp (1, 3000), 44100, 44100));
    const float* store = player.sample().getReadPointer (0);
    const int crossFade = (int) std::lround (44100 * Player::crossFadeSeconds);
    player.loopEnabled = true;

    // `before` frames ahead of the wrap fade in what leads into the region's start (the frame a
    // region earlier); where that is short, `after` frames past it fade out what follows its end.
    struct Case { juce::int64 start, end; int before, after; };
    for (const Case c : { Case { 0, 3000, 0, 0 }, Case { 1000, 2000, crossFade, 0 }, Case { 100, 1100, 100, crossFade - 100 } })
    {
        SCOPED_TRACE (testing::Message() << c.start << ".." << c.end);
        player.regionStart = c.start;
        player.regionEnd = c.end;
        Inspector::readPosition (player, 0) = c.end - 500;
        const float length = (float) (c.end - c.start);
        const float total = (float) std::max (1, c.before + c.after);

        // The ramp's value is the frame, so each frame shows how much of which frame it carries.
        ASSERT_EQ (Inspector::fillChunk (player, 600), 500) << "up to the wrap";
        const float* chunk = Inspector::chunk (player);
        for (int i = 0; i < 500; ++i)
        {
            const int toWrap = 500 - i;
            const float lead = toWrap <= c.before ? ((float) (c.before - toWrap) + 0.5f) / total : 0.0f;
            ASSERT_NEAR (chunk[i], store[c.end - 500 + i] - lead * length, 1e-3f) << i;
        }
        ASSERT_EQ (Inspector::fillChunk (player, 500), 500) << "on from the region's first frame";
        for (int i = 0; i < 500; ++i)
        {
            const float followingEnd = i < c.after ? 1.0f - ((float) (c.before + i) + 0.5f) / total : 0.0f;
            ASSERT_NEAR (chunk[i], store[c.start + i] + followingEnd * length, 1e-3f) << i;
        }
    }
}

// Backwards chunks can address frames past the sample's end; they carry silence.
TEST_F (PlayerTest, BackwardsChunksPastTheSampleEndAreSilent)
{
    auto audio = ramp (2, 1000);
    audio.applyGain (0.0f);
    audio.setSample (0, 999, 1.0f); // the only non-zero frame
    ASSERT_TRUE (load (audio, 44100, 44100));
    Inspector::reversed (player) = true;
    Inspector::lastReversed (player, 0) = false; // a turn: the chunk is read forwards from the end
    Inspector::readPosition (player, 0) = 1000;

    ASSERT_EQ (Inspector::fillChunk (player, 256), 256);
    const float* chunk = Inspector::chunk (player);
    for (int i = 0; i < 2 * 256; ++i)
        ASSERT_EQ (chunk[i], 0.0f) << i;
}

TEST_F (PlayerTest, EndOfRegionPlaysTheRemainingOutputThenStopsAtTheStart)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100), 44100, 44100));
    player.setStartOrPosition (1000);
    player.setRegionEnd (21000);
    request (Player::TransportRequest::start);
    takeChanges();

    bool sawStopping = false;
    int framesPlayed = 0, blocks = 0;
    while (player.isActive() && blocks++ < 1000)
    {
        const auto block = renderDeviceBlock (1, 512);
        sawStopping = sawStopping || player.state.load() == Player::TransportState::stopping;
        for (int i = 0; i < 512; ++i)
            framesPlayed += block.getSample (0, i) != 0.0f ? 1 : 0;
    }
    EXPECT_TRUE (sawStopping);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_EQ (player.playPosition.load(), 1000);
    EXPECT_EQ (Inspector::readPosition (player, 0), 1000);
    EXPECT_NEAR (framesPlayed, 20000, 300); // the region, tail included
    EXPECT_GE (takeChanges(), 1);
}

// Both engines see the same turn of direction, so equal settings give identical sound.
TEST_F (PlayerTest, ReverseStartAndTurnsKeepBothConfigurationsTogether)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100, 300), 44100, 44100));
    player.speedPercent = -100.0f;
    request (Player::TransportRequest::start);
    EXPECT_EQ (Inspector::readPosition (player, 0), 44099) << "the region's last frame";
    renderDeviceBlock (1, 512); // the start's fade-in, heard in the device block only

    // With equal pitches the device block is A alone, and renderBuffer keeps B's block.
    auto renderBoth = [&] (float speed, int blocks) {
        player.speedPercent = speed;
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = renderDeviceBlock (1, 512);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (0, i), player.renderBuffer.getSample (0, i)) << "speed " << speed << " block " << b;
        }
    };
    renderBoth (-100.0f, 10);
    EXPECT_LT (Inspector::readPosition (player, 0), 44100 - 5000);
    EXPECT_EQ (Inspector::readPosition (player, 0), Inspector::readPosition (player, 1));
    renderBoth (100.0f, 10);  // turn to forward
    renderBoth (-100.0f, 10); // and back
    EXPECT_EQ (Inspector::readPosition (player, 0), Inspector::readPosition (player, 1));
}

TEST_F (PlayerTest, FreezeHoldsTheReadPositionAndKeepsSounding)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100), 44100, 44100));
    request (Player::TransportRequest::start);
    playToEnd (512, 20);
    player.freezeEnabled = true;
    renderDeviceBlock (1, 512);
    const auto held = Inspector::readPosition (player, 0);
    const auto frozen = playToEnd (512, 50);
    EXPECT_EQ (Inspector::readPosition (player, 0), held);
    EXPECT_GT (rmsOf (frozen, frozen.size() - 4096, 4096), 0.2);
}

// Frozen before anything was analysed, an engine has nothing to hold: the player lets it take
// input until it sounds, then holds. (Holding at once used to spin in the input loop forever.)
TEST_F (PlayerTest, FreezeBeforeStartStillSoundsAndThenHolds)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100), 44100, 44100));
    player.freezeEnabled = true;
    request (Player::TransportRequest::start);
    const auto out = playToEnd (512, 40);
    EXPECT_TRUE (player.isActive());
    const auto held = Inspector::readPosition (player, 0);
    playToEnd (512, 5);
    EXPECT_EQ (Inspector::readPosition (player, 0), held);
    EXPECT_GT (rmsOf (out, out.size() - 4096, 4096), 0.2);
}

// A frozen engine must not be flushed: freeze pressed during the remaining output is ignored.
TEST_F (PlayerTest, FreezeWhileStoppingLetsTheTailPlayOut)
{
    ASSERT_TRUE (load (tones (1, 8000, 44100), 44100, 44100));
    request (Player::TransportRequest::start);
    while (player.state.load() == Player::TransportState::playing)
        renderDeviceBlock (1, 512);
    player.freezeEnabled = true;
    playToEnd (512, 100);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
}

TEST_F (PlayerTest, SampleChannelsMapOntoDeviceChannels)
{
    struct Case { int sampleChannels; int deviceChannels; };
    for (const Case c : { Case { 1, 2 }, Case { 4, 2 }, Case { 2, 3 } })
    {
        ASSERT_TRUE (load (tones (c.sampleChannels, 44100, 44100, 300), 44100, 44100));
        request (Player::TransportRequest::start);
        juce::AudioBuffer<float> block;
        for (int b = 0; b < 20; ++b)
            block = renderDeviceBlock (c.deviceChannels, 1024);
        for (int ch = 0; ch < c.deviceChannels; ++ch)
        {
            // Device channel ch carries sample channel min(ch, last shared channel).
            const int source = std::min (ch, std::min (c.sampleChannels, c.deviceChannels) - 1);
            EXPECT_NEAR (zeroCrossingFrequency (block.getReadPointer (ch), 1024, 44100), 300.0 * (source + 1), 25.0)
                << c.sampleChannels << " on " << c.deviceChannels << ", channel " << ch;
        }
        request (Player::TransportRequest::stopNow);
    }
}

// B sounds when its pitch or its formant differs from A's by a thousandth of a semitone or more.
TEST_F (PlayerTest, MixIsIgnoredWhenPitchesAndFormantsMatchToAThousandth)
{
    auto render = [this] (float pitchB, float formantB, float mix) {
        EXPECT_TRUE (load (tones (1, 44100, 44100, 220), 44100, 44100));
        player.pitchA = 3.0004f;
        player.formantA = -2.0004f;
        player.pitchB = pitchB;
        player.formantB = formantB;
        player.mixAmount = mix;
        request (Player::TransportRequest::start);
        return playToEnd (512, 30);
    };
    const auto aAlone = render (3.0004f, -2.0004f, 0.0f);
    EXPECT_EQ (render (3.0009f, -2.0009f, 1.0f), aAlone);
    EXPECT_NE (render (3.0011f, -2.0004f, 1.0f), aAlone) << "a pitch of B's own";
    EXPECT_NE (render (3.0004f, 5.0f, 1.0f), aAlone) << "a formant of B's own";
}

TEST_F (PlayerTest, OfflineBlocksRenderTheRegionOnceWithLoopingOn)
{
    ASSERT_TRUE (load (tones (2, 44100, 44100), 44100, 44100));
    player.setStartOrPosition (0);
    player.setRegionEnd (10000);
    player.loopEnabled = true;
    request (Player::TransportRequest::start);

    int total = 0, blocks = 0;
    while (player.isActive() && blocks++ < 100)
    {
        total += player.renderOfflineBlock();
        EXPECT_TRUE (player.loopEnabled.load());
    }
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_NEAR (total, 10000, 300);
}

// The largest transfers: 8 channels at 192 kHz, right after a reset and at 400 % speed and
// -24 semitones, with a device block longer than the transfer buffer, in either engine mode.
TEST_F (PlayerTest, TransfersNeverExceedTheChunkBuffer)
{
    for (const EngineMode mode : { EngineMode::classic, EngineMode::fine })
    {
        SCOPED_TRACE (mode == EngineMode::fine ? "fine" : "classic");
        ASSERT_TRUE (load (tones (8, 192000, 192000, 100, 0.1f), 192000, 192000, mode));
        player.speedPercent = 400.0f;
        player.pitchA = player.pitchB = -24.0f;
        player.loopEnabled = true;
        request (Player::TransportRequest::start);

        const int capacityFrames = Inspector::capacity (player) / 8;
        int largestNeed = 0;
        for (int b = 0; b < 30; ++b)
        {
            largestNeed = std::max ({ largestNeed, Inspector::engine (player, 0)->framesNeeded(), Inspector::engine (player, 1)->framesNeeded() });
            renderDeviceBlock (8, b % 2 == 0 ? 256 : capacityFrames + 1000);
            ASSERT_TRUE (player.isActive());
        }
        EXPECT_LE (largestNeed, capacityFrames);
        EXPECT_GT (largestNeed, 8192);
    }
}

// A start is not a turn of direction: a backwards render does not depend on how the player
// played before, and it begins inside the region rather than past its end.
TEST_F (PlayerTest, BackwardsRendersDoNotDependOnThePreviousDirection)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100, 300), 44100, 44100));
    player.setStartOrPosition (10000);
    player.setRegionEnd (30000);

    auto render = [this] (float speed) {
        player.speedPercent = speed;
        request (Player::TransportRequest::start);
        std::vector<float> out;
        while (player.isActive())
        {
            const int frames = player.renderOfflineBlock();
            out.insert (out.end(), player.renderBuffer.getReadPointer (0), player.renderBuffer.getReadPointer (0) + frames);
        }
        return out;
    };
    render (100.0f);
    const auto afterForward = render (-100.0f);
    const auto afterBackward = render (-100.0f);
    EXPECT_EQ (afterForward, afterBackward);
    EXPECT_NEAR ((double) afterForward.size(), 20000.0, 300.0);
}

TEST_F (PlayerTest, ReservedBlockBuffersAreNotReallocatedByRendering)
{
    ASSERT_TRUE (load (tones (2, 20000, 44100), 44100, 44100));
    player.reserveBlocks (2, 1024);
    const float* const reserved = player.renderBuffer.getReadPointer (0);

    request (Player::TransportRequest::start);
    for (const int frames : { 1024, 256, 1000, 1024 })
    {
        renderDeviceBlock (2, frames);
        EXPECT_EQ (player.renderBuffer.getReadPointer (0), reserved) << frames << " frames";
    }
    EXPECT_EQ (player.renderOfflineBlock(), Player::offlineBlockFrames);
    EXPECT_EQ (player.renderBuffer.getReadPointer (0), reserved) << "an offline block";
}

// A device block longer than the reserved buffers is rendered in slices of their length, into
// the same buffers: it plays exactly what blocks of the reserved length would play.
TEST_F (PlayerTest, ABlockLongerThanTheReservedBuffersIsRenderedInSlices)
{
    ASSERT_TRUE (load (tones (2, 60000, 44100), 44100, 44100));
    player.reserveBlocks (2, 512);
    const int reserved = player.renderBuffer.getNumSamples();
    const float* const buffer = player.renderBuffer.getReadPointer (0);
    request (Player::TransportRequest::start);
    const auto long_ = renderDeviceBlock (2, 3 * reserved + 100);
    EXPECT_EQ (player.renderBuffer.getReadPointer (0), buffer);

    Player sliced;
    ASSERT_TRUE (sliced.installSample (player.sharedSample(), 44100, EngineMode::classic));
    sliced.copyControlsFrom (player);
    sliced.reserveBlocks (2, reserved);
    sliced.setTransportState (Player::TransportRequest::start);
    juce::AudioBuffer<float> expected (2, long_.getNumSamples());
    for (int done = 0; done < expected.getNumSamples();)
    {
        const int frames = std::min (reserved, expected.getNumSamples() - done);
        juce::AudioBuffer<float> part (expected.getArrayOfWritePointers(), 2, done, frames);
        sliced.renderBlock (juce::AudioSourceChannelInfo (part));
        done += frames;
    }
    EXPECT_GT (long_.getMagnitude (3 * reserved, 100), 0.1f) << "the last slice plays";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (long_.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;
}

// A load hands a prepared sample over: the rendering thread takes it at its next block and puts
// the previous one aside without freeing it, since freeing is the message thread's work.
TEST_F (PlayerTest, OfferedSamplesAreTakenAtTheNextBlockAndFreedByTheMessageThread)
{
    ASSERT_TRUE (load (tones (2, 20000, 44100), 44100, 44100));
    const std::weak_ptr<const juce::AudioBuffer<float>> first = player.sharedSample();
    request (Player::TransportRequest::start);
    renderDeviceBlock (2, 512);

    auto second = std::make_shared<const juce::AudioBuffer<float>> (tones (1, 9000, 44100));
    const std::weak_ptr<const juce::AudioBuffer<float>> secondSeen = second;
    player.offer (PreparedSample::prepare (std::move (second), 44100, EngineMode::classic));
    takeChanges();

    // The message thread sees the new sample and region at once; the first still plays.
    EXPECT_TRUE (player.hasOffer());
    EXPECT_EQ (player.sample().getNumSamples(), 9000);
    EXPECT_EQ (player.regionEnd.load(), 9000);
    EXPECT_EQ (Inspector::engine (player, 0)->getNumChannels(), 2);

    renderDeviceBlock (2, 512);
    EXPECT_FALSE (player.hasOffer());
    EXPECT_EQ (Inspector::engine (player, 0)->getNumChannels(), 1);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_EQ (takeChanges(), 1);
    EXPECT_FALSE (first.expired()) << "freed by the rendering thread";
    player.releaseRetired();
    EXPECT_TRUE (first.expired());

    // An offer replaced before any block took it is freed by the offer that replaces it.
    auto third = std::make_shared<const juce::AudioBuffer<float>> (tones (1, 5000, 44100));
    const std::weak_ptr<const juce::AudioBuffer<float>> thirdSeen = third;
    player.offer (PreparedSample::prepare (std::move (third), 44100, EngineMode::classic));
    ASSERT_TRUE (load (tones (1, 7000, 44100), 44100, 44100));
    EXPECT_TRUE (thirdSeen.expired());
    EXPECT_TRUE (secondSeen.expired());
    EXPECT_EQ (player.sample().getNumSamples(), 7000);

    // A start posted after an offer is for the offered sample and survives its taking.
    player.offer (PreparedSample::prepare (std::make_shared<const juce::AudioBuffer<float>> (tones (1, 6000, 44100)), 44100, EngineMode::classic));
    player.setTransportState (Player::TransportRequest::start);
    renderDeviceBlock (1, 512);
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);
    EXPECT_EQ (player.regionEnd.load(), 6000);
}
