// Passes of a looped region: how many have played, and a speed of their own for each, taken
// exactly at the wraps, the same in an offline render as in playing.

#include "PlayerFixture.h"

#include <cmath>

using namespace player_test;
using Inspector = PlayerInspector;

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 regionStart = 5000, regionLength = 8000;

class PlayerPasses : public PlayerTest
{
protected:
    void loadLoop (EngineMode mode)
    {
        ASSERT_TRUE (load (tones (1, 3 * (int) rate, rate, 220.0, 0.5f), rate, rate, mode));
        player.setStartOrPosition (regionStart);
        player.setRegionEnd (regionStart + regionLength);
        player.loopEnabled = true;
    }

    // Read-position moves of A over `blocks` device blocks.
    juce::int64 advanceOver (int blocks)
    {
        const juce::int64 before = Inspector::readPosition (player, 0);
        renderDeviceBlock (1, 512);
        for (int b = 1; b < blocks; ++b)
            renderDeviceBlock (1, 512);
        const juce::int64 moved = Inspector::readPosition (player, 0) - before;
        return moved < 0 ? moved + regionLength : moved;
    }
};
} // namespace

// A trainer's ramp, 50 % then 75 % then 100 %: played through device blocks or rendered offline
// for three passes, the sound is the same to the last bit, and each pass lasts as its speed says.
TEST_F (PlayerPasses, OfflineRepeatsRenderExactlyWhatPlayingPlays)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        SCOPED_TRACE (mode == EngineMode::fine ? "fine" : "classic");
        loadLoop (mode);
        player.setPassSpeeds (*SpeedTrainer::make (50.0, 25.0, 1, 100.0).trainer);

        player.offlinePasses = 3;
        request (Player::TransportRequest::start);
        std::vector<float> offline;
        while (player.isActive())
        {
            const int frames = player.renderOfflineBlock();
            offline.insert (offline.end(), player.renderBuffer.getReadPointer (0), player.renderBuffer.getReadPointer (0) + frames);
        }
        const double passesLength = regionLength * (100.0 / 50.0 + 100.0 / 75.0 + 1.0);
        EXPECT_NEAR ((double) offline.size(), passesLength, 0.05 * regionLength) << "three passes at 50, 75 and 100 %";

        request (Player::TransportRequest::start);
        const auto played = playToEnd (512, (int) passesLength / 512);
        EXPECT_GE (player.completedPasses.load(), 2);
        const size_t compared = std::min (played.size(), offline.size() - 8192);
        for (size_t i = 0; i < compared; ++i)
            ASSERT_EQ (played[i], offline[i]) << "frame " << i;
    }
}

// Set while a pass plays, the speeds wait for the next wrap; cleared, the speed control is back
// at the wrap after.
TEST_F (PlayerPasses, SpeedsSetWhilePlayingTakeEffectAtTheNextWrap)
{
    loadLoop (EngineMode::fine);
    request (Player::TransportRequest::start);
    // Past the engines' start, which reads ahead by their latency.
    advanceOver (8);
    player.setPassSpeeds (*SpeedTrainer::make (50.0, 10.0, 1, 50.0).trainer); // 50 % throughout
    EXPECT_NEAR ((double) advanceOver (4), 4 * 512, 64) << "the pass under way keeps its speed";

    while (player.completedPasses.load() == 0)
        renderDeviceBlock (1, 512);
    advanceOver (16); // what the engine still held of the previous pass
    EXPECT_NEAR ((double) advanceOver (4), 4 * 256, 64) << "50 % from the wrap on";

    player.clearPassSpeeds();
    EXPECT_NEAR ((double) advanceOver (4), 4 * 256, 64);
    while (player.completedPasses.load() == 1)
        renderDeviceBlock (1, 512);
    advanceOver (24);
    EXPECT_NEAR ((double) advanceOver (4), 4 * 512, 64) << "the speed control's 100 % again";
}

// The count is of wraps since the playback reached the region from its start: a start, a seek
// or a new sample sets it back to nothing.
TEST_F (PlayerPasses, CompletedPassesCountWrapsSinceTheLastStartSeekOrLoad)
{
    loadLoop (EngineMode::fine);
    request (Player::TransportRequest::start);
    playToEnd (512, 36); // 18432 frames and the engines' read-ahead: two wraps of 8000
    EXPECT_EQ (player.completedPasses.load(), 2);

    player.setStartOrPosition (regionStart + 100);
    renderDeviceBlock (1, 512);
    EXPECT_EQ (player.completedPasses.load(), 0) << "a seek";
    playToEnd (512, 20);
    EXPECT_EQ (player.completedPasses.load(), 1);

    request (Player::TransportRequest::stopNow);
    request (Player::TransportRequest::start);
    EXPECT_EQ (player.completedPasses.load(), 0) << "a start";
    playToEnd (512, 20);
    ASSERT_EQ (player.completedPasses.load(), 1);
    loadLoop (EngineMode::fine);
    EXPECT_EQ (player.completedPasses.load(), 0) << "a new sample";
}
