/*
 * Drives the app's main component through the AppTest fixture, which supplies `ui`, `component`
 * and helpers such as `click`, `pumpMessages`, `renderBlock` and `loadNow`, and checks controls'
 * setup and their effect on `ui->player`. Some state changes land at once (the player's flags and
 * `isActive`), while button texts and enabled states follow the player only after `pumpMessages`,
 * so each test pumps messages before reading them. Audio checks render blocks as the device would,
 * so the player's transport moves only as blocks are rendered.
 */
#include "AppFixture.h"

using namespace app_test;

namespace
{
// Fixture that adds two audio-level helpers to AppTest for reading rendered blocks.
class AppControls : public AppTest
{
protected:
    // Any non-zero sample in any channel, however small, counts as sound; only an exactly zero
    // block is silent.
    static bool isSilent (const juce::AudioBuffer<float>& block)
    {
        return block.getMagnitude (0, block.getNumSamples()) == 0.0f;
    }

    // The loudest sample of the next few blocks: the engines' first output comes after a delay.
    float renderedLevel (int blocks = 16)
    {
        // Starts at zero, so a call with no blocks returns 0 and fails any level check above it.
        float level = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            const auto block = renderBlock();
            // Keeps the highest per-block peak: blocks peaking at 0, 0, 0.4 and 0.3 give 0.4, so a
            // few silent leading blocks do not matter.
            level = std::max (level, block.getMagnitude (0, block.getNumSamples()));
        }
        return level;
    }
};
} // namespace

TEST_F (AppControls, ButtonsHaveTheirTextsTogglesAndTooltips)
{
    // Holds the button by reference, so each row checks the live control inside `ui`.
    struct Row
    {
        juce::TextButton& button;
        const char* text;
        bool toggles;
        const char* tooltip;
    };
    for (const auto& row : std::initializer_list<Row> {
             { ui->openButton, "open", false, "Open an audio file [O]" },
             { ui->playButton, "play", true, "Play toggle [SPACE]" },
             { ui->pauseButton, "||", true, "Pause playback [P]" },
             { ui->settingsButton, "settings", false, "Audio settings window [A]" },
             { ui->loopButton, "loop", true, "Loop the sample [L]" },
             { ui->naturaliseButton, "naturalise formants", true,
               "Slide the formants to counter the pitch to help naturalise speech more closely. [N]" },
             { ui->freezeButton, "freeze", true, "Freeze the playback and loop the moment in time [F]" },
             { ui->resetButton, "reset", false, "Reset all [R]" },
             { ui->streamButton, "stream output", false, "Stream the real-time output as a WAV [S]" },
             { ui->saveButton, "save output", false, "Save the current output as a WAV file [CTRL + S]" },
             { ui->recentButton, "recent", false, "Open one of the last files opened [CTRL + 1 ... 9]" },
             { ui->snapButton, "snap", true, "Region edges snap to the nearest zero crossing [Z]" },
             { ui->keysButton, "?", false, "Every key and what it does [?]" },
             { ui->aButton, "A", true, "Select 'A' configuration" },
             { ui->bButton, "B", true, "Select 'B' configuration" },
             { ui->fineButton, "fine", true,
               "Engine mode for A and B: fine (coherent partials, sharp attacks and true formants, at a higher cost) or classic" } })
    {
        // Names the button in any failure below, since the rows share one set of checks.
        SCOPED_TRACE (row.text);
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getClickingTogglesState(), row.toggles);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip);
    }

    // A shared radio group id makes selecting one of A and B deselect the other.
    EXPECT_EQ (ui->aButton.getRadioGroupId(), 11);
    EXPECT_EQ (ui->bButton.getRadioGroupId(), 11);

    // The formant tooltip names no key, unlike pitch and speed.
    for (auto [slider, tooltip] : { std::pair<juce::Slider*, const char*> { &ui->mixSlider, "Mix A to B amount" },
                                    { &ui->pitchSlider, "Pitch shift in semi-tones. Use SHIFT to remove snapping [U / J]" },
                                    { &ui->formantSlider, "Formant shift in semi-tones. Use SHIFT to remove snapping" },
                                    { &ui->speedSlider, "Speed in percent of original. Use SHIFT to remove snapping [UP / DOWN]" } })
        EXPECT_EQ (slider->getTooltip(), tooltip);
}

