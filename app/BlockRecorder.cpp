#include "BlockRecorder.h"

#include <cmath>

std::atomic<int> BlockRecorder::testDelayPerChunkMs { 0 };
std::atomic<int> BlockRecorder::testCapacityFrames { 0 };

namespace
{
constexpr double fifoSeconds = 10.0;
// Short enough that the FIFO never holds more than a few blocks in normal use.
constexpr int pollIntervalMs = 5;
constexpr juce::uint32 flushIntervalMs = 1000;

int fifoFrames (const juce::AudioFormatWriter& writer)
{
    const int forTests = BlockRecorder::testCapacityFrames.load();
    return forTests > 0 ? forTests : (int) std::ceil (fifoSeconds * writer.getSampleRate());
}
} // namespace

BlockRecorder::BlockRecorder (juce::AudioFormatWriter& w)
    : juce::Thread ("Recording writer"), writer (w),
      // The FIFO keeps one slot free to tell full from empty.
      fifoAudio ((int) w.getNumChannels(), fifoFrames (w) + 1), fifoChannels (fifoAudio.getArrayOfWritePointers()),
      fifo (fifoAudio.getNumSamples()), chunkChannels ((size_t) fifoAudio.getNumChannels() + 1, nullptr)
{
    // Written once here, so that the audio thread never meets a page of it that the system has
    // yet to map in.
    for (int ch = 0; ch < fifoAudio.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (fifoChannels[ch], fifoAudio.getNumSamples());
    lastFlushMs = juce::Time::getMillisecondCounter();
    startThread();
}

BlockRecorder::~BlockRecorder()
{
    close();
}

void BlockRecorder::push (const juce::AudioBuffer<float>& block, int startFrame, int frames) noexcept
{
    if (fifo.getFreeSpace() < frames)
    {
        lostFrames.fetch_add (frames, std::memory_order_relaxed);
        return;
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (frames, start1, size1, start2, size2);
    for (int ch = 0; ch < fifoAudio.getNumChannels(); ++ch)
    {
        // A device with fewer channels than the file leaves the others silent.
        auto* destination = fifoChannels[ch];
        if (ch < block.getNumChannels())
        {
            const auto* source = block.getReadPointer (ch, startFrame);
            juce::FloatVectorOperations::copy (destination + start1, source, size1);
            juce::FloatVectorOperations::copy (destination + start2, source + size1, size2);
        }
        else
        {
            juce::FloatVectorOperations::clear (destination + start1, size1);
            juce::FloatVectorOperations::clear (destination + start2, size2);
        }
    }
    fifo.finishedWrite (size1 + size2);
}

juce::int64 BlockRecorder::close()
{
    if (isThreadRunning())
        stopThread (-1); // the thread writes what is left before it ends
    return lostFrames.load();
}

void BlockRecorder::run()
{
    while (! threadShouldExit())
    {
        if (fifo.getNumReady() > 0)
            writeReadyFrames();
        else if (unflushedFrames > 0 && juce::Time::getMillisecondCounter() - lastFlushMs >= flushIntervalMs)
            flushWriter(); // a paused recording still ends up in the header
        else
            wait (pollIntervalMs);
    }

    // The owner no longer pushes: what is ready now is the rest of the recording.
    while (fifo.getNumReady() > 0)
        writeReadyFrames();
    flushWriter();
}

void BlockRecorder::writeReadyFrames()
{
    if (const int delay = testDelayPerChunkMs.load(); delay > 0)
        juce::Thread::sleep (delay);

    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
    writeChunk (start1, size1);
    writeChunk (start2, size2);
    fifo.finishedRead (size1 + size2);

    unflushedFrames += size1 + size2;
    if (unflushedFrames >= (juce::int64) writer.getSampleRate()
        || juce::Time::getMillisecondCounter() - lastFlushMs >= flushIntervalMs)
        flushWriter();
}

void BlockRecorder::writeChunk (int start, int frames)
{
    if (frames == 0)
        return;

    for (size_t ch = 0; ch + 1 < chunkChannels.size(); ++ch)
        chunkChannels[ch] = fifoChannels[ch] + start;
    writer.writeFromFloatArrays (chunkChannels.data(), (int) chunkChannels.size() - 1, frames);
}

void BlockRecorder::flushWriter()
{
    // Rewrites the header for everything written so far.
    writer.flush();
    unflushedFrames = 0;
    lastFlushMs = juce::Time::getMillisecondCounter();
}
