/*
 * Lets a device manager open and start an output device that has no audio thread.
 * ManualAudioDeviceType lists the single output name and builds the device from it. `open` records
 * the channels and rate, and `start` keeps one callback and prepares it. `stop` and `close` hand
 * that callback its stopped call exactly once. The callback's prepare and release calls therefore
 * pair up as they would with hardware, while the tests render the blocks themselves.
 */
#pragma once
#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

// A stereo output device that opens and starts like a real one but never calls back: the tests
// render the blocks themselves, as its audio thread would. Starting it prepares the player, and
// stopping it releases the player, as with a real device.
class ManualAudioDevice final : public juce::AudioIODevice
{
public:
    // `createDevice` matches this name exactly, and `getDeviceNames` lists it, so a manager asked
    // for "Manual output" always gets this device.
    static constexpr const char* typeName = "Manual";
    static constexpr const char* deviceName = "Manual output";

    ManualAudioDevice() : juce::AudioIODevice (deviceName, typeName) {}
    ~ManualAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "left", "right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    // Input channels and the requested buffer size are ignored. A sample rate of zero or less
    // falls back to 48000. The empty string returned means success, so opening never fails.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double sampleRate, int) override
    {
        outputs = outputChannels;
        rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        opened = true;
        return {};
    }

    void close() override
    {
        // Stopping first means a running callback hears `audioDeviceStopped` before the device
        // counts as closed; the destructor relies on this to release the player.
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A second start while one callback is held is ignored rather than replacing it, so each
        // prepare is matched by one stop.
        if (! opened || newCallback == nullptr || callback != nullptr)
            return;
        callback = newCallback;
        callback->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        // Clearing the pointer before notifying makes repeated stops (stop, then close, then the
        // destructor) notify only once.
        if (auto* stopped = std::exchange (callback, nullptr))
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    // Always 512, the only size offered, whatever `open` was asked for.
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger outputs;
    double rate = 48000.0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// The one ManualAudioDevice, offered to a device manager as a device type of its own.
class ManualAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    ManualAudioDeviceType() : juce::AudioIODeviceType (ManualAudioDevice::typeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (ManualAudioDevice::deviceName);
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Any non-null device is taken to be this one, at output index 0; input lookups never find
        // it.
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // The caller owns the returned device; any other output name gives null.
        return outputName == ManualAudioDevice::deviceName ? new ManualAudioDevice() : nullptr;
    }
};
