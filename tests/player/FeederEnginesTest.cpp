// Engines made anew for the sample already offered (another engine mode): how the feeder takes
// them over without losing its place.

#include "FeederFixture.h"

using namespace feeder_test;
using Inspector = FeederInspector;

namespace
{
class FeederEngines : public FeederTest
{
protected:
    // Engines for the sample last offered, in the mode.
    std::unique_ptr<PreparedSample> enginesIn (EngineMode mode)
    {
        return PreparedSample::prepare (feeder.sharedSample(), feeder.sampleRate(), mode);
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

TEST_F (FeederEngines, BothEnginesAreMadeInTheSamplesMode)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        ASSERT_TRUE (load (tones (2, 9000, 44100), 44100, 44100, mode));
        EXPECT_EQ (feeder.engineMode(), mode);
        EXPECT_EQ (Inspector::engineMode (feeder), mode);
        EXPECT_NE (Inspector::engine (feeder, 0), Inspector::engine (feeder, 1));
    }
}

// Stopped, new engines change nothing else: not the region, the loop, the transport, nor the
// audio, which is shared rather than copied.
TEST_F (FeederEngines, AStoppedFeederKeepsItsRegionAndSettings)
{
    ASSERT_TRUE (load (tones (1, 30000, 44100), 44100, 44100));
    feeder.setStartOrPosition (5000);
    feeder.setRegionEnd (20000);
    feeder.loopEnabled = false;
    const auto audio = feeder.sharedSample();
    Varnel* const oldEngines[] { Inspector::engine (feeder, 0), Inspector::engine (feeder, 1) };
    takeChanges();

    ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::fine)));
    EXPECT_EQ (feeder.engineMode(), EngineMode::fine) << "seen by the message thread at once";
    EXPECT_EQ (Inspector::engineMode (feeder), EngineMode::classic) << "until the next block";

    renderDeviceBlock (1, 512);
    EXPECT_FALSE (feeder.hasOffer());
    EXPECT_EQ (Inspector::engineMode (feeder), EngineMode::fine);
    for (int which : { 0, 1 })
        EXPECT_NE (Inspector::engine (feeder, which), oldEngines[which]);
    EXPECT_EQ (feeder.sharedSample(), audio);
    EXPECT_EQ (feeder.state.load(), Feeder::TransportState::stopped);
    EXPECT_EQ (feeder.regionStart.load(), 5000);
    EXPECT_EQ (feeder.regionEnd.load(), 20000);
    EXPECT_FALSE (feeder.loopEnabled.load());
    EXPECT_EQ (takeChanges(), 0) << "no transport change";
    feeder.releaseRetired();

    // The next playback is the region's, through the new engines.
    request (Feeder::TransportRequest::start);
    EXPECT_EQ (Inspector::readPosition (feeder, 0), 5000);
    const auto out = play (30);
    EXPECT_GT (rmsOf (out, 10000, 5000), 0.2);
}

// Playing, the new engines take up where the old ones had read to, in the same direction, with
// the settings in force: the sound goes on at its pitch, and the transport never changes.
TEST_F (FeederEngines, PlaybackGoesOnFromItsReadPositionThroughTheNewEngines)
{
    struct Case
    {
        const char* name;
        float speedValue;
        bool backwards;
    };
    for (const Case c : { Case { "forwards", 0.0f, false }, Case { "backwards", -24.0f, true } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (load (tones (1, 5 * 44100, 44100, 300), 44100, 44100));
        feeder.speedValue = c.speedValue;
        feeder.pitchA = 12.0f;
        request (Feeder::TransportRequest::start);
        play (40);
        const juce::int64 before = Inspector::readPosition (feeder, 0);
        takeChanges();

        ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::fine)));
        const auto out = play (40);
        EXPECT_EQ (Inspector::engineMode (feeder), EngineMode::fine);
        EXPECT_EQ (feeder.state.load(), Feeder::TransportState::playing);
        EXPECT_EQ (takeChanges(), 0);

        // 40 blocks of 512 frames further on, not back at the region's edge.
        const juce::int64 moved = Inspector::readPosition (feeder, 0) - before;
        EXPECT_NEAR ((double) (c.backwards ? -moved : moved), 40.0 * 512, 4096.0);
        EXPECT_GT (rmsOf (out, 0, out.size()), 0.25);
        EXPECT_NEAR (zeroCrossingFrequency (out.data() + 4096, (int) out.size() - 4096, 44100), 600.0, 15.0);
        feeder.releaseRetired();
    }
}

// A pause, a freeze and a posted request survive new engines; a paused feeder stays silent.
TEST_F (FeederEngines, PauseFreezeAndPostedRequestsStay)
{
    ASSERT_TRUE (load (tones (1, 44100, 44100), 44100, 44100));
    request (Feeder::TransportRequest::start);
    play (10);
    feeder.pauseEnabled = true;
    feeder.freezeEnabled = true;

    ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::fine)));
    play (1); // the pause's fade-out
    const auto paused = play (4);
    EXPECT_EQ (rmsOf (paused, 0, paused.size()), 0.0);
    EXPECT_TRUE (feeder.pauseEnabled.load());
    EXPECT_TRUE (feeder.freezeEnabled.load());
    EXPECT_EQ (feeder.state.load(), Feeder::TransportState::playing);

    feeder.setTransportState (Feeder::TransportRequest::stopNow);
    ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::classic)));
    renderDeviceBlock (1, 512);
    EXPECT_EQ (Inspector::engineMode (feeder), EngineMode::classic);
    EXPECT_EQ (feeder.state.load(), Feeder::TransportState::stopped) << "the stop posted before them";
}

// Engines are for the sample last offered. Made for one that a new offer has replaced, they are
// refused; replacing an offer not yet taken, they are taken as that offer, a new sample.
TEST_F (FeederEngines, EnginesFollowTheSampleLastOffered)
{
    ASSERT_TRUE (load (tones (1, 30000, 44100), 44100, 44100));
    feeder.setStartOrPosition (5000);
    request (Feeder::TransportRequest::start);
    play (4);
    auto forFirst = enginesIn (EngineMode::fine);

    feeder.offer (PreparedSample::prepare (std::make_shared<const juce::AudioBuffer<float>> (tones (1, 9000, 44100)), 44100,
                                           EngineMode::classic));
    EXPECT_FALSE (feeder.offerEngines (std::move (forFirst)));
    EXPECT_EQ (feeder.engineMode(), EngineMode::classic);

    // Twice over the waiting offer: still a new sample, taken stopped with its whole region.
    ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::fine)));
    ASSERT_TRUE (feeder.offerEngines (enginesIn (EngineMode::fine)));
    takeChanges();
    renderDeviceBlock (1, 512);
    EXPECT_EQ (Inspector::engineMode (feeder), EngineMode::fine);
    EXPECT_EQ (feeder.state.load(), Feeder::TransportState::stopped);
    EXPECT_EQ (feeder.playPosition.load(), 0);
    EXPECT_EQ (feeder.regionStart.load(), 0);
    EXPECT_EQ (feeder.regionEnd.load(), 9000);
    EXPECT_EQ (takeChanges(), 1) << "a new sample's taking is a transport change";

    // Nothing offered yet: nothing to replace.
    Feeder empty;
    EXPECT_FALSE (empty.offerEngines (enginesIn (EngineMode::fine)));
    EXPECT_FALSE (empty.offerEngines (nullptr));
}
