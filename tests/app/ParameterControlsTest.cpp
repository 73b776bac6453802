/*
 * Drives the app window through its real controls and checks that the sliders, the session's
 * stored A and B configurations and the atomic values the player reads stay in agreement. The
 * AppParameters fixture reads the player's four pitch and formant atomics and what the two sliders
 * show. It also sets both configurations through clicks and moves, and renders channel 0 of a
 * fresh playback for sound comparisons. setConfigurations always leaves B selected, so tests that
 * need A click it afterwards.
 */
#include "AppFixture.h"

using namespace app_test;

namespace
{
class AppParameters : public AppTest
{
protected:
    // Exact float comparison is enough here because every value the tests set, such as 5.0, -3.0
    // or 2.5, is exactly representable as a float.
    struct PlayerValues
    {
        float pitchA, formantA, pitchB, formantB;
        bool operator== (const PlayerValues& o) const
        {
            return pitchA == o.pitchA && formantA == o.formantA && pitchB == o.pitchB && formantB == o.formantB;
        }
    };

    // Each atomic is loaded separately, so the result is four independent reads rather than one
    // snapshot.
    PlayerValues playerValues() const
    {
        const auto& f = ui->player;
        return { f.pitchA.load(), f.formantA.load(), f.pitchB.load(), f.formantB.load() };
    }

    std::pair<double, double> shown() const { return { ui->pitchSlider.getValue(), ui->formantSlider.getValue() }; }

    // A as (pitchA, formantA), B as (pitchB, formantB), through the controls; ends with B selected.
    void setConfigurations (double pitchA, double formantA, double pitchB, double formantB)
    {
        // A is clicked first so the first two moves land on A, whichever configuration was
        // selected before.
        click (ui->aButton);
        move (ui->pitchSlider, pitchA);
        move (ui->formantSlider, formantA);
        click (ui->bButton);
        move (ui->pitchSlider, pitchB);
        move (ui->formantSlider, formantB);
    }

    // Channel 0 of the first blocks of a playback started afresh with the current settings.
    std::vector<float> playFromStart (int blocks = 24)
    {
        // Playback is stopped and pending messages are run before play is clicked, so every call
        // renders from a fresh start and two calls with equal settings can be compared sample for
        // sample.
        ui->player.setTransportState (Player::TransportRequest::stopNow);
        pumpMessages();
        click (ui->playButton);

        std::vector<float> out;
        // With the default of 24 blocks, the output holds 24 times the block size of channel 0
        // samples.
        for (int i = 0; i < blocks; ++i)
        {
            const auto block = renderBlock();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        }
        return out;
    }

    static float level (const std::vector<float>& v)
    {
        float peak = 0.0f;
        for (float x : v)
            peak = std::max (peak, std::abs (x));
        return peak;
    }
};
} // namespace

TEST_F (AppParameters, SelectingAConfigurationShowsItsValuesAndLeavesTheSoundAlone)
{
    move (ui->pitchSlider, 5.0);
    move (ui->formantSlider, -3.0);
    // Only A's fields have moved because A is selected at the start, and B still plays zeros.
    const PlayerValues before { 5.0f, -3.0f, 0.0f, 0.0f };
    ASSERT_EQ (playerValues(), before);

    click (ui->bButton);
    EXPECT_FALSE (ui->aButton.getToggleState());
    EXPECT_EQ (ui->session.state().selected, 1);
    EXPECT_EQ (shown(), std::make_pair (0.0, 0.0));
    // Selecting B shows B's stored zeros on the sliders but writes nothing new to the player.
    EXPECT_EQ (playerValues(), before);

    // Only B's fields follow the sliders now.
    move (ui->formantSlider, 2.5);
    move (ui->pitchSlider, -1.0);
    EXPECT_EQ (playerValues(), (PlayerValues { 5.0f, -3.0f, -1.0f, 2.5f }));
    EXPECT_EQ (ui->config (1), std::make_pair (-1.0, 2.5));
    EXPECT_EQ (ui->config (0), std::make_pair (5.0, -3.0));

    click (ui->aButton);
    EXPECT_EQ (ui->session.state().selected, 0);
    EXPECT_EQ (shown(), std::make_pair (5.0, -3.0));
    EXPECT_EQ (playerValues(), (PlayerValues { 5.0f, -3.0f, -1.0f, 2.5f }));

    // Speed and mix exist once, whichever is selected.
    move (ui->mixSlider, 1.0);
    move (ui->speedSlider, -50.0);
    EXPECT_EQ (ui->player.mixAmount.load(), 1.0f);
    EXPECT_EQ (ui->player.speedPercent.load(), -50.0f);
}

TEST_F (AppParameters, NaturaliseTiesTheFormantToMinusThePitch)
{
    setConfigurations (4.0, 0.0, 0.0, 3.0);
    click (ui->aButton);

    click (ui->naturaliseButton);
    // Switching naturalise on rewrites the selected formant at once as minus the pitch, so pitch 4
    // gives formant -4.
    EXPECT_EQ (shown(), std::make_pair (4.0, -4.0)) << "switching on acts at once";
    EXPECT_EQ (ui->player.formantA.load(), -4.0f);

    move (ui->pitchSlider, 7.0);
    EXPECT_EQ (shown(), std::make_pair (7.0, -7.0));
    EXPECT_EQ (ui->config (0), std::make_pair (7.0, -7.0));
    EXPECT_EQ (ui->player.formantA.load(), -7.0f);

    // B shows what it stored; the coupling acts again at its next pitch change.
    click (ui->bButton);
    // B keeps its stored formant of 3 until its pitch moves; pitch 2 then gives formant -2.
    EXPECT_EQ (shown(), std::make_pair (0.0, 3.0));
    move (ui->pitchSlider, 2.0);
    EXPECT_EQ (shown(), std::make_pair (2.0, -2.0));
    EXPECT_EQ (playerValues(), (PlayerValues { 7.0f, -7.0f, 2.0f, -2.0f }));

    click (ui->naturaliseButton);
    move (ui->pitchSlider, 5.0);
    // With naturalise off, moving the pitch to 5 leaves the formant at its last coupled value of
    // -2.
    EXPECT_EQ (shown(), std::make_pair (5.0, -2.0)) << "switched off, the formant stays";
}

