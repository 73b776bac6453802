// Every jump of the read position or of the level (start, pause, resume, seek, a loop's wrap, a
// region edit, the end of a stop) is measured on the rendered sound: no step may exceed the
// largest sample-to-sample change the steady sound makes by itself.

#include "PlayerFixture.h"

#include <cmath>

using namespace player_test;
using Inspector = PlayerInspector;

namespace
{
constexpr double rate = 44100.0;
constexpr float peak = 0.5f;
constexpr int blockFrames = 512;
// Room above the steady sound's own largest step: the engines' own wobble, never a click.
constexpr double margin = 1.5;

const char* nameOf (EngineMode mode) { return mode == EngineMode::fine ? "fine" : "classic"; }

double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, (double) std::abs (x[i] - x[i - 1]));
    return largest;
}

class PlayerJumps : public PlayerTest
{
protected:
    // A 220 Hz tone, as a musician would try the player on.
    void loadTone (EngineMode mode, int frames = 6 * (int) rate)
    {
        ASSERT_TRUE (load (tones (1, frames, rate, 220.0, peak), rate, rate, mode));
    }

    // Channel 0 of the next device blocks, appended to `out`.
    void play (std::vector<float>& out, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = renderDeviceBlock (1, blockFrames);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockFrames);
        }
    }

    // The output began from silence: the step into its first sample counts too. The steady
    // sound's own largest step is measured on a stretch well inside the first playing.
    void expectNoClick (const std::vector<float>& withSilenceBefore, size_t steadyFrom, const char* what)
    {
        const double own = largestStep (withSilenceBefore, steadyFrom, steadyFrom + 8192);
        ASSERT_GT (own, 0.5 * peak * twoPi * 220.0 / rate) << what << ": the steady stretch must sound";
        const double largest = largestStep (withSilenceBefore, 0, withSilenceBefore.size());
        EXPECT_LE (largest, margin * own) << what << ": a step of " << largest / own << " times the sound's own";
    }
};
} // namespace

// A region that is no whole number of periods: played back to back, its end and its start meet
// out of phase. The region lies inside the file, so there is sound around it to cross over with.
TEST_F (PlayerJumps, LoopWrapsPauseResumeSeekRegionEditAndStopNeverClick)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        SCOPED_TRACE (nameOf (mode));
        loadTone (mode);
        player.setStartOrPosition (10007);
        player.setRegionEnd (10007 + 12345);
        player.loopEnabled = true;
        request (Player::TransportRequest::start);

        std::vector<float> out (1, 0.0f);
        play (out, 80); // more than three passes: wraps at speed 100 %
        EXPECT_GE (player.completedPasses.load(), 3);

        player.pauseEnabled = true;
        play (out, 4);
        const auto pausedFrom = out.size();
        play (out, 4);
        EXPECT_EQ (rmsOf (out, pausedFrom, 4 * blockFrames), 0.0) << "a pause ends in silence";
        player.pauseEnabled = false;
        play (out, 20);

        player.setStartOrPosition (20000); // a seek inside the region
        play (out, 4);
        ASSERT_GT (Inspector::readPosition (player, 0), 16000);
        player.setRegionEnd (16000); // the read position now lies past the region's end
        play (out, 20);
        EXPECT_LT (Inspector::readPosition (player, 0), 16000);
        player.setRegion (4000, 9000); // moved away whole, as a page key or a chosen loop does
        play (out, 20);
        EXPECT_GE (Inspector::readPosition (player, 0), 4000);
        EXPECT_LT (Inspector::readPosition (player, 0), 9000);

        player.setTransportState (Player::TransportRequest::stop);
        play (out, 40);
        EXPECT_FALSE (player.isActive());
        out.push_back (0.0f);
        expectNoClick (out, 2000, "device blocks");
    }
}

// Backwards, a wrap goes from the region's first frame to its last, with the sound following
// the region's end leading into it.
TEST_F (PlayerJumps, BackwardsLoopWrapsNeverClick)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        SCOPED_TRACE (nameOf (mode));
        loadTone (mode);
        player.speedPercent = -100.0f;
        player.setStartOrPosition (10007);
        player.setRegionEnd (10007 + 6789);
        player.loopEnabled = true;
        request (Player::TransportRequest::start);

        std::vector<float> out (1, 0.0f);
        play (out, 60);
        EXPECT_GE (player.completedPasses.load(), 3);
        expectNoClick (out, 2000, "backwards");
    }
}

// A save renders through renderOfflineBlock: its start, its wraps and its end are as smooth.
TEST_F (PlayerJumps, OfflineRepeatsNeverClick)
{
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        SCOPED_TRACE (nameOf (mode));
        loadTone (mode);
        player.setStartOrPosition (3001);
        player.setRegionEnd (3001 + 9999);
        player.offlinePasses = 3;
        request (Player::TransportRequest::start);

        std::vector<float> out (1, 0.0f);
        while (player.isActive())
        {
            const int frames = player.renderOfflineBlock();
            out.insert (out.end(), player.renderBuffer.getReadPointer (0), player.renderBuffer.getReadPointer (0) + frames);
        }
        out.push_back (0.0f);
        EXPECT_NEAR ((double) out.size(), 3.0 * 9999, 600.0) << "three passes and the tail";
        EXPECT_EQ (player.completedPasses.load(), 2);
        expectNoClick (out, 2000, "offline blocks");
    }
}

// With nothing around the region to cross over with, the loop plays the file back to back: at
// speed 100 % with no shift, every pass is the file itself, to its last sample.
TEST_F (PlayerJumps, AWholeFileLoopPlaysEverySampleOnEveryPass)
{
    constexpr int length = 20011;
    const auto file = tones (1, length, rate, 220.0, peak);
    for (const EngineMode mode : { EngineMode::fine, EngineMode::classic })
    {
        SCOPED_TRACE (nameOf (mode));
        ASSERT_TRUE (load (file, rate, rate, mode));
        player.loopEnabled = true;
        request (Player::TransportRequest::start);

        std::vector<float> out;
        play (out, 4 * length / blockFrames);
        ASSERT_GE (player.completedPasses.load(), 3);

        // The start fades in over a few milliseconds; everything after it is the file repeated.
        const float* x = file.getReadPointer (0);
        double worst = 0.0;
        for (size_t i = 2000; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - x[i % length]));
        EXPECT_LT (worst, 2e-3) << "a lost frame would be off by a step of the tone, 0.016";
    }
}
