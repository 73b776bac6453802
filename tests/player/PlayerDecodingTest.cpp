// A sample played while it is still being decoded: playback holds where the decoding has yet to
// come, never reads past it, and goes on once it is there.

#include "PlayerFixture.h"

#include <chrono>
#include <limits>
#include <thread>

using namespace player_test;

namespace
{
constexpr double rate = 44100.0;
constexpr int total = 4 * 44100;
constexpr int blockFrames = 512;

// The largest step from one output frame to the next: a cut in the sound shows as a jump far
// above what the tone's own slope gives.
float largestStep (const std::vector<float>& out)
{
    float largest = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max (largest, std::abs (out[i] - out[i - 1]));
    return largest;
}

class PlayerDecodingTest : public PlayerTest
{
protected:
    // The tone's first `decoded` frames; the frames after them hold NaN, which would poison the
    // output if they were read.
    void offerDecodedUpTo (int decoded)
    {
        audio = std::make_shared<juce::AudioBuffer<float>> (1, total);
        audio->copyFrom (0, 0, tone, 0, 0, decoded);
        juce::FloatVectorOperations::fill (audio->getWritePointer (0) + decoded, std::numeric_limits<float>::quiet_NaN(), total - decoded);
        frontier = std::make_shared<DecodingFrontier> (total);
        frontier->reach (decoded);
        player.offer (PreparedSample::prepare (audio, rate, EngineMode::fine, frontier));
        player.takeOffer();
    }

    void decodeTheRest()
    {
        const int from = (int) frontier->frames();
        audio->copyFrom (0, from, tone, 0, from, total - from);
        frontier->reach (total);
    }

    std::vector<float> play (int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks && player.isActive(); ++b)
        {
            const auto block = renderDeviceBlock (1, blockFrames);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockFrames);
        }
        return out;
    }

    const juce::AudioBuffer<float> tone = tones (1, total, rate);
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    std::shared_ptr<DecodingFrontier> frontier;
};

bool allFinite (const std::vector<float>& out)
{
    return std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); });
}

float peakOf (const std::vector<float>& out, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, out.size()); ++i)
        peak = std::max (peak, std::abs (out[i]));
    return peak;
}
} // namespace

TEST_F (PlayerDecodingTest, PlaysUpToTheFrontierHoldsWithoutAClickAndGoesOnOnceDecoded)
{
    const int decoded = total / 4;
    offerDecodedUpTo (decoded);
    request (Player::TransportRequest::start);

    // Three seconds of blocks over one second decoded: it plays, fades out before the frontier
    // and holds there, still playing, silent.
    const auto held = play ((int) (3 * rate) / blockFrames);
    ASSERT_TRUE (allFinite (held)) << "read past the frontier";
    EXPECT_GT (rmsOf (held, 0, (size_t) rate / 2), 0.2);
    EXPECT_EQ (peakOf (held, held.size() - (size_t) rate, held.size()), 0.0f);
    EXPECT_TRUE (player.isActive());
    EXPECT_TRUE (player.waitingForDecoding.load());
    EXPECT_LT (player.playPosition.load(), decoded);
    EXPECT_LT (largestStep (held), 0.1f) << "the sound was cut, not faded";

    // The rest is decoded: playback goes on from where it held, to the end.
    decodeTheRest();
    const auto rest = play (1000);
    ASSERT_TRUE (allFinite (rest));
    EXPECT_FALSE (player.isActive()) << "played to the end";
    EXPECT_FALSE (player.waitingForDecoding.load());
    EXPECT_LT (largestStep (rest), 0.1f);
    // What held plus what followed is the whole sample once, at speed 100 %.
    auto sounding = [] (const std::vector<float>& out) { return (double) std::count_if (out.begin(), out.end(), [] (float x) { return std::abs (x) > 0.01f; }); };
    EXPECT_NEAR ((sounding (held) + sounding (rest)) / rate, total / rate, 0.1);
}

TEST_F (PlayerDecodingTest, ALoopBeyondWhatIsDecodedPlaysOnceItIsThere)
{
    offerDecodedUpTo (total / 4);
    player.setRegion (total / 2, 3 * total / 4);
    player.loopEnabled = true;
    request (Player::TransportRequest::start);

    const auto waiting = play (100);
    ASSERT_TRUE (allFinite (waiting));
    EXPECT_EQ (peakOf (waiting, 0, waiting.size()), 0.0f);
    EXPECT_TRUE (player.waitingForDecoding.load());

    decodeTheRest();
    // Two seconds of a one-second loop: sounding throughout after the fade in, wrapping twice.
    const auto looped = play ((int) (2 * rate) / blockFrames);
    ASSERT_TRUE (allFinite (looped));
    EXPECT_GT (rmsOf (looped, (size_t) (0.2 * rate), (size_t) (1.5 * rate)), 0.2);
    EXPECT_GE (player.completedPasses.load(), 1);
    EXPECT_LT (largestStep (looped), 0.1f);
}

// The decoding on a thread of its own, as a load does, while blocks render on this one: playback
// reaches the end, never reading what is not written yet and never cut, however the two meet.
TEST_F (PlayerDecodingTest, PlaysWhileAnotherThreadDecodes)
{
    offerDecodedUpTo (blockFrames);
    request (Player::TransportRequest::start);
    std::thread decoder ([this] {
        constexpr int slice = 4096;
        for (int from = blockFrames; from < total; from += slice)
        {
            const int count = std::min (slice, total - from);
            audio->copyFrom (0, from, tone, 0, from, count);
            frontier->reach (from + count);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    const auto out = play (100 * total / blockFrames);
    decoder.join();
    EXPECT_FALSE (player.isActive()) << "never reached the end";
    ASSERT_TRUE (allFinite (out));
    EXPECT_LT (largestStep (out), 0.1f);
}