// The buttons' keys do what a click does, and nothing while the button is disabled.
TEST_F (AppControls, TheButtonsKeysClickThem)
{
    // Read first so the check holds whichever way the loop button starts.
    const bool looping = ui->loopButton.getToggleState();
    // `press` returns true when the key was handled.
    EXPECT_TRUE (ui->press ('l'));
    EXPECT_NE (ui->loopButton.getToggleState(), looping);
    // The click handler copies the toggle into the player's atomic flag, so both must agree.
    EXPECT_EQ (ui->player.loopEnabled.load(), ui->loopButton.getToggleState());

    // A capital letter reaches the same button as its lower case.
    EXPECT_TRUE (ui->press ('N'));
    EXPECT_TRUE (ui->naturaliseButton.getToggleState());

    // Nothing is loaded: play is disabled and its key does nothing.
    EXPECT_TRUE (ui->press (' '));
    // The key is still reported as handled, but the disabled button neither toggles nor starts the
    // player.
    EXPECT_FALSE (ui->playButton.getToggleState());
    EXPECT_FALSE (ui->player.isActive());
}

TEST_F (AppControls, SlidersAndLabelsAreSetUpForTheirValues)
{
    // Semitones, and the speed in percent.
    struct Case { juce::Slider* slider; juce::Range<double> range; double value; };
    // Pitch and formant are semitones centred on 0; speed runs from -100 to 400 percent with 100
    // as normal.
    for (auto [slider, range, value] : { Case { &ui->pitchSlider, { -24.0, 24.0 }, 0.0 }, Case { &ui->formantSlider, { -24.0, 24.0 }, 0.0 },
                                         Case { &ui->speedSlider, { -100.0, 400.0 }, 100.0 } })
    {
        EXPECT_EQ (slider->getRange(), range);
        EXPECT_EQ (slider->getTextBoxWidth(), 64);
        EXPECT_EQ (slider->getTextBoxHeight(), 16);
        EXPECT_TRUE (slider->isTextBoxEditable());
        EXPECT_EQ (slider->getValue(), value);
        EXPECT_TRUE (slider->getSliderSnapsToMousePosition());
    }
    EXPECT_EQ (ui->pitchSlider.labelSet, 1);
    EXPECT_EQ (ui->formantSlider.labelSet, 1);
    EXPECT_EQ (ui->speedSlider.labelSet, 0);
    // Speed values are shown with a percent sign: 100.0 reads "100%".
    EXPECT_EQ (ui->speedSlider.getTextFromValue (100.0), "100%");

    EXPECT_EQ (ui->mixSlider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (ui->mixSlider.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (ui->mixSlider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (ui->mixSlider.getTextBoxWidth(), 48);
    EXPECT_TRUE (ui->mixSlider.isTextBoxEditable());
    // Unlike the other three sliders, the mix knob does not jump to where it is clicked.
    EXPECT_FALSE (ui->mixSlider.getSliderSnapsToMousePosition());

    for (auto [label, text] : { std::pair<juce::Label*, const char*> { &ui->pitchLabel, "pitch" },
                                { &ui->formantLabel, "formant" },
                                { &ui->speedLabel, "speed" } })
    {
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
        // All three labels share one colour, looked up through the label itself.
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff64c8e0));
    }
}

TEST_F (AppControls, ColoursComeFromTheLookAndFeelUnlessAControlHasItsOwn)
{
    struct Row
    {
        juce::Component& component;
        int id;
        juce::uint32 colour;
    };
    // Window-wide colours are read from the main component, which takes them from its look and
    // feel.
    auto& main = *component;
    // `findColour` gives a control's own colour where one was set and the look and feel's
    // otherwise, so each row covers either case.
    for (const auto& [control, id, colour] : std::initializer_list<Row> {
             { ui->openButton, juce::TextButton::buttonColourId, 0xff2f4f4f },
             { ui->openButton, juce::TextButton::buttonOnColourId, 0xff87cefa },
             { ui->openButton, juce::TextButton::textColourOffId, 0xffd3d3d3 },
             { ui->openButton, juce::TextButton::textColourOnId, 0xff000000 },
             { ui->playButton, juce::TextButton::buttonColourId, 0xff006400 },
             { ui->playButton, juce::TextButton::textColourOnId, 0xffd3d3d3 },
             { ui->playButton, juce::TextButton::buttonOnColourId, 0xff8b0000 },
             { ui->pauseButton, juce::TextButton::buttonOnColourId, 0xffb8860b },
             { ui->pitchSlider, juce::Slider::thumbColourId, 0xff87cefa },
             { ui->speedSlider, juce::Slider::thumbColourId, 0xffb0c4de },
             { ui->formantSlider, juce::Slider::trackColourId, 0xff202028 },
             { ui->formantSlider, juce::Slider::backgroundColourId, 0xff202028 },
             { ui->mixSlider, juce::Slider::rotarySliderFillColourId, 0xff00ffff },
             { ui->mixSlider, juce::Slider::rotarySliderOutlineColourId, 0xff000000 },
             { ui->mixSlider, juce::Slider::textBoxOutlineColourId, 0xff555555 },
             { main, juce::ResizableWindow::backgroundColourId, 0xff555555 },
             { main, juce::TooltipWindow::backgroundColourId, 0xff008b8b },
             { main, juce::ProgressBar::foregroundColourId, 0xff3a6ea5 },
             { main, juce::AlertWindow::backgroundColourId, 0xff1b2130 } })
        EXPECT_EQ (control.findColour (id), juce::Colour (colour)) << control.getName() << " colour 0x" << juce::String::toHexString (id);
}

// The loading text stands out from both parts of the bar by half the range of brightness.
TEST_F (AppControls, TheLoadingTextStandsOutFromTheBar)
{
    // The bar's two colours come from the main component's look and feel, as a real loading bar
    // would get them.
    const auto background = component->findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = component->findColour (juce::ProgressBar::foregroundColourId);
    // The bar keeps a reference to this value, so it must outlive the bar; both are locals of this
    // test.
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    // Added to the main component so the bar paints with the app's look and feel.
    component->addAndMakeVisible (bar);
    bar.setBounds (0, 0, 400, 28);
    bar.setTextToDisplay ("Loading \"song.mp3\"  50%");
    // Snapshot taken before removal, while the bar still has its parent's colours.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    component->removeChildComponent (&bar);

    // A pixel counts only if its perceived brightness differs from both bar colours by at least
    // 0.5, so text of either filled or empty bar colour is not counted.
    int standingOut = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float brightness = image.getPixelAt (x, y).getPerceivedBrightness();
            if (std::abs (brightness - background.getPerceivedBrightness()) >= 0.5f
                && std::abs (brightness - foreground.getPerceivedBrightness()) >= 0.5f)
                ++standingOut;
        }
    // The bar has 400 by 28 = 11200 pixels; 200 such pixels shows text drawn in a contrasting
    // colour.
    EXPECT_GT (standingOut, 200) << "the text's pixels";
}

