#include "OutputRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The recorder on its own, as the audio thread and the message thread use it: blocks pushed
// while a recording is open reach the file whole, and nothing else does.
TEST (OutputRecorder, ARecordingHoldsExactlyTheBlocksPushedWhileItWasOpen)
{
    const auto folder = juce::File::createTempFile ("varnel-output-recorder");
    folder.createDirectory();
    const auto file = folder.getChildFile ("take.wav");
    OutputRecorder output;

    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, i, (ch == 0 ? 0.5f : -0.25f) * (float) i / 256.0f);

    output.push (block, 0, 256); // nothing open: dropped
    EXPECT_EQ (output.endRecording().file, juce::File());

    ASSERT_TRUE (output.startRecording (file, 48000.0, 2));
    EXPECT_EQ (output.recordingFile(), file);
    for (int i = 0; i < 10; ++i)
        output.push (block, 0, 256);
    const auto closed = output.endRecording();
    output.push (block, 0, 256); // closed: dropped
    EXPECT_EQ (closed.file, file);
    EXPECT_EQ (closed.lostSeconds, 0.0);
    EXPECT_FALSE (output.isRecording());

    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 10 * 256);
    EXPECT_EQ (reader->numChannels, 2u);
    juce::AudioBuffer<float> written (2, 256);
    reader->read (&written, 0, 256, 9 * 256, true, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (written.getSample (ch, i), block.getSample (ch, i), 2.0f / 32768.0f) << ch << ", " << i;

    EXPECT_FALSE (output.startRecording (folder.getChildFile ("missing").getChildFile ("take.wav"), 48000.0, 2));
    EXPECT_FALSE (output.isRecording());
    folder.deleteRecursively();
}

// Recordings opened and closed while another thread pushes blocks without pause, as the audio
// thread does: each close waits only for a block still copying, never for a lock, and no block
// touches a recorder that was closed (the address sanitizer would see it).
TEST (OutputRecorder, RecordingsCloseWhileBlocksArePushed)
{
    const auto folder = juce::File::createTempFile ("varnel-output-recorder");
    folder.createDirectory();
    OutputRecorder output;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();

    std::atomic<bool> done { false };
    std::atomic<int> pushed { 0 };
    std::thread audio ([&] {
        while (! done.load())
        {
            output.push (block, 0, 64);
            pushed.fetch_add (1);
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        const auto file = folder.getChildFile ("take" + juce::String (i) + ".wav");
        ASSERT_TRUE (output.startRecording (file, 48000.0, 2));
        // Some blocks reach this recording before it closes.
        for (const int from = pushed.load(); pushed.load() < from + 4;)
            std::this_thread::yield();
        const auto closed = output.endRecording();
        EXPECT_EQ (closed.file, file);
        const std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples % 64, 0) << "only whole blocks";
    }
    done = true;
    audio.join();
    folder.deleteRecursively();
}
