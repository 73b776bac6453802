#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

// Records the blocks the audio thread hands over into a WAV writer, on a thread of its own: the
// audio thread only copies each block into a FIFO, so a slow disk never holds the device up.
// The file on disk stays a complete WAV file: the writer's header is rewritten at least once a
// second and at the close. A block that finds the FIFO full is dropped and counted.
//
// Threads: push() is for one producer (the audio thread); the constructor and close() for the
// owner, which stops calling push() before close().
class BlockRecorder final : private juce::Thread
{
public:
    // Allocates a FIFO of ten seconds at the writer's rate and channel count, and starts the
    // writer thread. The writer is not owned and must outlive close().
    explicit BlockRecorder (juce::AudioFormatWriter& writer);
    ~BlockRecorder() override;

    // Audio thread: copies `frames` frames from `startFrame` into the FIFO, or counts them as lost
    // when they do not fit. Allocates nothing, takes no lock, makes no system call.
    void push (const juce::AudioBuffer<float>& block, int startFrame, int frames) noexcept;

    // Writes everything the FIFO holds, stops the thread and rewrites the header; returns the
    // frames that were lost. Later calls do nothing but return the same count.
    juce::int64 close();

    // Test hooks: a pause before each chunk the writer takes, as a stalled disk would cause, and
    // a FIFO size in frames instead of ten seconds (0: the normal size).
    static std::atomic<int> testDelayPerChunkMs;
    static std::atomic<int> testCapacityFrames;

private:
    void run() override;
    void writeReadyFrames();
    void writeChunk (int start, int frames);
    void flushWriter();

    juce::AudioFormatWriter& writer;
    juce::AudioBuffer<float> fifoAudio;
    // Its channels, taken once: the buffer's accessors also update a flag that is not atomic.
    float* const* const fifoChannels;
    juce::AbstractFifo fifo;
    std::atomic<juce::int64> lostFrames { 0 };

    // ---- writer thread
    std::vector<const float*> chunkChannels; // one more than the channels: the list ends with null
    juce::int64 unflushedFrames = 0;
    juce::uint32 lastFlushMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockRecorder)
};