TEST_F (AppControls, StartsWithNothingToPlayLoopingAndConfigurationASelected)
{
    // With nothing loaded these four have nothing to act on.
    for (auto* button : { &ui->playButton, &ui->pauseButton, &ui->streamButton, &ui->saveButton })
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();
    for (auto* button : { &ui->openButton, &ui->settingsButton, &ui->resetButton, &ui->loopButton, &ui->fineButton })
        EXPECT_TRUE (button->isEnabled()) << button->getButtonText();

    EXPECT_TRUE (ui->loopButton.getToggleState());
    // The flag is set only through the handler, so its being true shows the initial toggle was
    // applied.
    EXPECT_TRUE (ui->player.loopEnabled.load()) << "the loop button's handler ran";
    EXPECT_FALSE (ui->freezeButton.getToggleState());
    EXPECT_FALSE (ui->naturaliseButton.getToggleState());
    EXPECT_TRUE (ui->fineButton.getToggleState()) << "the fine mode until another is chosen";
    EXPECT_TRUE (ui->aButton.getToggleState());
    EXPECT_FALSE (ui->bButton.getToggleState());
    // Index 0 is configuration A, matching the A button's toggle.
    EXPECT_EQ (ui->session.state().selected, 0);
}

TEST_F (AppControls, LoopFreezeAndPauseSetThePlayersFlags)
{
    // Each button paired with the player flag its handler writes.
    for (auto [button, flag] : { std::pair { &ui->loopButton, &ui->player.loopEnabled },
                                 std::pair { &ui->freezeButton, &ui->player.freezeEnabled },
                                 std::pair { &ui->pauseButton, &ui->player.pauseEnabled } })
    {
        // Two clicks bring each button back where it began, checking the flag in both states.
        for (int i = 0; i < 2; ++i)
        {
            click (*button);
            EXPECT_EQ (flag->load(), button->getToggleState()) << button->getButtonText();
        }
    }
}

TEST_F (AppControls, PlayWithoutASampleStaysStoppedAndSilent)
{
    // A play click with no sample must leave the transport idle.
    click (ui->playButton);
    pumpMessages();

    EXPECT_FALSE (ui->player.isActive());
    EXPECT_EQ (ui->playButton.getButtonText(), "play");
    EXPECT_FALSE (ui->playButton.getToggleState());
    // The block is exactly zero, not merely quiet.
    EXPECT_TRUE (isSilent (renderBlock()));
}

