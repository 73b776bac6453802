#include "MainContentComponent.h"
#include "AudioFormats.h"
#include "FileDialog.h"

#include <utility>

void MainContentComponent::showOpenDialog()
{
    fileChosen (file_dialog::choose ({ "Please select the file you want to LOAD...", preferences.dialogFolder ("open"),
                                       audio_formats::openDialogPattern (formatManager), false }));
}

void MainContentComponent::fileChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    openFile (chosen);
}

// A drop takes what the dialog offers: every format a reader is registered for.
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return formatManager.findFormatForFileExtension (juce::File (files[0]).getFileExtension()) != nullptr;
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        openFile (juce::File (files[0]));
}

void MainContentComponent::openFile (const juce::File& file)
{
    // Remembered even when the load fails: a rate change tries this file again.
    currentFile = file;
    announceNextLoad = true;
    loadFile (file);
    preferences.fileOpened (file);
}

void MainContentComponent::loadFile (const juce::File& file)
{
    // Playback of the previous sample stops at once; it stays loaded until the new one is ready.
    transport.stopNow();
    freezeButton.setToggleState (false, juce::dontSendNotification);
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);

    // With no device open the file keeps its own rate, as far as the engines take it; opening a
    // device loads it again at the device's rate.
    loadRate = host.deviceRate();
    loader.start (file, loadRate, selectedEngineMode());
    loadStartedAt = juce::Time::getMillisecondCounter();
}

void MainContentComponent::showLoadProgress()
{
    // Only a load the user would notice shows its progress.
    const bool show = loader.isLoading() && juce::Time::getMillisecondCounter() - loadStartedAt >= 500;
    loadProgress = loader.progress();
    if (show)
        loadProgressBar.setTextToDisplay ("Loading " + loader.fileBeingLoaded().getFileName().quoted() + "  "
                                          + juce::String (juce::roundToInt (loadProgress * 100.0)) + "%");
    loadProgressBar.setVisible (show);
    cancelLoadButton.setVisible (show);
}

void MainContentComponent::loadFinished (FileLoader::Loaded& loaded)
{
    const bool announce = std::exchange (announceNextLoad, false);
    lastLoadProblem = loaded.problem;
    if (loaded.sample == nullptr)
    {
        if (announce)
            showProblem ("Cannot open " + loaded.file.getFileName().quoted(),
                         "The file " + loaded.file.getFullPathName().quoted() + " cannot be opened: " + lastLoadProblem + ".");
        return;
    }

    player.offer (std::move (loaded.sample));
    host.takeOfferIfNothingRenders();
    // A load started before the engine mode changed brings engines in the mode it had.
    matchEnginesToSelectedMode();

    currentFileName = loaded.file.getFileName();
    for (auto* button : { &playButton, &pauseButton, &streamButton, &saveButton })
        button->setEnabled (true);

    waveform.setPeaks (std::move (loaded.peaks), currentFileName);

    // What was set for this file before, wherever it was then.
    tuningPanel.setMeasured (loaded.analysis.tuningCents, true);
    session.fileLoaded (loaded.file, loaded.fingerprint, loaded.analysis);
    showState();

    if (announce && host.deviceRate() <= 0.0)
        showProblem ("No audio device is open",
                     "The file is loaded at its own rate, so its waveform shows and \"save output\" works, but "
                     "nothing can play until an audio device is open. Choose one with the \"settings\" button.");
}

void MainContentComponent::cancelLoad()
{
    loader.cancel();
    // A rate change then reloads the sample that stayed.
    currentFile = session.state().file;
    showLoadProgress();
}
