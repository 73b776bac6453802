#include "MainContentComponent.h"

// The sliders and buttons that edit the parameter model; they always show its values.

void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &pitchSlider)
    {
        parameters.setPitch (pitchSlider.getValue());
        // Naturalise moves the formant with the pitch.
        showSelectedConfiguration();
    }
    else if (slider == &formantSlider)
    {
        parameters.setFormant (formantSlider.getValue());
    }
    else if (slider == &speedSlider)
    {
        // A hand on the speed ends the trainer, at the speed it now asks for.
        const double value = speedSlider.getValue();
        if (runningTrainer)
        {
            setTrainerOn (false);
            speedSlider.setValue (value, juce::dontSendNotification);
        }
        parameters.setSpeed (value);
    }
    else if (slider == &mixSlider)
    {
        parameters.setMix (mixSlider.getValue());
    }
    settingsChanged();
}

void MainContentComponent::showSelectedConfiguration()
{
    const auto& values = parameters.selectedConfiguration();
    pitchSlider.setValue (values.pitch, juce::dontSendNotification);
    formantSlider.setValue (values.formant, juce::dontSendNotification);
    showKey();
}

void MainContentComponent::showKey()
{
    // The fine tune corrects the recording's tuning; only the semitones move the key.
    tuningPanel.setKeyText (analysis.keyLine (parameters.selectedConfiguration().pitch));
}

void MainContentComponent::naturaliseClicked()
{
    parameters.setNaturalise (naturaliseButton.getToggleState());
    showSelectedConfiguration();
    settingsChanged();
}

void MainContentComponent::configSelected()
{
    // A and B both come here; in their radio group A's state decides.
    parameters.select (aButton.getToggleState() ? 0 : 1);
    showSelectedConfiguration();
}

void MainContentComponent::resetClicked()
{
    setTrainerOn (false);
    parameters.reset();
    aButton.setToggleState (true, juce::dontSendNotification);
    showSelectedConfiguration();
    for (juce::Slider* slider : std::initializer_list<juce::Slider*> { &speedSlider, &mixSlider })
        slider->setValue (0.0, juce::dontSendNotification);

    // The region runs to the end of the sample, where the end shading has nothing left to cover.
    const juce::int64 length = feeder.sample().getNumSamples();
    waveform.setStartMarker (0);
    waveform.setEndMarker (length);

    // While playing this is a seek, which the next block makes.
    feeder.setStartOrPosition (0);
    feeder.setRegionEnd (length);
    // The loops stay kept; none is played any more.
    loops.deselect();
    if (! transport.isActive())
        needle = 0;
    showRegion();
    settingsChanged();
}

void MainContentComponent::setFineTune (double cents)
{
    parameters.setFineTune (cents);
    tuningPanel.setFineTune (parameters.fineTuneCents());
    settingsChanged();
}

void MainContentComponent::tuneTo440()
{
    if (analysis.tuningCents)
        setFineTune (-*analysis.tuningCents);
}
