#pragma once
#include <juce_core/juce_core.h>

// A stream into a file already open for writing, which it does not close: a file without a name
// lives only as long as its descriptor, so its owner keeps it open after the writer is gone.
// Unbuffered; it seeks, as a WAV writer does to complete its header.
class FileDescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit FileDescriptorOutputStream (int file) : file (file) {}

    // The first failure, if any: the system's message for it.
    juce::Result getStatus() const { return status; }

    // Waits until what was written is on the disk.
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    bool failed();

    int file;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (FileDescriptorOutputStream)
};
