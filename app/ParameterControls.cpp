#include "MainContentComponent.h"

// The sliders and buttons that edit the sound: each change goes to the session, and every view
// then shows the session's state.

void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &pitchSlider)
        session.setPitch (pitchSlider.getValue());
    else if (slider == &formantSlider)
        session.setFormant (formantSlider.getValue());
    else if (slider == &speedSlider)
        session.setSpeedValue (speedSlider.getValue());
    else if (slider == &mixSlider)
        session.setMix (mixSlider.getValue());
    showState();
}

void MainContentComponent::naturaliseClicked()
{
    session.setNaturalise (naturaliseButton.getToggleState());
    showState();
}

void MainContentComponent::configSelected (juce::Button& button)
{
    // In their radio group the button turned off is told first, while the other is still
    // turning on: only the one that is on selects.
    if (! button.getToggleState())
        return;
    session.select (&button == &aButton ? 0 : 1);
    showState();
}

void MainContentComponent::resetClicked()
{
    session.reset();
    showState();
}

void MainContentComponent::showState()
{
    const auto& state = session.state();
    const auto& selected = state.selectedConfiguration();
    const auto quietly = juce::dontSendNotification;
    pitchSlider.setValue (selected.pitch, quietly);
    formantSlider.setValue (selected.formant, quietly);
    mixSlider.setValue (state.sound.mix, quietly);
    aButton.setToggleState (state.selected == 0, quietly);
    bButton.setToggleState (state.selected == 1, quietly);
    naturaliseButton.setToggleState (state.naturalise, quietly);
    loopButton.setToggleState (state.looping, quietly);
    fineButton.setToggleState (state.engineMode == EngineMode::fine, quietly);
    snapButton.setToggleState (state.snapEdges, quietly);

    tuningPanel.setFineTune (state.sound.fineTuneCents);
    // The fine tune corrects the recording's tuning; only the semitones move the key.
    tuningPanel.setKeyText (state.analysis.keyLine (selected.pitch));

    const auto& trainer = state.trainer;
    trainerPanel.setSettings ({ trainer.startPercent, trainer.stepPercent, trainer.everyRepeats, trainer.targetPercent });
    showTrainer();
    showRegion();
}