TEST_F (AppControls, PlayStartsAndStopsAndTheButtonsFollowThePlayer)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    click (ui->loopButton); // off: the stop request plays out
    // Freeze and pause are turned on so the checks below can see play clear them.
    click (ui->freezeButton);
    click (ui->pauseButton);
    // A colour set here lets the check at 440 see play reset the stream button.
    ui->streamButton.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    click (ui->settingsButton);
    // The safe pointer turns null when the window is deleted, letting the check at 445 see it
    // closed.
    juce::Component::SafePointer<juce::Component> settingsWindow (component->audioSettingsWindow());
    ASSERT_NE (settingsWindow.getComponent(), nullptr);

    click (ui->playButton);
    // The player is active at once; the button's text changes only after messages are pumped.
    EXPECT_TRUE (ui->player.isActive());
    EXPECT_FALSE (ui->freezeButton.getToggleState());
    EXPECT_FALSE (ui->pauseButton.getToggleState());
    EXPECT_FALSE (ui->player.freezeEnabled.load());
    EXPECT_FALSE (ui->player.pauseEnabled.load());
    EXPECT_EQ (ui->streamButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2f4f4f));

    pumpMessages();
    EXPECT_EQ (ui->playButton.getButtonText(), "stop");
    EXPECT_FALSE (ui->settingsButton.isEnabled());
    EXPECT_EQ (settingsWindow.getComponent(), nullptr) << "playback closes the settings window";
    EXPECT_GT (renderedLevel(), 0.1f);

    // A stop lets the engines' remaining output play out, from the next block on.
    click (ui->playButton);
    // The stop click does not stop the player at once.
    EXPECT_TRUE (ui->player.isActive());
    // One rendered block moves the transport into `stopping`.
    renderBlock();
    EXPECT_EQ (ui->player.state.load(), Player::TransportState::stopping);
    pumpMessages();
    // While the tail plays out the button still reads "stop".
    EXPECT_EQ (ui->playButton.getButtonText(), "stop");

    // Bounded at 100 blocks so a player that never stops fails the assertion below instead of
    // looping forever.
    for (int block = 0; block < 100 && ui->player.isActive(); ++block)
        renderBlock();
    ASSERT_FALSE (ui->player.isActive());
    pumpMessages();
    EXPECT_EQ (ui->playButton.getButtonText(), "play");
    EXPECT_FALSE (ui->playButton.getToggleState());
    EXPECT_TRUE (ui->settingsButton.isEnabled());
    // Once stopped the engines' tail is over and the output is exactly zero.
    EXPECT_TRUE (isSilent (renderBlock()));
}

// The pause fades out within a few milliseconds, so the first block after it ends in silence.
TEST_F (AppControls, PauseSilencesWithinABlockAndResumesWhereItStood)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    click (ui->playButton);
    ASSERT_GT (renderedLevel(), 0.1f);

    click (ui->pauseButton);
    const auto fading = renderBlock();
    // `findMinMax` over samples 256 to 511 of channel 0 is an empty range only when every one of
    // them has the same value, here silence.
    EXPECT_TRUE (fading.findMinMax (0, 256, 256).isEmpty()) << "silent before the block's end";
    // Read after the fading block, so it is the position the pause holds.
    const auto position = ui->player.playPosition.load();
    EXPECT_TRUE (isSilent (renderBlock()));
    EXPECT_TRUE (isSilent (renderBlock()));
    // Two silent blocks leave the position unchanged: the pause holds the transport rather than
    // stopping it.
    EXPECT_EQ (ui->player.playPosition.load(), position);
    // Paused, the player is still active and only its output is silent.
    EXPECT_TRUE (ui->player.isActive());

    click (ui->pauseButton);
    // One block is enough for the resumed sound to pass 0.1.
    EXPECT_GT (renderedLevel (1), 0.1f);
    EXPECT_GT (ui->player.playPosition.load(), position);
}

TEST_F (AppControls, PressedPauseButtonBlinksBetweenGoldenrodAndDarkgoldenrod)
{
    // Reads the colour used while the pause button is down, which the blink changes.
    auto pauseColour = [this] { return ui->pauseButton.findColour (juce::TextButton::buttonOnColourId); };
    ASSERT_TRUE (loadNow (wavFile ("tone.wav")));
    click (ui->pauseButton);

    // Waiting for each colour in turn (goldenrod, dark goldenrod, goldenrod) proves at least one
    // full blink each way.
    EXPECT_TRUE (pumpUntil ([&] { return pauseColour() == juce::Colour (0xffdaa520); }));
    EXPECT_TRUE (pumpUntil ([&] { return pauseColour() == juce::Colour (0xffb8860b); }));
    EXPECT_TRUE (pumpUntil ([&] { return pauseColour() == juce::Colour (0xffdaa520); }));
}
