#include "MainContentComponent.h"
#include "SpeedLaw.h"

// The speed trainer: each pass of the looped region plays at its repeat's speed (see Feeder),
// from the region's start on. While it runs the speed slider shows the speed it plays; taking
// the speed in hand (the slider or its keys) ends it there.

void MainContentComponent::setTrainerOn (bool on)
{
    if (! on)
    {
        if (runningTrainer)
        {
            runningTrainer.reset();
            feeder.clearPassSpeeds();
            feeder.offlinePasses = 1;
            speedSlider.setValue (parameters.speedControlValue(), juce::dontSendNotification);
        }
        trainerSettings.on = false;
        showTrainer();
        settingsChanged();
        return;
    }

    const auto made = SpeedTrainer::make (trainerSettings.startPercent, trainerSettings.stepPercent,
                                          trainerSettings.everyRepeats, trainerSettings.targetPercent);
    if (! made.trainer)
    {
        trainerPanel.setOn (false);
        trainerPanel.showProblem (made.error);
        return;
    }

    runningTrainer = made.trainer;
    trainerSettings.on = true;
    feeder.setPassSpeeds (*runningTrainer);
    // "save output" renders the whole schedule.
    feeder.offlinePasses = runningTrainer->repeatCount();
    // The repeats are the loop's passes; playing, they count again from the region's start.
    if (! loopButton.getToggleState())
        loopButton.setToggleState (true, juce::sendNotificationSync);
    if (transport.isActive())
        feeder.setStartOrPosition (feeder.regionStart.load());
    showTrainer();
    settingsChanged();
}

void MainContentComponent::trainerSettingsChanged (const TrainerPanel::Settings& settings)
{
    const auto made = SpeedTrainer::make (settings.startPercent, settings.stepPercent, settings.everyRepeats,
                                          settings.targetPercent);
    if (! made.trainer)
    {
        trainerPanel.setSettings ({ trainerSettings.startPercent, trainerSettings.stepPercent,
                                    trainerSettings.everyRepeats, trainerSettings.targetPercent });
        trainerPanel.showProblem (made.error);
        return;
    }

    trainerSettings.startPercent = settings.startPercent;
    trainerSettings.stepPercent = settings.stepPercent;
    trainerSettings.everyRepeats = settings.everyRepeats;
    trainerSettings.targetPercent = settings.targetPercent;
    if (runningTrainer)
        setTrainerOn (true);
    showTrainer();
    settingsChanged();
}

void MainContentComponent::showTrainer()
{
    trainerPanel.setOn (runningTrainer.has_value());
    if (! runningTrainer)
    {
        trainerPanel.setStatus ("off");
        return;
    }

    const int repeat = transport.isActive() ? feeder.completedPasses.load() : 0;
    const double percent = runningTrainer->speedForRepeat (repeat);
    const int total = runningTrainer->repeatCount();
    trainerPanel.setStatus (repeat < total ? "repeat " + juce::String (repeat + 1) + " of " + juce::String (total) + "  -  "
                                                 + juce::String (percent, 1) + " %"
                                           : "at the target  -  " + juce::String (percent, 1) + " %");

    // The direction stays the speed control's.
    const bool backwards = speed_law::percentFromValue (parameters.speedControlValue()) < 0.0;
    speedSlider.setValue (speed_law::valueFromPercent (backwards ? -percent : percent), juce::dontSendNotification);
}
