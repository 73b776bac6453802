#pragma once
#include <juce_audio_devices/juce_audio_devices.h>

// Whether the manager has a device open that is running with at least one output channel: with
// "none" chosen as the output, or every output channel switched off, nothing would ever call
// the player, and such a device state is not worth starting playback on or keeping.
inline bool outputIsPlaying (const juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && ! device->getActiveOutputChannels().isZero();
}
