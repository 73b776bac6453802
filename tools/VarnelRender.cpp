// varnel-render: renders an audio file through Varnel's two configurations into a WAV file, with
// the same feeder and offline render as the application's "save output".

#include "OfflineRender.h"
#include "RenderOptions.h"
#include "SpeedLaw.h"
#include "WaveToVarnel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* programName = "varnel-render";
constexpr int statusFailed = 1;
constexpr int statusBadArguments = 2;

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal (int signal)
{
    stopSignal = signal;
}

// Ends the run: a one-line message and an exit status.
struct Failure
{
    int status;
    std::string message;
};

std::string quoted (const std::string& path)
{
    return "'" + path + "'";
}

Failure cannotRead (const std::string& path, const std::string& reason)
{
    return { statusFailed, "cannot read " + quoted (path) + ": " + reason };
}

Failure cannotWrite (const std::string& path, const std::string& reason)
{
    return { statusFailed, "cannot write " + quoted (path) + ": " + reason };
}

juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

// A bar on standard error, redrawn only when the whole percentage changes.
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : enabled (enabled) {}

    void show (double fraction)
    {
        const int percent = (int) (std::clamp (fraction, 0.0, 1.0) * 100.0);
        if (! enabled || percent == shownPercent)
            return;
        shownPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::fprintf (stderr, "\r%s [%s%s] %3d%%", programName, std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '-').c_str(), percent);
        std::fflush (stderr);
    }

    // Leaves the cursor on a fresh line, so that a message after the bar is not mixed into it.
    void end (bool completed)
    {
        if (completed)
            show (1.0);
        if (enabled && shownPercent >= 0)
            std::fputs ("\n", stderr);
        shownPercent = -1;
    }

private:
    bool enabled;
    int shownPercent = -1;
};

std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const std::string& path)
{
    const juce::File file = fileFromArgument (path);
    if (file.isDirectory())
        throw cannotRead (path, "is a folder");
    if (! file.exists())
        throw cannotRead (path, "no such file");
    if (! file.hasReadAccess())
        throw cannotRead (path, "permission denied");

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw cannotRead (path, "not an audio file or unsupported format");
    if (reader->lengthInSamples <= 0)
        throw cannotRead (path, "contains no audio");
    if (reader->numChannels > 8)
        throw cannotRead (path, std::to_string (reader->numChannels) + " channels, at most 8 are supported");
    return reader;
}

// The file the render goes into until it has succeeded: beside OUTPUT, so that the final rename
// replaces OUTPUT in one step. Removed unless committed.
class PendingOutput
{
public:
    explicit PendingOutput (const std::string& path)
        : path (path), target (fileFromArgument (path))
    {
        // Through a link, the file it points at is replaced, not the link.
        if (target.isSymbolicLink())
            if (char* resolved = ::realpath (target.getFullPathName().toRawUTF8(), nullptr))
            {
                target = juce::File (juce::String::fromUTF8 (resolved));
                std::free (resolved);
            }
        if (target.isDirectory())
            throw cannotWrite (path, "is a folder");
        // A device or a pipe would be replaced by a plain file, not written to.
        struct stat status {};
        if (::stat (target.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode))
            throw cannotWrite (path, "not a regular file");
        const juce::File folder = target.getParentDirectory();
        if (! folder.isDirectory())
            throw cannotWrite (path, "no such folder " + quoted (folder.getFullPathName().toStdString()));

        // Hidden, and named after OUTPUT so that a leftover (after a crash) says where it came from.
        temporary = folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + ".part-"
                                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                                    target.getFileExtension(), false);
        auto file = std::make_unique<juce::FileOutputStream> (temporary);
        if (file->failedToOpen())
            throw cannotWrite (path, file->getStatus().getErrorMessage().toLowerCase().toStdString());
        stream = std::move (file);
    }

    ~PendingOutput()
    {
        stream.reset();
        if (! committed)
            temporary.deleteFile();
    }

    // Hands the stream to a writer, which then owns it; it stays usable while the writer lives.
    juce::FileOutputStream* releaseStream() { return stream.release(); }

    void commit()
    {
        if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            throw cannotWrite (path, std::strerror (errno));
        committed = true;
    }

private:
    std::string path;
    juce::File target, temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingOutput)
};

