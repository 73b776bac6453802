#include "MainContentComponent.h"
#include "OutputDevice.h"

namespace
{
const juce::Colour darkslategrey { 0xff2f4f4f };
} // namespace

void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The callback then finds its buffers sized; a block longer than twice the expected size is
    // the only one that could make it allocate.
    const auto* device = deviceManager.getCurrentAudioDevice();
    const int outputs = device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 2;
    feeder.reserveBlocks (std::max (outputs, 1), 2 * samplesPerBlockExpected);

    if (sampleRate == deviceSampleRate.load())
        return;

    deviceSampleRate = sampleRate;

    // The sample is kept at the device rate: a new rate needs it decoded again.
    if (currentFile.existsAsFile())
        loadFile (currentFile);
}

void MainContentComponent::releaseResources()
{
    // A running save owns the feeder and the writer until it ends, and then closes the writer.
    if (savingInProgress.load())
        return;

    feeder.setTransportState (WaveToVarnel::stopNowRequest);

    reportMissingAudio (closeWriter());
}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (savingInProgress.load())
        return;

    // The feeder acts on posted transport requests inside its block, so it renders whenever it
    // has engines, even while stopped.
    if (! feeder.hasEngines())
    {
        info.clearActiveBufferRegion();
        return;
    }

    if (! feeder.renderBlock (info))
        return;

    waveform.setPlayPosition (feeder.playPosition.load());

    // Only a copy: the recorder's thread writes the file.
    if (auto* live = liveRecorder.load())
        live->push (*info.buffer, info.startSample, info.numSamples);
}

void MainContentComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &feeder)
        return;

    // The feeder's state when the message arrives counts, not when it was sent.
    if (! feeder.isActive() || feeder.isPaused())
    {
        // The save job may still be writing: it closes the writer once it has ended.
        if (! savingInProgress.load())
            stopRecording();
        else
            setStreamIndicator (0);

        playButton.setButtonText ("play");
        playButton.setToggleState (false, juce::dontSendNotification);
        pauseButton.setToggleState (false, juce::dontSendNotification);
        settingsButton.setEnabled (true);
    }
    else
    {
        if (recordWriter != nullptr)
            setStreamIndicator (2);

        // The device is not reconfigured while anything plays.
        closeAuxWindows();
        playButton.setButtonText ("stop");
        settingsButton.setEnabled (false);
    }
}

void MainContentComponent::playClicked()
{
    const bool wasActive = feeder.isActive();
    // Without a running output nothing would act on the start, nor ever end the playback.
    if (! wasActive && ! outputIsPlaying (deviceManager))
    {
        playButton.setToggleState (false, juce::dontSendNotification);
        showProblem ("No audio output", "There is no working audio output, so nothing can play. Choose an output device "
                                        "with the \"settings\" button, then press \"play\" again.");
        return;
    }

    feeder.setTransportState (wasActive ? WaveToVarnel::stopRequest : WaveToVarnel::startRequest);

    // Their handlers clear the feeder's flags.
    freezeButton.setToggleState (false, juce::sendNotificationSync);
    pauseButton.setToggleState (false, juce::sendNotificationSync);

    if (! wasActive)
        streamButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

void MainContentComponent::setStreamIndicator (int mode)
{
    // 0 idle, 1 waiting for playback, 2 recording.
    struct Indication
    {
        const char* text;
        juce::uint32 colour;
    };
    static constexpr Indication indications[] { { "stream output", 0xff2f4f4f },
                                                { "waiting play", 0xffb8860b },
                                                { "RECORDING", 0xffff0000 } };

    const auto& indication = indications[mode];
    streamButton.setButtonText (indication.text);
    streamButton.setColour (juce::TextButton::buttonColourId, juce::Colour (indication.colour));

    if (mode == 0)
        saveButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

MainContentComponent::ClosedRecording MainContentComponent::closeWriter()
{
    liveRecorder = nullptr;
    {
        // Waits for a block that read the recorder before it was cleared.
        const juce::ScopedLock sl (deviceManager.getAudioCallbackLock());
    }

    const juce::ScopedLock sl (writerLock);
    ClosedRecording closed;
    if (recorder != nullptr)
        closed = { recordStream->getFile(), (double) recorder->close() / recordWriter->getSampleRate() };
    recorder = nullptr;

    // Flushing first leaves a complete WAV header behind.
    if (recordWriter != nullptr)
        recordWriter->flush();

    recordWriter = nullptr;
    recordStream = nullptr;
    return closed;
}
