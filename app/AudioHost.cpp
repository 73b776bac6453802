#include "AudioHost.h"
#include "OutputDevice.h"

AudioHost::AudioHost (const juce::File& deviceStateFile)
{
    const auto deviceState = juce::parseXML (deviceStateFile);
    deviceManager.initialise (0, 2, deviceState.get(), true);
    deviceManager.addAudioCallback (&sourcePlayer);
    sourcePlayer.setSource (this);
    // Every MIDI input can drive the commands (see MidiMapping).
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
    deviceManager.addMidiInputDeviceCallback ({}, &midi);
}

AudioHost::~AudioHost()
{
    deviceManager.removeMidiInputDeviceCallback ({}, &midi);
    sourcePlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&sourcePlayer);
    deviceManager.closeAudioDevice();
}

bool AudioHost::outputRunning() const
{
    return outputIsPlaying (deviceManager);
}

std::optional<OutputRecorder::ClosedRecording> AudioHost::takeLossyClose()
{
    const juce::ScopedLock sl (lossyCloseLock);
    return std::exchange (lossyClose, std::nullopt);
}

void AudioHost::takeOfferIfNothingRenders()
{
    if (! outputRunning())
    {
        const juce::ScopedLock sl (deviceManager.getAudioCallbackLock());
        samplePlayer.takeOffer();
    }
    samplePlayer.releaseRetired();
}

void AudioHost::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The callback then finds its buffers sized; a longer block is rendered in slices of them.
    const auto* device = deviceManager.getCurrentAudioDevice();
    const int outputs = device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 2;
    samplePlayer.reserveBlocks (std::max (outputs, 1), 2 * samplesPerBlockExpected);

    // The sample is kept at the device rate: the message thread loads it again when the rate
    // differs from the one it was loaded at.
    rate = sampleRate;
    started = true;
}

void AudioHost::releaseResources()
{
    transportControl.stopNow();
    rate = 0.0;

    const auto closed = output.endRecording();
    if (closed.lostSeconds > 0.0)
    {
        const juce::ScopedLock sl (lossyCloseLock);
        lossyClose = closed;
    }
}

void AudioHost::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The player takes a new sample and acts on posted requests inside its block, so it renders
    // even while stopped.
    if (! samplePlayer.renderBlock (info))
        return;

    output.push (*info.buffer, info.startSample, info.numSamples);
}