std::string seconds (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.3f s", value);
    return text;
}

void applySettings (WaveToVarnel& feeder, const render_options::Options& options, int rate)
{
    feeder.pitchA = options.pitchA;
    feeder.formantA = options.formantA;
    feeder.pitchB = options.pitchB;
    feeder.formantB = options.formantB;
    feeder.mixAmount = options.mix;
    feeder.speedValue = options.speedValue;
    feeder.loopEnabled = false;

    const juce::int64 frames = feeder.sampleStore.getNumSamples();
    if (options.startSeconds)
    {
        const auto start = (juce::int64) std::llround (*options.startSeconds * rate);
        if (start >= frames)
            throw Failure { statusBadArguments, "--start is past the end of " + quoted (options.input) + " ("
                                                    + seconds ((double) frames / rate) + ")" };
        feeder.setStartOrPosition (start);
    }
    if (options.endSeconds)
    {
        // An end past the sample's end is the sample's end; the region keeps at least one frame.
        const auto end = std::min (frames, (juce::int64) std::llround (*options.endSeconds * rate));
        feeder.setRegionEnd (std::max (end, feeder.regionStart.load() + 1));
    }
}

void render (const render_options::Options& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto reader = openInput (formats, options.input);
    const int rate = render_options::renderRate (options, reader->sampleRate);
    const int channels = (int) reader->numChannels;

    PendingOutput output (options.output);

    // The feeder reports transport changes with change messages, which need a message manager
    // (nothing here ever dispatches them).
    const juce::ScopedJuceInitialiser_GUI messageManager;
    WaveToVarnel feeder;
    if (! feeder.loadSample (*reader, rate))
        throw cannotRead (options.input, "the engines cannot take it at " + std::to_string (rate) + " Hz");
    applySettings (feeder, options, rate);

    juce::FileOutputStream* stream = output.releaseStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, options.bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        throw cannotWrite (options.output, "no WAV writer for " + std::to_string (channels) + " channels at "
                                               + std::to_string (options.bits) + " bits");
    }

    const double total = feeder.sampleStore.getNumSamples();
    const double start = (double) feeder.regionStart.load(), end = (double) feeder.regionEnd.load();
    const bool reversed = speed_law::playbackSpeed (options.speedValue).reversed;
    ProgressBar bar (! options.quiet && isatty (STDERR_FILENO));

    offline_render::Hooks hooks;
    hooks.shouldExit = [] { return stopSignal != 0; };
    // The hook reports the read position as a fraction of the whole sample; shown here is the
    // share of the region done, whichever way it is read.
    hooks.setProgress = [&] (double fraction) {
        const double position = fraction * total;
        bar.show ((reversed ? end - position : position - start) / (end - start));
    };

    const bool completed = offline_render::renderRegion (feeder, writer.get(), hooks);
    bar.end (completed);
    if (! completed)
    {
        if (stopSignal != 0)
            throw Failure { 128 + stopSignal, "interrupted; " + quoted (options.output) + " left as it was" };
        throw Failure { statusFailed, "nothing to render in " + quoted (options.input) };
    }

    // Everything on disk before the rename, and a failed write (a full disk) caught here.
    writer->flush();
    stream->flush();
    if (const juce::Result status = stream->getStatus(); status.failed())
        throw cannotWrite (options.output, status.getErrorMessage().toLowerCase().toStdString());
    writer.reset(); // completes the WAV header and closes the file
    output.commit();
}
} // namespace

int main (int argc, char* argv[])
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    const render_options::ParseResult parsed = render_options::parse (std::vector<std::string> (argv + 1, argv + argc));
    if (! parsed.ok())
    {
        std::cerr << programName << ": " << parsed.error << "\n"
                  << "Try '" << programName << " --help' for the options.\n";
        return statusBadArguments;
    }
    if (parsed.options.help)
    {
        std::cout << render_options::usage();
        return 0;
    }

    try
    {
        render (parsed.options);
    }
    catch (const Failure& failure)
    {
        std::cerr << programName << ": " << failure.message << "\n";
        if (failure.status == statusBadArguments)
            std::cerr << "Try '" << programName << " --help' for the options.\n";
        return failure.status;
    }
    return 0;
}
