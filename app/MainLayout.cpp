#include "MainContentComponent.h"

void MainContentComponent::resized()
{
    auto area = getLocalBounds();
    auto bottom = area.removeFromBottom (260);
    auto practice = area.removeFromBottom (practiceStripHeight);

    // The loops kept for the file stand beside the waveform they are drawn on, its tuning and key
    // under them.
    area.reduce (4, 4);
    auto loopColumn = area.removeFromRight (loopColumnWidth - 4);
    tuningPanel.setBounds (loopColumn.removeFromBottom (TuningPanel::minimumHeight));
    loopColumn.removeFromBottom (4);
    loopList.setBounds (loopColumn);
    area.removeFromRight (4);
    waveform.setBounds (area);

    // Under the waveform: the times, the region's switches and the trainer.
    practice.reduce (4, 2);
    trainerPanel.setBounds (practice.removeFromRight (TrainerPanel::minimumWidth));
    practice.removeFromRight (8);
    auto switches = practice.removeFromRight (3 * 64).withSizeKeepingCentre (3 * 64, 28);
    for (auto* button : { &snapButton, &recentButton, &keysButton })
        button->setBounds (switches.removeFromLeft (64).reduced (3, 0));
    timeDisplay.setBounds (practice.withSizeKeepingCentre (practice.getWidth(), TimeDisplay::minimumHeight));

    bottom.removeFromBottom (8);
    bottom.removeFromTop (8);

    const int labelX = getWidth() / 2 - 170;
    for (auto [slider, label] : { std::pair<juce::Slider*, juce::Label*> { &pitchSlider, &pitchLabel },
                                  { &formantSlider, &formantLabel },
                                  { &speedSlider, &speedLabel } })
    {
        const auto row = bottom.removeFromTop (55);
        slider->setBounds (row.reduced (0, 6));
        label->setBounds (labelX, row.getY() + 14, 120, row.getHeight());
    }

    auto rest = bottom;
    rest.removeFromLeft (4);
    // The outputs' column keeps room for "save output" however narrow the window.
    auto right = rest.removeFromRight (juce::jmax (outputColumnWidth, rest.getWidth() / 3));
    const auto buttonRow = rest.removeFromBottom (48);
    buttonBox.performLayout (buttonRow);
    // The engine mode's switch stands just left of A and B, both of which it sets, level with the
    // transport buttons and as tall.
    const auto modeColumn = right.removeFromLeft (80);
    fineButton.setBounds (modeColumn.withY (buttonRow.getY()).withHeight (buttonRow.getHeight()).reduced (10, 5));
    auto abColumn = right.removeFromLeft (30).reduced (0, 4);
    mixSlider.setBounds (right.removeFromLeft (70).reduced (0, 4));
    right.removeFromRight (16);

    bButton.setBounds (abColumn.removeFromBottom (abColumn.getHeight() / 2));
    aButton.setBounds (abColumn);

    auto outputColumn = right.reduced (0, 4);
    streamButton.setBounds (outputColumn.removeFromBottom (24));
    saveButton.setBounds (outputColumn.removeFromBottom (32).reduced (0, 4));

    // A long load shows its progress across the middle of the waveform.
    auto progressRow = waveform.getBounds().withSizeKeepingCentre (juce::jmin (420, waveform.getWidth()), 28);
    cancelLoadButton.setBounds (progressRow.removeFromRight (80));
    loadProgressBar.setBounds (progressRow.withTrimmedRight (8));
}

void MainContentComponent::paint (juce::Graphics& g)
{
    const float y0 = (float) juce::jmax (0, getHeight() - 200);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c465a), 0.0f, y0,
                                             juce::Colour (0xff000010), 0.0f, y0 + 232.0f, false));
    g.fillAll();
}
