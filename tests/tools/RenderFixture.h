#pragma once
// Shared by the end-to-end tests of varnel-render: small generated files in a scratch folder, the
// binary run as a child process, its files read back.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef VARNEL_RENDER_PATH
#error "VARNEL_RENDER_PATH must name the varnel-render binary"
#endif

namespace render_test
{
using Args = std::vector<std::string>;
inline constexpr int hopAllowance = 2048; // frames: the engines emit whole hops

struct Outcome
{
    int status = -1;
    std::string messages; // standard output and standard error together
};

inline std::string shellQuoted (const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return quoted + "'";
}

// Called in the child between fork and exec, so only with calls safe there (umask, prctl).
using InChild = std::function<void()>;

// Starts `line` (a program on the PATH and its arguments) with its standard output and error
// into `messages`; -1 if it cannot be started.
inline pid_t start (const Args& line, int messages, const InChild& inChild = {})
{
    std::vector<char*> argv;
    for (const auto& word : line)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2 (messages, STDOUT_FILENO);
        dup2 (messages, STDERR_FILENO);
        if (messages != STDOUT_FILENO && messages != STDERR_FILENO)
            close (messages);
        if (inChild)
            inChild();
        execvp (argv[0], argv.data());
        _exit (127);
    }
    return child;
}

// Every run is bounded: a hang ends with timeout's status 124 (137 if it must kill) and fails.
inline constexpr int runLimitSeconds = 60;

inline Outcome runRender (const Args& args, const InChild& inChild = {})
{
    Args line { "timeout", "-k", "5", std::to_string (runLimitSeconds), VARNEL_RENDER_PATH };
    line.insert (line.end(), args.begin(), args.end());

    Outcome outcome;
    int messages[2];
    if (pipe2 (messages, O_CLOEXEC) != 0)
        return outcome;
    const pid_t child = start (line, messages[1], inChild);
    close (messages[1]);
    char buffer[512];
    for (ssize_t n; (n = read (messages[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            outcome.messages.append (buffer, (size_t) n);
        else if (errno != EINTR)
            break;
    close (messages[0]);
    int wait = 0;
    if (child > 0 && waitpid (child, &wait, 0) == child)
        outcome.status = WIFEXITED (wait) ? WEXITSTATUS (wait) : -1;
    return outcome;
}

using Signal = std::function<float (int channel, double seconds)>;

inline Signal sine (double hz)
{
    return [hz] (int, double t) { return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t)); };
}

// Rising linearly from f0 to f1 over `length` seconds; a different phase on every channel.
inline Signal chirp (double f0, double f1, double length)
{
    return [=] (int channel, double t) {
        const double phase = 2.0 * juce::MathConstants<double>::pi * (f0 * t + 0.5 * (f1 - f0) / length * t * t);
        return (float) (0.5 * std::sin (phase + channel));
    };
}

struct Audio
{
    double rate = 0;
    int channels = 0;
    int bits = 0;
    bool floating = false;
    juce::StringPairArray metadata;
    juce::AudioBuffer<float> samples;

    int frames() const { return samples.getNumSamples(); }
};

inline std::optional<Audio> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return std::nullopt;
    Audio audio;
    audio.rate = reader->sampleRate;
    audio.channels = (int) reader->numChannels;
    audio.bits = (int) reader->bitsPerSample;
    audio.floating = reader->usesFloatingPointData;
    audio.metadata = reader->metadataValues;
    audio.samples.setSize (audio.channels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, audio.frames(), 0, true, true);
    return audio;
}

// Frequency from the zero crossings between `from` and `to` seconds, interpolated between frames.
inline double frequencyAt (const Audio& audio, double from, double to, int channel = 0)
{
    const float* x = audio.samples.getReadPointer (channel);
    const int begin = std::max (1, (int) (from * audio.rate));
    const int end = std::min (audio.frames(), (int) (to * audio.rate));
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = begin; i < end; ++i)
    {
        if ((x[i - 1] < 0.0f) == (x[i] < 0.0f))
            continue;
        const double at = i - 1 + x[i - 1] / (x[i - 1] - x[i]);
        if (first < 0)
            first = at;
        last = at;
        ++crossings;
    }
    return crossings < 3 ? 0.0 : 0.5 * (crossings - 1) / ((last - first) / audio.rate);
}

// ---- byte surgery

inline size_t offsetOf (const juce::MemoryBlock& bytes, const char* name)
{
    const std::string content (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const size_t at = content.find (name);
    EXPECT_NE (at, std::string::npos) << name;
    return at;
}

inline void putLittleEndian (juce::MemoryBlock& bytes, size_t at, uint32_t value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t) i] = (char) (value >> (8 * i));
}

// An 8-bit mono WAV whose header honestly claims `frames` frames, which the file holds as a hole:
// a long file at no cost. (Zero bytes are full-scale negative in 8-bit WAV.)
inline void writeHollowWav (const juce::File& file, double rate, uint32_t frames)
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 1, 8, {}, 0));
        ASSERT_NE (writer, nullptr);
    }
    putLittleEndian (bytes, offsetOf (bytes, "data") + 4, frames);
    putLittleEndian (bytes, 4, (uint32_t) bytes.getSize() - 8 + frames);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) (bytes.getSize() + frames)), 0);
}

// Stands for an earlier render: every byte value, line ends and zeros included.
inline juce::MemoryBlock earlierOutputBytes()
{
    juce::MemoryBlock bytes (3000);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 37);
    return bytes;
}

inline juce::MemoryBlock writeEarlierOutput (const juce::File& file)
{
    const juce::MemoryBlock bytes = earlierOutputBytes();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return bytes;
}

inline bool sameBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock content;
    return file.loadFileAsData (content) && content == bytes;
}

inline std::vector<std::string> fileNames (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.push_back (file.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}

class VarnelRender : public testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the process: CTest runs tests side by side, each in a process of its own.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-render-test-" + juce::String (getpid()));
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeInput (const std::string& name, juce::AudioFormat& format, double rate, int channels, double seconds,
                           const Signal& signal)
    {
        const juce::File file = folder.getChildFile (name);
        const int frames = (int) std::lround (seconds * rate);
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, signal (ch, i / rate));

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        EXPECT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, format.getQualityOptions().size() > 0 ? 5 : 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return file;
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    juce::File writeWav (const std::string& name, double rate, int channels, double seconds, const Signal& signal)
    {
        juce::WavAudioFormat wav;
        return writeInput (name, wav, rate, channels, seconds, signal);
    }

    std::string path (const std::string& name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }

    // Renders `input` with `options` into out.wav and reads it back.
    std::optional<Audio> render (const juce::File& input, Args options)
    {
        options.insert (options.begin(), { input.getFullPathName().toStdString(), path ("out.wav") });
        const Outcome run = runRender (options);
        EXPECT_EQ (run.status, 0) << run.messages;
        // Quiet on success when standard error is not a terminal.
        EXPECT_EQ (run.messages, "");
        return readAudio (folder.getChildFile ("out.wav"));
    }

    juce::File folder;
};
} // namespace render_test
