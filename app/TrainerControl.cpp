#include "MainContentComponent.h"
#include "SpeedLaw.h"

// The speed trainer's panel: the session runs the schedule (see Session::setTrainerOn); while it
// runs the speed slider shows the speed it plays, and a hand on the speed ends it there.

void MainContentComponent::setTrainerOn (bool on)
{
    const auto problem = session.setTrainerOn (on);
    showState();
    if (problem.isNotEmpty())
        trainerPanel.showProblem (problem);
}

void MainContentComponent::trainerSettingsChanged (const TrainerPanel::Settings& typed)
{
    auto settings = session.state().trainer;
    settings.startPercent = typed.startPercent;
    settings.stepPercent = typed.stepPercent;
    settings.everyRepeats = typed.everyRepeats;
    settings.targetPercent = typed.targetPercent;
    const auto problem = session.setTrainerSettings (settings);
    // Refused settings give way to the ones kept.
    showState();
    if (problem.isNotEmpty())
        trainerPanel.showProblem (problem);
}

void MainContentComponent::showTrainer()
{
    const auto& trainer = session.runningTrainer();
    const double speedValue = session.state().sound.speedValue;
    trainerPanel.setOn (trainer.has_value());
    if (! trainer)
    {
        trainerPanel.setStatus ("off");
        speedSlider.setValue (speedValue, juce::dontSendNotification);
        return;
    }

    const int repeat = session.trainerRepeat();
    const double percent = trainer->speedForRepeat (repeat);
    const int total = trainer->repeatCount();
    trainerPanel.setStatus (repeat < total ? "repeat " + juce::String (repeat + 1) + " of " + juce::String (total) + "  -  "
                                                 + juce::String (percent, 1) + " %"
                                           : "at the target  -  " + juce::String (percent, 1) + " %");

    // The direction stays the speed control's.
    const bool backwards = speed_law::percentFromValue (speedValue) < 0.0;
    speedSlider.setValue (speed_law::valueFromPercent (backwards ? -percent : percent), juce::dontSendNotification);
}
