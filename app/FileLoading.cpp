#include "MainContentComponent.h"
#include "SampleDecoding.h"
#include "Varnel.h"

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
    if (! loadFile (file))
        showProblem ("Cannot open " + file.getFileName().quoted(),
                     "The file " + file.getFullPathName().quoted() + " cannot be opened: " + lastLoadProblem + ".");
    else if (deviceSampleRate.load() <= 0.0)
        showProblem ("No audio device is open",
                     "The file is loaded at its own rate, so its waveform shows and \"save output\" works, but "
                     "nothing can play until an audio device is open. Choose one with the \"settings\" button.");

    const auto folder = file.getParentDirectory().getFullPathName();
    preferences.setValue ("open", folder);
    if (preferences.getValue ("save").isEmpty())
        preferences.setValue ("save", folder);
    savePreferences();
}

juce::File MainContentComponent::dialogFolder (const juce::String& key) const
{
    const juce::File folder (preferences.getValue (key));
    return folder.exists() ? folder : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

bool MainContentComponent::loadFile (const juce::File& file)
{
    freezeButton.setToggleState (false, juce::sendNotificationSync);
    feeder.setTransportState (WaveToVarnel::stopNowRequest);
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);

    // Decoded before the lock is taken: the stopped feeder keeps its sample meanwhile. With no
    // device open the file keeps its own rate, as far as the engines take it; opening a device
    // loads it again at the device's rate.
    const double deviceRate = deviceSampleRate.load();
    auto decoded = sample_decoding::decodeFile (file, formatManager, [deviceRate] (double fileRate) {
        return deviceRate > 0.0 ? deviceRate
                                : juce::jlimit ((double) varnelLowestSampleRate, (double) varnelHighestSampleRate, std::round (fileRate));
    });
    lastLoadProblem = decoded.problem;
    if (! decoded.decoded())
        return false;

    // No audio block runs while the sample and the engines are replaced.
    const juce::ScopedLock sl (deviceManager.getAudioCallbackLock());

    if (! feeder.installSample (std::move (decoded.sample), decoded.rate))
    {
        lastLoadProblem = "it cannot be played at the device's rate of " + juce::String (decoded.rate) + " Hz";
        return false;
    }
    loadedSampleRate = decoded.rate;

    currentFileName = file.getFileName();
    for (auto* button : { &playButton, &pauseButton, &streamButton, &saveButton })
        button->setEnabled (true);

    waveform.setSample (feeder.sampleStore, currentFileName);
    waveform.setEndMarker (feeder.regionEnd.load());
    waveform.setStartMarker (feeder.regionStart.load());

    feeder.loopEnabled = loopButton.getToggleState();
    return true;
}
