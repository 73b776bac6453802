// varnel-render: renders an audio file through Varnel's two configurations into a WAV file, with
// the same player and offline render as the application's "save output".

#include "AudioFormats.h"
#include "OfflineRender.h"
#include "PendingOutput.h"
#include "RecordingAnalysis.h"
#include "RenderOptions.h"
#include "RhythmEstimate.h"
#include "SampleDecoding.h"
#include "SoundSettings.h"
#include "SpeedLaw.h"
#include "Player.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>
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

// Problems with the path itself; those of the content are the decoding's to find.
juce::File checkedInput (const std::string& path)
{
    const juce::File file = fileFromArgument (path);
    if (file.isDirectory())
        throw cannotRead (path, "is a folder");
    if (! file.exists())
        throw cannotRead (path, "no such file");
    if (! file.hasReadAccess())
        throw cannotRead (path, "permission denied");
    // A pipe or a device is read only once and may never end, while the decoders read the
    // input more than once and seek in it: refused at once rather than waited on.
    struct stat status {};
    if (::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode))
        throw cannotRead (path, "not a regular file (a pipe or a device); save it to a file first");
    return file;
}

Failure interrupted (const std::string& output)
{
    return { 128 + stopSignal, "interrupted; " + quoted (output) + " left as it was" };
}

std::string seconds (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.3f s", value);
    return text;
}

// The options as the application's settings, set on the player by the same rule.
void applySettings (Player& player, const render_options::Options& options, int rate, double cents)
{
    SoundSettings sound;
    sound.configurations = { SoundSettings::Configuration { options.pitchA, options.formantA },
                             SoundSettings::Configuration { options.pitchB, options.formantB } };
    // --tune-to may ask for up to a semitone either way, past the application's fine tune.
    sound.fineTuneCents = cents;
    sound.mix = options.mix;
    sound.speedPercent = options.speedPercent;
    sound.applyTo (player);
    player.loopEnabled = false;
    player.offlinePasses = options.repeats;
    if (options.trainer)
        player.setPassSpeeds (*options.trainer);

    // Compared in seconds before they become frames, so that no number of seconds overflows.
    const juce::int64 frames = player.sample().getNumSamples();
    const double length = (double) frames / rate;
    const auto frameAt = [&] (double time) { return time >= length ? frames : (juce::int64) std::llround (time * rate); };
    if (options.startSeconds)
    {
        const juce::int64 start = frameAt (*options.startSeconds);
        if (start >= frames)
            throw Failure { statusBadArguments, "--start is past the end of " + quoted (options.input) + " ("
                                                    + seconds (length) + ")" };
        player.setStartOrPosition (start);
    }
    if (options.endSeconds)
    {
        // An end past the sample's end is the sample's end; the region keeps at least one frame.
        player.setRegionEnd (std::max (frameAt (*options.endSeconds), player.regionStart.load() + 1));
    }
}

// INPUT at the rate it is rendered at; an interruption leaves interruptedOutput (if any) alone.
sample_decoding::Result decodeInput (const juce::File& input, const render_options::Options& options,
                                     const std::string& interruptedOutput)
{
    juce::AudioFormatManager formats;
    audio_formats::registerAll (formats);
    sample_decoding::Controls controls;
    controls.shouldCancel = [] { return stopSignal != 0; };
    auto decoded = sample_decoding::decodeFile (
        input, formats, [&options] (double fileRate) { return (double) render_options::renderRate (options, fileRate); }, controls);
    if (decoded.cancelled())
        throw interruptedOutput.empty() ? Failure { 128 + stopSignal, "interrupted" } : interrupted (interruptedOutput);
    if (! decoded.decoded())
        throw cannotRead (options.input, decoded.problem.toStdString());
    return decoded;
}

