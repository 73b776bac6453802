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

    // The sample is kept at the device rate: a new rate needs it loaded again, which the
    // message thread starts (see takeBackgroundWork).
    deviceSampleRate = sampleRate;
    deviceRateChanged = true;
}

void MainContentComponent::releaseResources()
{
    transport.stopNow();

    reportMissingAudio (output.endRecording());
}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The feeder takes a new sample and acts on posted requests inside its block, so it renders
    // even while stopped.
    if (! feeder.renderBlock (info))
        return;

    output.push (*info.buffer, info.startSample, info.numSamples);
}

void MainContentComponent::transportChanged()
{
    // The feeder's state now counts, not when the change was flagged.
    if (! transport.isPlaying())
    {
        stopRecording();

        playButton.setButtonText ("play");
        playButton.setToggleState (false, juce::dontSendNotification);
        pauseButton.setToggleState (false, juce::dontSendNotification);
        settingsButton.setEnabled (true);
    }
    else
    {
        if (output.isRecording())
            setStreamIndicator (2);

        // The device is not reconfigured while anything plays.
        closeAuxWindows();
        playButton.setButtonText ("stop");
        settingsButton.setEnabled (false);
    }
}

void MainContentComponent::playClicked()
{
    const auto press = transport.playPressed (outputIsPlaying (deviceManager));
    if (press == Transport::Press::noOutput)
    {
        playButton.setToggleState (false, juce::dontSendNotification);
        showProblem ("No audio output", "There is no working audio output, so nothing can play. Choose an output device "
                                        "with the \"settings\" button, then press \"play\" again.");
        return;
    }

    // The transport released both.
    freezeButton.setToggleState (false, juce::dontSendNotification);
    pauseButton.setToggleState (false, juce::dontSendNotification);

    if (press == Transport::Press::started)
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