TEST_F (AppParameters, ResetZeroesBothConfigurationsInTheControlsAndThePlayer)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    const juce::int64 length = ui->player.sample().getNumSamples();

    // Reset is checked from both selections, and the A pass clicks A because setConfigurations
    // ends on B.
    for (bool bSelected : { false, true })
    {
        SCOPED_TRACE (bSelected ? "B selected" : "A selected");
        setConfigurations (5.0, -3.0, -7.0, 2.0);
        if (! bSelected)
            click (ui->aButton);
        move (ui->speedSlider, 141.0);
        move (ui->mixSlider, 0.5);
        ui->player.setStartOrPosition (1000);
        ui->player.setRegionEnd (2000);
        click (ui->loopButton);
        click (ui->freezeButton);
        click (ui->naturaliseButton);
        const bool loop = ui->loopButton.getToggleState(), naturalise = ui->naturaliseButton.getToggleState();

        click (ui->resetButton);

        EXPECT_EQ (playerValues(), (PlayerValues { 0.0f, 0.0f, 0.0f, 0.0f })) << "neither engine keeps old values";
        EXPECT_EQ (ui->player.speedPercent.load(), 100.0f);
        EXPECT_EQ (ui->player.mixAmount.load(), 0.0f);
        EXPECT_EQ (ui->config (0), std::make_pair (0.0, 0.0));
        EXPECT_EQ (ui->config (1), std::make_pair (0.0, 0.0));
        EXPECT_EQ (shown(), std::make_pair (0.0, 0.0));
        EXPECT_EQ (ui->speedSlider.getValue(), 100.0);
        EXPECT_EQ (ui->mixSlider.getValue(), 0.0);
        EXPECT_TRUE (ui->aButton.getToggleState());
        EXPECT_FALSE (ui->bButton.getToggleState());
        EXPECT_EQ (ui->session.state().selected, 0);

        EXPECT_EQ (ui->loopButton.getToggleState(), loop) << "toggles stay";
        EXPECT_TRUE (ui->freezeButton.getToggleState());
        EXPECT_EQ (ui->naturaliseButton.getToggleState(), naturalise);
        // Turning freeze off again lets the next pass's click switch it on once more.
        click (ui->freezeButton);

        // The whole sample is the region again, with no end shading.
        EXPECT_EQ (ui->player.regionStart.load(), 0);
        EXPECT_EQ (ui->player.regionEnd.load(), length);
        EXPECT_EQ (ui->waveform.startMarkerX(), 0);
        EXPECT_EQ (ui->waveform.endMarkerX(), 992);
    }
}

TEST_F (AppParameters, MixIsInaudibleWhileBothConfigurationsAreEqual)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    setConfigurations (0.0, 6.0, 0.0, 6.0);

    move (ui->mixSlider, 0.0);
    const auto aAlone = playFromStart();
    ASSERT_GT (level (aAlone), 0.1f);

    move (ui->mixSlider, 1.0);
    // With equal pitches and formants, mixing B in fully gives output identical to A alone.
    EXPECT_EQ (playFromStart(), aAlone) << "equal pitches and formants: only A is heard";

    setConfigurations (0.0, 6.0, 0.0, -6.0);
    EXPECT_NE (playFromStart(), aAlone) << "B sounds once its formant differs";

    setConfigurations (0.0, 6.0, 3.0, 6.0);
    EXPECT_NE (playFromStart(), aAlone) << "B sounds once its pitch differs";
}

// A double-click returns a control to its default: 0 semitones, 100 %,
// mix 0, and the player plays it.
TEST_F (AppParameters, DoubleClickReturnsAControlToItsDefault)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    // Builds a mouse event with a click count of 2 at (10, 10) and calls the slider's double-click
    // handler directly, without going through the desktop's event dispatch.
    const auto doubleClick = [] (juce::Slider& slider) {
        const juce::Point<float> at { 10.0f, 10.0f };
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &slider, &slider, juce::Time(), at, juce::Time(), 2, false);
        slider.mouseDoubleClick (event);
    };
    struct Case
    {
        juce::Slider* slider;
        double moved;
        std::atomic<float>* played;
        double byDefault;
    };
    // Speed defaults to 100, while pitch, formant and mix default to 0.
    for (const Case& c : { Case { &ui->pitchSlider, 7.0, &ui->player.pitchA, 0.0 },
                           Case { &ui->formantSlider, -5.0, &ui->player.formantA, 0.0 },
                           Case { &ui->speedSlider, 141.0, &ui->player.speedPercent, 100.0 },
                           Case { &ui->mixSlider, 0.6, &ui->player.mixAmount, 0.0 } })
    {
        move (*c.slider, c.moved);
        // The value must first differ from the default, so the later check proves the double-click
        // changed it.
        ASSERT_NE (c.played->load(), (float) c.byDefault) << c.slider->getComponentID();
        doubleClick (*c.slider);
        EXPECT_EQ (c.slider->getValue(), c.byDefault);
        EXPECT_EQ (c.played->load(), (float) c.byDefault);
    }
}
