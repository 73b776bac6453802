#pragma once
#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <optional>

// MIDI messages from the devices' threads to the message thread without a lock: short messages
// (notes, controllers, program changes) through a fixed ring; longer ones and those that find it
// full are dropped. The device manager calls the callback of one device at a time.
class MidiInbox final : public juce::MidiInputCallback
{
public:
    // [a MIDI device's thread]
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    // [message thread] The oldest message not yet taken.
    std::optional<juce::MidiMessage> take();

private:
    struct Short
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };
    static constexpr int capacity = 256;
    juce::AbstractFifo fifo { capacity };
    std::array<Short, capacity> ring;
};
