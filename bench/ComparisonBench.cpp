// Our engine's two modes beside Rubber Band's R2 and R3 engines and SoundTouch on the same 30 s
// of stereo 44.1 kHz material in the same six modes, each single-threaded and fed in 512-frame
// blocks as a real-time player would. Every iteration takes the whole material once (so half
// speed yields 60 s of output and double speed 15 s), carrying on from the previous iteration.
// rt_factor is seconds of output per CPU second. After the run a table sets them side by side,
// with each Varnel mode's speed relative to the Rubber Band engine it is weighed against (classic
// against R2, fine against R3). SoundTouch has no formant control, so it sits out the mode that
// keeps formants.

#include "BenchSignal.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace varnelbench;

enum Library
{
    varnelLibrary,
    varnelFineLibrary,
    rubberBandLibrary,
    rubberBandR3Library,
    soundTouchLibrary,
    numLibraries
};

constexpr std::array<const char*, numLibraries> libraryNames { { "Varnel", "VarnelFine", "RubberBand", "RubberBandR3",
                                                                 "SoundTouch" } };

// Output blocks that cover one pass over the material at the mode's speed.
int blocksPerPass (const Mode& mode)
{
    return static_cast<int> (std::lround (sourceFrames * 100.0 / mode.speedPercent / blockFrames));
}

void setRealTimeFactor (benchmark::State& state, long long framesProduced)
{
    // As a rate the counter is divided by CPU time: seconds of output per CPU second.
    state.counters["rt_factor"] = benchmark::Counter (static_cast<double> (framesProduced) / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

void runVarnel (benchmark::State& state, const Mode& mode, int engineMode)
{
    const std::vector<float>& source = testSignal();
    const char* error = nullptr;
    Varnel* engine = createModeEngine (mode, &error, engineMode);
    if (engine == nullptr)
    {
        state.SkipWithError (error);
        return;
    }

    const int blocks = blocksPerPass (mode);
    std::vector<float> output;
    int position = 0;
    long long framesProduced = 0;
    for (auto _ : state)
    {
        renderVarnelBlocks (*engine, source, position, output, blocks);
        framesProduced += static_cast<long long> (blocks) * blockFrames;
    }
    setRealTimeFactor (state, framesProduced);
    destroyVarnel (&engine);
}

void runRubberBand (benchmark::State& state, const Mode& mode, bool finer)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    // R2 asks for at most one window (2048 frames here) per call; a larger request would just
    // be met in several calls, so this only bounds the buffers.
    constexpr int maxProcessFrames = 4096;

    const std::vector<float>& source = testSignal();
    Stretcher::Options options = Stretcher::OptionProcessRealTime | Stretcher::OptionThreadingNever
                                 | (finer ? Stretcher::OptionEngineFiner : Stretcher::OptionEngineFaster);
    if (keepsFormants (mode))
        options |= Stretcher::OptionFormantPreserved;
    Stretcher stretcher (sampleRate, numChannels, options, 100.0 / mode.speedPercent,
                         std::pow (2.0, mode.pitchSemitones / 12.0));
    stretcher.setMaxProcessSize (maxProcessFrames);

    std::vector<std::vector<float>> input (numChannels, std::vector<float> (maxProcessFrames));
    std::vector<std::vector<float>> output (numChannels, std::vector<float> (blockFrames));
    std::array<float*, numChannels> inputChannels {};
    std::array<float*, numChannels> outputChannels {};
    for (int c = 0; c < numChannels; ++c)
    {
        inputChannels[static_cast<std::size_t> (c)] = input[static_cast<std::size_t> (c)].data();
        outputChannels[static_cast<std::size_t> (c)] = output[static_cast<std::size_t> (c)].data();
    }

    const int blocks = blocksPerPass (mode);
    int position = 0;
    long long framesProduced = 0;
    for (auto _ : state)
    {
        for (int block = 0; block < blocks; ++block)
        {
            while (stretcher.available() < blockFrames)
            {
                // R3 may ask for nothing while it still has less than a block to give: a block
                // then goes in anyway.
                const int asked = static_cast<int> (stretcher.getSamplesRequired());
                const int needed = std::min (asked > 0 ? asked : blockFrames, maxProcessFrames);
                // It takes separate channels; splitting the looping interleaved source is part of
                // what a player pays for it.
                for (int i = 0; i < needed; ++i)
                {
                    const float* frame = source.data() + static_cast<std::size_t> (position) * numChannels;
                    for (std::size_t c = 0; c < numChannels; ++c)
                        input[c][static_cast<std::size_t> (i)] = frame[c];
                    position = position + 1 == sourceFrames ? 0 : position + 1;
                }
                stretcher.process (inputChannels.data(), static_cast<std::size_t> (needed), false);
            }
            stretcher.retrieve (outputChannels.data(), blockFrames);
            benchmark::DoNotOptimize (output[0].data());
            benchmark::ClobberMemory();
        }
        framesProduced += static_cast<long long> (blocks) * blockFrames;
    }
    setRealTimeFactor (state, framesProduced);
}

void runSoundTouch (benchmark::State& state, const Mode& mode)
{
    const std::vector<float>& source = testSignal();
    soundtouch::SoundTouch stretcher;
    stretcher.setSampleRate (sampleRate);
    stretcher.setChannels (numChannels);
    stretcher.setTempo (mode.speedPercent / 100.0);
    stretcher.setPitchSemiTones (static_cast<double> (mode.pitchSemitones));

    std::vector<float> output (static_cast<std::size_t> (blockFrames) * numChannels);
    long long framesProduced = 0;
    for (auto _ : state)
    {
        // Input-driven: it takes interleaved blocks and hands out whatever it has ready.
        for (int position = 0; position < sourceFrames; position += blockFrames)
        {
            const int frames = std::min (blockFrames, sourceFrames - position);
            stretcher.putSamples (source.data() + static_cast<std::size_t> (position) * numChannels,
                                  static_cast<unsigned int> (frames));
            unsigned int received = 0;
            while ((received = stretcher.receiveSamples (output.data(), blockFrames)) > 0)
            {
                framesProduced += received;
                benchmark::DoNotOptimize (output.data());
                benchmark::ClobberMemory();
            }
        }
    }
    setRealTimeFactor (state, framesProduced);
}

void runLibrary (benchmark::State& state, Library library, const Mode& mode)
{
    state.SetLabel (mode.name);
    switch (library)
    {
        case varnelLibrary: runVarnel (state, mode, varnelClassicMode); break;
        case varnelFineLibrary: runVarnel (state, mode, varnelFineMode); break;
        case rubberBandLibrary: runRubberBand (state, mode, false); break;
        case rubberBandR3Library: runRubberBand (state, mode, true); break;
        case soundTouchLibrary: runSoundTouch (state, mode); break;
        case numLibraries: break;
    }
}

bool supports (Library library, const Mode& mode)
{
    if (mode.formantSemitones == 0.0f || library == varnelLibrary || library == varnelFineLibrary)
        return true;
    return (library == rubberBandLibrary || library == rubberBandR3Library) && keepsFormants (mode);
}

std::string benchmarkName (Library library, const Mode& mode)
{
    return std::string (libraryNames[static_cast<std::size_t> (library)]) + "/" + mode.name;
}

// Real-time factors gathered from the reports; a mean over repetitions replaces single runs.
struct Measurement
{
    double sum = 0.0;
    int count = 0;
    double mean = -1.0;

    double value() const { return mean >= 0.0 ? mean : count > 0 ? sum / count : -1.0; }
};

using MeasurementTable = std::array<std::array<Measurement, modes.size()>, numLibraries>;

// Passes everything on to the usual display reporter and keeps each rt_factor.
class CollectingReporter final : public benchmark::BenchmarkReporter
{
public:
    CollectingReporter (benchmark::BenchmarkReporter& displayIn, MeasurementTable& tableIn)
        : display (displayIn), table (tableIn) {}

    bool ReportContext (const Context& context) override { return display.ReportContext (context); }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        display.ReportRuns (runs);
        for (const Run& run : runs)
        {
            const auto counter = run.counters.find ("rt_factor");
            if (run.error_occurred || counter == run.counters.end())
                continue;
            Measurement* measurement = find (run.run_name.function_name);
            if (measurement == nullptr)
                continue;
            if (run.run_type == Run::RT_Iteration)
            {
                measurement->sum += counter->second.value;
                ++measurement->count;
            }
            else if (run.aggregate_name == "mean")
                measurement->mean = counter->second.value;
        }
    }

    void Finalize() override { display.Finalize(); }

private:
    Measurement* find (const std::string& name)
    {
        for (int l = 0; l < numLibraries; ++l)
            for (std::size_t m = 0; m < modes.size(); ++m)
                if (name == benchmarkName (static_cast<Library> (l), modes[m]))
                    return &table[static_cast<std::size_t> (l)][m];
        return nullptr;
    }

    benchmark::BenchmarkReporter& display;
    MeasurementTable& table;
};

