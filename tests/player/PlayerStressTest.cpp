#include "PlayerFixture.h"
#include "SpeedLaw.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace player_test;

namespace
{
// Short in the ordinary runs; the thread-sanitizer run sets a longer one.
double stressSeconds()
{
    const char* text = std::getenv ("VARNEL_STRESS_SECONDS");
    return text != nullptr ? std::atof (text) : 2.0;
}
} // namespace

// The application's two threads: one renders device blocks while the other sends every request,
// control change, pass speeds, new sample and new engines it can. Nothing may race (the test command runs this under
// ThreadSanitizer), every block stays finite, and the transport still answers at the end.
TEST_F (PlayerTest, RequestsAndControlsAgainstRenderingOnAnotherThread)
{
    ASSERT_TRUE (load (tones (2, 30000, 44100), 44100, 44100));

    std::atomic<bool> finished { false }, nonFinite { false };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (2, 512);
        while (! finished.load())
        {
            player.renderBlock (juce::AudioSourceChannelInfo (block));
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        nonFinite = true;
            ++blocks;
        }
    });

    // Two samples of different lengths, so that a region made for one can meet the other.
    const PreparedSample::Audio samples[] { std::make_shared<const juce::AudioBuffer<float>> (tones (2, 30000, 44100)),
                                            std::make_shared<const juce::AudioBuffer<float>> (tones (1, 9000, 44100)) };
    juce::Random random (20261213);
    const double deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * stressSeconds();
    for (int step = 0; juce::Time::getMillisecondCounterHiRes() < deadline; ++step)
    {
        switch (random.nextInt (11))
        {
            case 9:
                if (random.nextInt (20) == 0)
                    player.offer (PreparedSample::prepare (samples[random.nextInt (2)], 44100, EngineMode::classic));
                else if (random.nextInt (20) == 0)
                    player.offerEngines (PreparedSample::prepare (player.sharedSample(), 44100,
                                                                  random.nextBool() ? EngineMode::fine : EngineMode::classic));
                break;
            case 0: player.setTransportState ((Player::TransportRequest) random.nextInt (3)); break;
            // Seeks while active, region edits while stopped, as the waveform's mouse makes them.
            case 7: player.setStartOrPosition (random.nextInt (30000)); break;
            case 8: player.setRegionEnd (random.nextInt (30000)); break;
            case 1: player.loopEnabled = random.nextBool(); break;
            case 2: player.freezeEnabled = random.nextBool(); break;
            case 3: player.pauseEnabled = random.nextInt (4) == 0; break;
            case 4: player.speedPercent = (float) speed_law::playablePercent (random.nextFloat() * 500.0f - 100.0f); break;
            case 5: (random.nextBool() ? player.pitchA : player.pitchB) = random.nextFloat() * 48.0f - 24.0f; break;
            case 6:
                if (random.nextBool())
                    player.setPassSpeeds (*SpeedTrainer::make (25.0 + 100.0 * random.nextFloat(), 10.0, 1 + random.nextInt (3), 150.0).trainer);
                else
                    player.clearPassSpeeds();
                break;
            default: player.mixAmount = random.nextFloat(); break;
        }
        (void) player.isActive();
        // What the application's timer does.
        if (step % 32 == 0)
        {
            player.takeChange();
            player.releaseRetired();
        }
    }
    finished = true;
    audioThread.join();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);
    player.pauseEnabled = false;
    player.setTransportState (Player::TransportRequest::stopNow);
    renderDeviceBlock (2, 512);
    EXPECT_EQ (player.state.load(), Player::TransportState::stopped);
    request (Player::TransportRequest::start);
    EXPECT_EQ (player.state.load(), Player::TransportState::playing);
}
