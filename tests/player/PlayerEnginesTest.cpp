// Engines made anew for the sample already offered (another engine mode): how the player takes
// them over without losing its place.

#include "PlayerFixture.h"

using namespace player_test;
using Inspector = PlayerInspector;

namespace
{
class PlayerEngines : public PlayerTest
{
protected:
    // Engines for the sample last offered, in the mode.
    std::unique_ptr<PreparedSample> enginesIn (EngineMode mode)
    {
        return PreparedSample::prepare (player.sharedSample(), player.sampleRate(), mode);
    }

    // Channel 0 of the next `blocks` device blocks.
    std::vector<float> play (int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = renderDeviceBlock (1, 512);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }
        return out;
    }
};
} // namespace

TEST_F (PlayerEngines, BothEnginesAreMadeInTheSamplesMode)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        ASSERT_TRUE (load (tones (2, 9000, 44100), 44100, 44100, mode));
        EXPECT_EQ (player.engineMode(), mode);
        EXPECT_EQ (Inspector::engineMode (player), mode);
        EXPECT_NE (Inspector::engine (player, 0), Inspector::engine (player, 1));
    }
}

// Stopped, new engines change nothing else: not the region, the loop, the transport, nor the
// audio, which is shared rather than copied.
TEST_F (PlayerEngines, AStoppedPlayerKeepsItsRegionAndSettings)
{
    ASSERT_TRUE (load (tones (1, 30000, 44100), 44100, 44100));
    player.setStartOrPosition (5000);
    player.setRegionEnd (20000);
    player.loopEnabled = false;
    const auto audio = player.sharedSample();
    Varnel* const oldEngines[] { Inspector::engine (player, 0), Inspector::engine (player, 1) };
    takeChanges();

    ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::fine)));
    EXPECT_EQ (player.engineMode(), EngineMode::fine) << "seen by the message thread at once";
    EXPECT_EQ (Inspector::engineMode (player), EngineMode::classic) << "until the next block";

    renderDeviceBlock (1, 512);
    EXPECT_FALSE (player.hasOffer());
    EXPECT_EQ (Inspector::engineMode (player), EngineMode::fine);
    for (int which : { 0, 1 })
        EXPECT_NE (Inspector::engine (player, which), oldEngines[which]);
    EXPECT_EQ (player.sharedSample(), audio);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_EQ (player.regionStart.load(), 5000);
    EXPECT_EQ (player.regionEnd.load(), 20000);
    EXPECT_FALSE (player.loopEnabled.load());
    EXPECT_EQ (takeChanges(), 0) << "no transport change";
    player.releaseRetired();

    // The next playback is the region's, through the new engines.
    request (Player::TransportRequest::start);
    EXPECT_EQ (Inspector::readPosition (player, 0), 5000);
    const auto out = play (30);
    EXPECT_GT (rmsOf (out, 10000, 5000), 0.2);
}

// Playing, the new engines take up where the old ones had read to, in the same direction, with
// the settings in force: the sound goes on at its pitch, and the transport never changes.
TEST_F (PlayerEngines, PlaybackGoesOnFromItsReadPositionThroughTheNewEngines)
{
    struct Case
    {
        const char* name;
        float speedPercent;
        bool backwards;
    };
    for (const Case c : { Case { "forwards", 100.0f, false }, Case { "backwards", -100.0f, true } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (load (tones (1, 5 * 44100, 44100, 300), 44100, 44100));
        player.speedPercent = c.speedPercent;
        player.pitchA = 12.0f;
        request (Player::TransportRequest::start);
        play (40);
        const juce::int64 before = Inspector::readPosition (player, 0);
        takeChanges();

        ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::fine)));
        const auto out = play (40);
        EXPECT_EQ (Inspector::engineMode (player), EngineMode::fine);
        EXPECT_EQ (player.state.load(), Player::TransportState::playing);
        EXPECT_EQ (takeChanges(), 0);

        // 40 blocks of 512 frames further on, not back at the region's edge.
        const juce::int64 moved = Inspector::readPosition (player, 0) - before;
        EXPECT_NEAR ((double) (c.backwards ? -moved : moved), 40.0 * 512, 4096.0);
        EXPECT_GT (rmsOf (out, 0, out.size()), 0.25);
        EXPECT_NEAR (zeroCrossingFrequency (out.data() + 4096, (int) out.size() - 4096, 44100), 600.0, 15.0);
        player.releaseRetired();
    }
}

// A pause, a freeze and a posted request survive new engines; a paused player stays silent.
TEST_F (PlayerEngines, PauseFreezeAndPostedRequestsStay)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100), 44100, 44100));
    request (Player::TransportRequest::start);
    play (10);
    player.pauseEnabled = true;
    player.freezeEnabled = true;

    ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::fine)));
    play (1); // the pause's fade-out
    const auto paused = play (4);
    EXPECT_EQ (rmsOf (paused, 0, paused.size()), 0.0);
    EXPECT_TRUE (player.pauseEnabled.load());
    EXPECT_TRUE (player.freezeEnabled.load());
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);

    player.setTransportState (Player::TransportRequest::stopNow);
    ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::classic)));
    renderDeviceBlock (1, 512);
    EXPECT_EQ (Inspector::engineMode (player), EngineMode::classic);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped) << "the stop posted before them";
}

// Engines are for the sample last offered. Made for one that a new offer has replaced, they are
// refused; replacing an offer not yet taken, they are taken as that offer, a new sample.
TEST_F (PlayerEngines, EnginesFollowTheSampleLastOffered)
{
    ASSERT_TRUE (load (tones (1, 30000, 44100), 44100, 44100));
    player.setStartOrPosition (5000);
    request (Player::TransportRequest::start);
    play (4);
    auto forFirst = enginesIn (EngineMode::fine);

    player.offer (PreparedSample::prepare (std::make_shared<const juce::AudioBuffer<float>> (tones (1, 9000, 44100)), 44100,
                                           EngineMode::classic));
    EXPECT_FALSE (player.offerEngines (std::move (forFirst)));
    EXPECT_EQ (player.engineMode(), EngineMode::classic);

    // Twice over the waiting offer: still a new sample, taken stopped with its whole region.
    ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::fine)));
    ASSERT_TRUE (player.offerEngines (enginesIn (EngineMode::fine)));
    takeChanges();
    renderDeviceBlock (1, 512);
    EXPECT_EQ (Inspector::engineMode (player), EngineMode::fine);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    EXPECT_EQ (player.playPosition.load(), 0);
    EXPECT_EQ (player.regionStart.load(), 0);
    EXPECT_EQ (player.regionEnd.load(), 9000);
    EXPECT_EQ (takeChanges(), 1) << "a new sample's taking is a transport change";

    // Nothing offered yet: nothing to replace.
    Player empty;
    EXPECT_FALSE (empty.offerEngines (enginesIn (EngineMode::fine)));
    EXPECT_FALSE (empty.offerEngines (nullptr));
}
