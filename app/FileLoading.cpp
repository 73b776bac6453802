#include "MainContentComponent.h"

void MainContentComponent::showOpenDialog()
{
    openChooser = std::make_unique<juce::FileChooser> ("Please select the file you want to LOAD...",
                                                       dialogFolder ("open"), "*.wav;*.mp3", true);
    openChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) { fileChosen (chooser.getResult()); });
}

void MainContentComponent::fileChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    openFile (chosen);
}

// A drop offers every readable format; the dialog only WAV and MP3.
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
    loadFile (file);

    const auto folder = file.getParentDirectory().getFullPathName();
    preferences.setValue ("open", folder);
    if (preferences.getValue ("save").isEmpty())
        preferences.setValue ("save", folder);
}

juce::File MainContentComponent::dialogFolder (const juce::String& key) const
{
    const juce::File folder (preferences.getValue (key));
    return folder.exists() ? folder : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

bool MainContentComponent::loadFile (const juce::File& file)
{
    freezeButton.setToggleState (false, juce::sendNotificationSync);
    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    feeder.setTransportState (WaveToVarnel::stopNowRequest);
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);

    // No audio block runs while the sample and the engines are replaced.
    const juce::ScopedLock sl (deviceManager.getAudioCallbackLock());

    if (reader == nullptr || ! feeder.loadSample (*reader, deviceSampleRate.load()))
        return false;

    currentFileName = file.getFileName();
    for (auto* button : { &playButton, &pauseButton, &streamButton, &saveButton })
        button->setEnabled (true);

    waveform.setSample (feeder.sampleStore, currentFileName);
    waveform.setEndMarker (feeder.regionEnd.load());
    waveform.setStartMarker (feeder.regionStart.load());

    feeder.loopEnabled = loopButton.getToggleState();
    return true;
}
