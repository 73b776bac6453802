#include "MainContentComponent.h"

// Pitch and formant exist for configuration A and B; the sliders edit the selected one. Both
// configurations always sound, so the feeder holds both and selecting one changes nothing it hears.

void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &pitchSlider)
    {
        const double pitch = pitchSlider.getValue();
        configs[(size_t) selectedConfig].pitch = pitch;
        (selectedConfig == 0 ? feeder.pitchA : feeder.pitchB) = (float) pitch;

        if (naturaliseButton.getToggleState())
            formantSlider.setValue (-pitch, juce::sendNotificationSync);
    }
    else if (slider == &formantSlider)
    {
        const double formant = formantSlider.getValue();
        configs[(size_t) selectedConfig].formant = formant;
        (selectedConfig == 0 ? feeder.formantA : feeder.formantB) = (float) formant;
    }
    else if (slider == &speedSlider)
    {
        feeder.speedValue = (float) speedSlider.getValue();
    }
    else if (slider == &mixSlider)
    {
        feeder.mixAmount = (float) mixSlider.getValue();
    }
}

void MainContentComponent::naturaliseClicked()
{
    // Switching off leaves the formant where it is.
    if (naturaliseButton.getToggleState())
        formantSlider.setValue (-pitchSlider.getValue(), juce::sendNotificationSync);
}

void MainContentComponent::configSelected()
{
    // A and B both come here; in their radio group A's state decides.
    selectedConfig = aButton.getToggleState() ? 0 : 1;
    formantSlider.setValue (configs[(size_t) selectedConfig].formant, juce::dontSendNotification);
    pitchSlider.setValue (configs[(size_t) selectedConfig].pitch, juce::dontSendNotification);
}

void MainContentComponent::resetClicked()
{
    // Synchronous: each slider acts on the configuration selected at that moment.
    for (juce::Slider* slider : std::initializer_list<juce::Slider*> { &pitchSlider, &formantSlider, &speedSlider, &mixSlider })
        slider->setValue (0.0, juce::sendNotificationSync);

    aButton.setToggleState (true, juce::dontSendNotification);
    selectedConfig = aButton.getToggleState() ? 0 : 1;
    configs = {};

    // The configuration that was not selected would otherwise keep sounding with its old values
    // while the sliders show 0.
    for (auto* field : { &feeder.pitchA, &feeder.pitchB, &feeder.formantA, &feeder.formantB })
        *field = 0.0f;

    // An end marker in column 0 draws no end shading: the region runs to the end of the sample.
    const juce::int64 length = feeder.sample().getNumSamples();
    waveform.setStartMarker (0);
    waveform.setEndMarker (length / (waveform.getWidth() + 8));

    // While playing this is a seek, which the next block makes.
    feeder.setStartOrPosition (0);
    feeder.setRegionEnd (length);
    waveform.repaint();
}