// minutes:seconds.milliseconds, then the seconds: "3:25.120 (205.120 s)".
std::string duration (double seconds)
{
    const auto minutes = (long long) (seconds / 60.0);
    char text[64];
    std::snprintf (text, sizeof text, "%lld:%06.3f (%.3f s)", minutes, seconds - 60.0 * (double) minutes, seconds);
    return text;
}

std::string formatted (double value, const char* format)
{
    char text[32];
    std::snprintf (text, sizeof text, format, value);
    return text;
}

// To a tenth; a value that rounds to zero is zero, never "-0.0".
std::string cents (double value, const char* format)
{
    return formatted (std::round (value * 10.0) / 10.0 + 0.0, format);
}

// Seconds to the millisecond: "[0.512, 1.024]".
std::string timeList (const std::vector<double>& times)
{
    std::string out = "[";
    for (size_t i = 0; i < times.size(); ++i)
        out += (i == 0 ? "" : ", ") + formatted (times[i], "%.3f");
    return out + "]";
}

// "120.0 BPM, 64 beats, 16 bars of 4 from 0.512 s"
std::string tempoLine (const varnel::analysis::RhythmEstimate& rhythm, int beatsPerBar)
{
    if (! rhythm.tempoBpm)
        return "cannot tell";
    std::string line = formatted (*rhythm.tempoBpm, "%.1f") + " BPM, " + std::to_string (rhythm.beats.size()) + " beats";
    if (! rhythm.downbeats.empty())
        line += ", " + std::to_string (rhythm.downbeats.size()) + (rhythm.downbeats.size() == 1 ? " bar" : " bars") + " of "
                + std::to_string (beatsPerBar) + " from " + seconds (rhythm.downbeats.front());
    return line;
}

// --analyse: the tuning, key, tempo and duration of INPUT at its own rate, for people or as JSON.
void analyse (const render_options::Options& options)
{
    const auto decoded = decodeInput (checkedInput (options.input), options, {});
    const auto analysis = RecordingAnalysis::of (*decoded.sample, decoded.rate, options.beatsPerBar);
    const auto& rhythm = *analysis.rhythm;
    const double seconds = decoded.sample->getNumSamples() / decoded.rate;
    const auto key = analysis.key ? varnel::analysis::keyName (*analysis.key) : std::string();

    if (options.json)
    {
        std::cout << "{\"tuningCents\": " << (analysis.tuningCents ? cents (*analysis.tuningCents, "%.1f") : "null")
                  << ", \"key\": " << (key.empty() ? "null" : "\"" + key + "\"")
                  << ", \"tempoBpm\": " << (rhythm.tempoBpm ? formatted (*rhythm.tempoBpm, "%.1f") : "null")
                  << ", \"beats\": " << timeList (rhythm.beats) << ", \"downbeats\": " << timeList (rhythm.downbeats)
                  << ", \"durationSeconds\": " << formatted (seconds, "%.3f") << "}\n";
        return;
    }
    std::cout << "tuning: " << (analysis.tuningCents ? cents (*analysis.tuningCents, "%+.1f") + " cents from A4 = 440 Hz" : "cannot tell")
              << "\nkey: " << (key.empty() ? "cannot tell" : key) << "\ntempo: " << tempoLine (rhythm, options.beatsPerBar)
              << "\nduration: " << duration (seconds) << "\n";
}

// The fine tune asked for: given, or measured so that INPUT plays at A4 = tuneToHz.
double fineTuneCents (const render_options::Options& options, const sample_decoding::Result& decoded)
{
    if (! options.tuneToHz)
        return options.cents.value_or (0.0);
    const auto measured = RecordingAnalysis::of (*decoded.sample, decoded.rate).tuningCents;
    if (! measured)
        throw Failure { statusFailed, "cannot tell the tuning of " + quoted (options.input) + "; give --cents instead" };
    return 1200.0 * std::log2 (*options.tuneToHz / 440.0) - *measured;
}

