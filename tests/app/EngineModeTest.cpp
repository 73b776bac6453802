// The "fine" switch: the engine mode of A and B, its rebuild of the loaded sample's engines and
// what the transport does meanwhile.

#include "AppFixture.h"
#include "PlayerFixture.h"

using namespace app_test;

namespace
{
class AppEngineMode : public AppTest
{
protected:
    // Renders blocks, as the device would, until the engines the player plays through are in
    // the mode; false when they never come.
    bool enginesBecome (EngineMode mode)
    {
        return pumpUntil ([&] {
            renderBlock();
            return ! ui->player.hasOffer() && PlayerInspector::engineMode (ui->player) == mode;
        });
    }

    // Channel 0 of the next blocks.
    std::vector<float> play (int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = renderBlock();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        }
        return out;
    }
};
} // namespace

// Stopped, a switch either way rebuilds both engines of the same audio, not decoded again, and
// leaves the player stopped in its region.
TEST_F (AppEngineMode, TheSwitchRebuildsTheEnginesOfTheLoadedSampleAndAStopKeepsItsRegion)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    ASSERT_TRUE (ui->fineButton.getToggleState());
    ASSERT_EQ (PlayerInspector::engineMode (ui->player), EngineMode::fine);
    ui->player.setStartOrPosition (6000);
    ui->player.setRegionEnd (40000);
    const auto audio = ui->player.sharedSample();

    for (const EngineMode mode : { EngineMode::classic, EngineMode::fine })
    {
        SCOPED_TRACE (mode == EngineMode::fine ? "back to fine" : "to classic");
        Varnel* const previous[] { PlayerInspector::engine (ui->player, 0), PlayerInspector::engine (ui->player, 1) };
        click (ui->fineButton);
        EXPECT_EQ (ui->fineButton.getToggleState(), mode == EngineMode::fine);
        EXPECT_EQ (ui->fineButton.getButtonText(), mode == EngineMode::fine ? "fine" : "classic") << "it names the mode playing";

        ASSERT_TRUE (enginesBecome (mode));
        for (int which : { 0, 1 })
            EXPECT_NE (PlayerInspector::engine (ui->player, which), previous[which]);
        EXPECT_EQ (ui->player.sharedSample(), audio);
        EXPECT_FALSE (ui->player.isActive());
        EXPECT_EQ (ui->playButton.getButtonText(), "play");
        EXPECT_EQ (ui->player.regionStart.load(), 6000);
        EXPECT_EQ (ui->player.regionEnd.load(), 40000);
    }
}

// Playing, the rebuilt engines take over at the start of a block and the playback goes on from
// where it was, at its pitch; the recording of it goes on too.
TEST_F (AppEngineMode, PlaybackAndItsRecordingGoOnThroughTheSwitch)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 5 * 48000)));
    move (ui->pitchSlider, 12.0);
    answerDialogsWith (folder.getChildFile ("take.wav"));
    click (ui->streamButton);
    click (ui->playButton);
    play (20);
    pumpMessages();
    ASSERT_EQ (ui->streamButton.getButtonText(), "RECORDING");
    const auto position = ui->player.playPosition.load();

    click (ui->fineButton);
    ASSERT_TRUE (enginesBecome (EngineMode::classic));
    const auto out = play (40);
    pumpMessages();

    EXPECT_TRUE (ui->player.isActive());
    EXPECT_EQ (ui->playButton.getButtonText(), "stop");
    EXPECT_EQ (ui->streamButton.getButtonText(), "RECORDING");
    EXPECT_GT (ui->player.playPosition.load(), position + 40 * 512) << "not back at the region's start";
    // Sounding throughout: the classic mode plays an octave up about 2 dB below the tone.
    EXPECT_GT (player_test::rmsOf (out, 0, out.size()), 0.2);
    // The left channel's 220 Hz an octave up.
    EXPECT_NEAR (player_test::zeroCrossingFrequency (out.data(), (int) out.size(), deviceRate), 440.0, 10.0);
}

// Loads make their engines in the selected mode, even when it changes while the file loads.
TEST_F (AppEngineMode, ALoadEndsInTheModeSelectedLast)
{
    const auto tone = wavFile ("tone.wav");
    click (ui->fineButton); // nothing loaded: nothing to rebuild
    ASSERT_TRUE (loadNow (tone));
    EXPECT_EQ (PlayerInspector::engineMode (ui->player), EngineMode::classic);

    model->files().load (wavFile ("long.wav", 2, 20 * 48000));
    ASSERT_TRUE (ui->isLoading());
    click (ui->fineButton);
    ASSERT_TRUE (finishLoading());
    EXPECT_EQ (ui->currentFileName(), "long.wav");
    EXPECT_TRUE (enginesBecome (EngineMode::fine));
}
