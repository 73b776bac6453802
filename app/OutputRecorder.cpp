#include "OutputRecorder.h"

#include <thread>

OutputRecorder::~OutputRecorder()
{
    endRecording();
}

std::unique_ptr<juce::AudioFormatWriter> OutputRecorder::openWriter (const juce::File& file, double rate, int channels)
{
    // An existing file is replaced without asking.
    if (file.existsAsFile())
        file.deleteFile();

    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream (32768));
    if (stream == nullptr || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        return nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

bool OutputRecorder::startRecording (const juce::File& file, double rate, int channels)
{
    auto writer = openWriter (file, rate, channels);
    if (writer == nullptr)
        return false;

    const juce::ScopedLock sl (recordingLock);
    recordingTarget = file;
    recordingWriter = std::move (writer);
    recorder = std::make_unique<BlockRecorder> (*recordingWriter);
    liveRecorder = recorder.get();
    return true;
}

juce::File OutputRecorder::recordingFile() const
{
    const juce::ScopedLock sl (recordingLock);
    return recordingTarget;
}

void OutputRecorder::push (const juce::AudioBuffer<float>& block, int startFrame, int frames) noexcept
{
    // Only a copy: the recorder's thread writes the file. The count tells endRecording that a
    // block may still hold the recorder it read.
    blocksPushing.fetch_add (1);
    if (auto* live = liveRecorder.load())
        live->push (block, startFrame, frames);
    blocksPushing.fetch_sub (1);
}

OutputRecorder::ClosedRecording OutputRecorder::endRecording()
{
    liveRecorder = nullptr;
    // A block that read the recorder before it was cleared is still copying (a few microseconds):
    // the audio thread is never made to wait for this one, and none that starts now can see it.
    while (blocksPushing.load() != 0)
        std::this_thread::yield();

    const juce::ScopedLock sl (recordingLock);
    ClosedRecording closed;
    if (recorder != nullptr)
        closed = { recordingTarget, (double) recorder->close() / recordingWriter->getSampleRate() };
    recorder = nullptr;
    // The recorder rewrote the header at its close: the file is complete.
    recordingWriter = nullptr;
    recordingTarget = juce::File();
    return closed;
}

OutputRecorder::SaveResult OutputRecorder::save (const Player& player, EngineMode mode, const juce::File& file)
{
    juce::TemporaryFile pending (file);
    auto writer = openWriter (pending.getFile(), player.sampleRate(), player.sample().getNumChannels());
    if (writer == nullptr)
        return SaveResult::unwritable;

    // The job renders a copy of the player: the audio callback never waits for it.
    const bool completed = saveJob.render (player, mode, writer.get());
    // Closing the writer completes the file's header.
    writer = nullptr;
    if (! completed)
        return SaveResult::cancelled;
    return pending.overwriteTargetFileWithTemporary() ? SaveResult::saved : SaveResult::unwritable;
}