// Refused before a byte is written: a render that fills the disk fails only at its end, perhaps
// hours later, with the disk full meanwhile. The header and rounding are left out, so that
// only a render that surely cannot fit is refused.
void checkRoom (const Player& player, const render_options::Options& options, int channels, const juce::File& folder)
{
    const double regionFrames = (double) (player.regionEnd.load() - player.regionStart.load());
    double frames = 0.0;
    for (int pass = 0; pass < options.repeats; ++pass)
    {
        const double percent = options.trainer ? options.trainer->speedForRepeat (pass) : options.speedPercent;
        frames += regionFrames * 100.0 / std::abs (percent);
    }
    const double bytes = frames * channels * (options.bits / 8);
    const juce::int64 free = folder.getBytesFreeOnVolume();
    if (free > 0 && bytes > (double) free)
        throw cannotWrite (options.output, "the render needs " + juce::File::descriptionOfSizeInBytes ((juce::int64) bytes).toStdString()
                                               + " and its disk has " + juce::File::descriptionOfSizeInBytes (free).toStdString() + " free");
}

void render (const render_options::Options& options)
{
    const juce::File input = checkedInput (options.input);
    PendingOutput output (fileFromArgument (options.output));
    auto decoded = decodeInput (input, options, options.output);
    const double cents = fineTuneCents (options, decoded);
    const int rate = (int) decoded.rate;
    const int channels = decoded.sample->getNumChannels();

    Player player;
    if (! player.installSample (std::move (decoded.sample), rate, options.mode))
        throw cannotRead (options.input, "the engines cannot take it at " + std::to_string (rate) + " Hz");
    applySettings (player, options, rate, cents);
    checkRoom (player, options, channels, output.folder());

    FileDescriptorOutputStream* stream = output.releaseStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, options.bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        throw cannotWrite (options.output, "no WAV writer for " + std::to_string (channels) + " channels at "
                                               + std::to_string (options.bits) + " bits");
    }

    const double total = player.sample().getNumSamples();
    const double start = (double) player.regionStart.load(), end = (double) player.regionEnd.load();
    const bool reversed = speed_law::playsBackwards (options.speedPercent);
    ProgressBar bar (! options.quiet && isatty (STDERR_FILENO));

    offline_render::Hooks hooks;
    hooks.shouldExit = [] { return stopSignal != 0; };
    // The hook reports the read position as a fraction of the whole sample; shown here is the
    // share of all the repeats done, whichever way the region is read.
    hooks.setProgress = [&] (double fraction) {
        const double position = fraction * total;
        const double pass = (reversed ? end - position : position - start) / (end - start);
        bar.show ((std::min (player.completedPasses.load(), options.repeats - 1) + pass) / options.repeats);
    };

    const bool completed = offline_render::renderRegion (player, writer.get(), hooks);
    bar.end (completed);
    if (! completed)
    {
        if (stopSignal != 0)
            throw interrupted (options.output);
        throw Failure { statusFailed, "nothing to render in " + quoted (options.input) };
    }

    // Everything on disk before the commit, and a failed write (a full disk) caught here.
    writer->flush();
    stream->flush();
    if (const juce::Result status = stream->getStatus(); status.failed())
        throw cannotWrite (options.output, status.getErrorMessage().toLowerCase().toStdString());
    writer.reset(); // completes the WAV header and closes the file
    output.commit();
}
int report (const Failure& failure)
{
    std::cerr << programName << ": " << failure.message << "\n";
    if (failure.status == statusBadArguments)
        std::cerr << "Try '" << programName << " --help' for the options.\n";
    return failure.status;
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
        if (parsed.options.analyse)
            analyse (parsed.options);
        else
            render (parsed.options);
    }
    catch (const Failure& failure)
    {
        return report (failure);
    }
    catch (const PendingOutput::Unwritable& problem)
    {
        return report (cannotWrite (parsed.options.output, problem.reason));
    }
    catch (const std::bad_alloc&)
    {
        // Caught so that the stack unwinds and the render's own file is removed.
        return report ({ statusFailed, "out of memory" });
    }
    return 0;
}
