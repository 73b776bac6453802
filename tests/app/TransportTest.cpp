/*
 * Tests the Transport over a Player holding a two-second stereo tone: a play press is refused
 * without an output and starts and stops with one, and pause, freeze and stopNow each change what
 * a stop does. Each test presses play on the message side and then renders device-sized blocks so
 * the player's audio side acts on the request. takeChange reports whether something changed since
 * it was last called.
 */
#include "Transport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockFrames = 512;

// Two seconds of a quiet tone, ready to play.
struct PlayingSetup
{
    PlayingSetup()
    {
        // Two channels of 88200 frames, which is two seconds at 44100 Hz, at a 0.3 peak so that
        // the tone is quiet.
        juce::AudioBuffer<float> tone (2, 2 * (int) rate);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (ch, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        EXPECT_TRUE (player.installSample (std::move (tone), rate, EngineMode::classic));
        // Sized for the 2-channel, 512-frame blocks that renderBlock hands the player.
        player.reserveBlocks (2, blockFrames);
    }

    void renderBlock()
    {
        juce::AudioBuffer<float> device (2, blockFrames);
        player.renderBlock (juce::AudioSourceChannelInfo (device));
    }

    Player player;
    Transport transport { player };
};
} // namespace

TEST (Transport, PlayIsRefusedWithoutAnOutputAndStartsAndStopsWithOne)
{
    PlayingSetup setup;
    auto& transport = setup.transport;
    // Clears whatever setting up left, so that the next takeChange sees only this test's presses.
    transport.takeChange();

    EXPECT_EQ (transport.playPressed (false), Transport::Press::noOutput);
    EXPECT_FALSE (transport.isActive());
    EXPECT_FALSE (transport.takeChange()) << "a refused press changed nothing";

    EXPECT_EQ (transport.playPressed (true), Transport::Press::started);
    EXPECT_TRUE (transport.isPlaying()) << "the buttons follow the request before the audio thread acts on it";
    setup.renderBlock();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (transport.takeChange());

    // A stop lets the engines' remaining output play out, then the player stops by itself.
    transport.setFrozen (true);
    EXPECT_EQ (transport.playPressed (true), Transport::Press::stopping);
    EXPECT_FALSE (setup.player.freezeEnabled.load()) << "the stop releases freeze";
    // Bounded at 100 blocks of 512 frames, about 1.16 s, so that a stop which never ends fails the
    // test instead of hanging it.
    for (int block = 0; block < 100 && transport.isActive(); ++block)
        setup.renderBlock();
    EXPECT_FALSE (transport.isActive());
    EXPECT_TRUE (transport.takeChange());
}

TEST (Transport, PauseKeepsPlaybackActiveButNotPlayingAndAStopWhilePausedIsImmediate)
{
    PlayingSetup setup;
    auto& transport = setup.transport;
    transport.playPressed (true);
    setup.renderBlock();

    transport.setPaused (true);
    EXPECT_TRUE (transport.isActive()) << "a click on the waveform still seeks";
    EXPECT_FALSE (transport.isPlaying()) << "the play button shows \"play\", a recording closes";

    EXPECT_EQ (transport.playPressed (true), Transport::Press::stopping);
    EXPECT_FALSE (setup.player.pauseEnabled.load()) << "the stop releases pause";
    // One block is enough here, because with pause on the stop has no remaining output to play.
    setup.renderBlock();
    EXPECT_FALSE (transport.isActive()) << "no remaining output plays after a paused stop";
}

TEST (Transport, StopNowReleasesFreezeAndPauseAtOnce)
{
    PlayingSetup setup;
    auto& transport = setup.transport;
    transport.playPressed (true);
    setup.renderBlock();
    transport.setFrozen (true);
    transport.setPaused (true);
    transport.setLooping (true);

    transport.stopNow();
    EXPECT_FALSE (transport.isActive());
    EXPECT_FALSE (setup.player.freezeEnabled.load());
    EXPECT_FALSE (setup.player.pauseEnabled.load());
    EXPECT_TRUE (setup.player.loopEnabled.load()) << "looping is a setting, not a state of playback";
}
