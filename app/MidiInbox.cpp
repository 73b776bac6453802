/*
 * Passes MIDI messages of one to three raw bytes from the device callback to take() through the
 * AbstractFifo's ring of fixed slots, copying only the bytes.
 */
#include "MidiInbox.h"

#include <algorithm>

void MidiInbox::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    // Longer messages, such as SysEx, do not fit a three-byte slot.
    if (size < 1 || size > 3)
        return;
    const auto write = fifo.write (1);
    if (write.blockSize1 == 0)
        return;
    auto& slot = ring[(size_t) write.startIndex1];
    std::copy_n (message.getRawData(), size, slot.bytes);
    slot.size = size;
}

std::optional<juce::MidiMessage> MidiInbox::take()
{
    const auto read = fifo.read (1);
    if (read.blockSize1 == 0)
        return std::nullopt;
    const auto& slot = ring[(size_t) read.startIndex1];
    return juce::MidiMessage (slot.bytes, slot.size);
}