void printTable (std::ostream& out, const MeasurementTable& table)
{
    auto cell = [] (double value) {
        char text[32];
        if (value > 0.0)
            std::snprintf (text, sizeof (text), "%.1f", value);
        else
            std::snprintf (text, sizeof (text), "-");
        return std::string (text);
    };
    auto ratio = [] (double a, double b) {
        char text[32] = "-";
        if (a > 0.0 && b > 0.0)
            std::snprintf (text, sizeof (text), "%.2f", a / b);
        return std::string (text);
    };

    out << "\nReal-time factor (seconds of output per CPU second)\n";
    char line[256];
    std::snprintf (line, sizeof (line), "%-21s | %9s | %9s | %9s | %9s | %10s | %12s | %12s | %12s\n", "mode", "classic",
                   "fine", "R2", "R3", "SoundTouch", "classic/R2", "fine/R3", "fine/R2");
    out << line;
    for (std::size_t m = 0; m < modes.size(); ++m)
    {
        const double classic = table[varnelLibrary][m].value();
        const double fine = table[varnelFineLibrary][m].value();
        const double r2 = table[rubberBandLibrary][m].value();
        const double r3 = table[rubberBandR3Library][m].value();
        std::snprintf (line, sizeof (line), "%-21s | %9s | %9s | %9s | %9s | %10s | %12s | %12s | %12s\n", modes[m].name,
                       cell (classic).c_str(), cell (fine).c_str(), cell (r2).c_str(), cell (r3).c_str(),
                       cell (table[soundTouchLibrary][m].value()).c_str(), ratio (classic, r2).c_str(),
                       ratio (fine, r3).c_str(), ratio (fine, r2).c_str());
        out << line;
    }
    out.flush();
}
} // namespace

int main (int argc, char** argv)
{
    for (int l = 0; l < numLibraries; ++l)
        for (const Mode& mode : modes)
        {
            const auto library = static_cast<Library> (l);
            if (!supports (library, mode))
                continue;
            const Mode* modePointer = &mode;
            benchmark::RegisterBenchmark (benchmarkName (library, mode).c_str(),
                                          [library, modePointer] (benchmark::State& state) { runLibrary (state, library, *modePointer); })
                ->Unit (benchmark::kMillisecond);
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    MeasurementTable table {};
    CollectingReporter reporter (*display, table);
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printTable (display->GetOutputStream(), table);
    benchmark::Shutdown();
    return 0;
}
