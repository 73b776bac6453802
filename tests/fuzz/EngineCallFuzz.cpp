// Call-sequence fuzzing of the engine: the input bytes are read as a sequence of engine calls
// (creation and destruction, the 15 operations, error texts) with arbitrary arguments: odd rates
// and channel counts, negative and huge counts, unknown directions, NaN, infinite and huge
// parameters and samples. After every call it checks:
// - the result is exactly the one documented for the arguments and the engine's state, and a
//   refused call leaves framesAvailable() and framesNeeded() as they were;
// - both queues hold 0..varnelQueueFrames frames, writing what framesNeeded() asks for is always
//   accepted, and process() and flush() stop only when frozen, short of input or of output room;
// - every output sample is finite, whatever was written: the engine sanitises its input;
// - readOutput writes into exactly-sized heap buffers and writeInput reads from them, so that
//   AddressSanitizer reports any access past the frames passed.
// A crash, a sanitizer report, a failed check or a call running past the -timeout is a failure.
// Each call is bounded, but a long sequence of heavy ones (8 channels at 196 kHz) takes seconds
// under the sanitizers: an input stops issuing calls after a few seconds, so only a call that
// does not return looks like a hang.
#include "FuzzInput.h"
#include "VarnelInspector.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
constexpr int maxCallsPerInput = 64;
constexpr std::chrono::seconds timePerInput { 3 };
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

void require (bool condition, const char* what, long long detail = 0)
{
    if (condition)
        return;
    std::fprintf (stderr, "engine check failed: %s (%lld)\n", what, detail);
    std::abort();
}

int anyRate (FuzzInput& in)
{
    static constexpr int rates[] { 44100, 48000, 32000, 48001, 87999, 88000, 96000, 191999, 192000, 196000,
                                   31999, 196001, 0, -44100 };
    return in.byte() % 4 == 0 ? in.raw<int>() : in.pick (rates);
}

// Counts near the engine's own numbers, where the bounds are.
int anyCount (FuzzInput& in, Varnel& engine)
{
    switch (in.byte() % 10)
    {
        case 0: return in.raw<int>();
        case 1: return engine.framesAvailable();
        case 2: return engine.framesAvailable() + 1;
        case 3: return engine.framesNeeded();
        case 4: return engine.framesNeeded() - 1;
        case 5: return in.byte();
        case 6: return -1 - in.byte();
        case 7: return varnelQueueFrames - in.byte();
        case 8: return varnelQueueFrames + 1 + in.byte();
        default: return in.raw<std::uint16_t>();
    }
}

float anyParameter (FuzzInput& in)
{
    static constexpr float specials[] { nan, infinity, -infinity, 0.0f, -0.0f, 1e30f, -1e30f, 1e-40f,
                                        varnelLowestSpeedPercent, 6.2499995f, varnelHighestSpeedPercent, 800.00006f,
                                        25.0f, 400.0f, 24.0f, -24.0f, 24.000002f, 100.0f, 0.001f, 6e-34f };
    switch (in.byte() % 3)
    {
        case 0: return in.raw<float>();
        case 1: return in.pick (specials);
        default: return (float) in.byte() * 3.5f - 30.0f; // -30 .. 862.5
    }
}

// Samples for a write: a tone, raw fuzzer floats, or the tone with a few bad samples in it.
void fillSamples (FuzzInput& in, float* samples, long long count)
{
    static constexpr float bad[] { nan, infinity, -infinity, 1e30f, -std::numeric_limits<float>::max(), 1e-40f,
                                   varnelLargestInputMagnitude, 65.0f, -64.5f };
    const int mode = in.byte() % 3;
    for (long long i = 0; i < count; ++i)
        samples[i] = mode == 1 && ! in.exhausted() ? in.raw<float>() : 0.5f * std::sin (0.05f * (float) i);
    if (mode == 2 && count > 0)
        for (int n = in.byte() % 8; n > 0; --n)
            samples[in.raw<std::uint32_t>() % count] = in.pick (bad);
}

class EngineSession
{
public:
    bool hasTimeLeft() const { return std::chrono::steady_clock::now() < deadline; }

    ~EngineSession() { destroyVarnel (&engine); }

    void call (FuzzInput& in)
    {
        const int operation = in.byte() % 21;
        if (operation == 0)
            return create (in);
        if (operation == 1)
            return destroy (in);
        if (operation == 2)
            return errorText (in);
        if (engine == nullptr)
            return;

        const int availableBefore = engine->framesAvailable();
        const int neededBefore = engine->framesNeeded();
        int result = 0;
        switch (operation)
        {
            case 3: changeSampleRate (in); break;
            case 4: expectOk (engine->reset()); break;
            case 5: expectProcessed (engine->process()); break;
            case 6: expectProcessed (engine->flush()); break;
            case 7: expectCount (engine->framesAvailable(), true); break;
            case 8: expectCount (engine->framesNeeded(), false); break;
            case 9: result = readOutput (in); break;
            case 10: result = writeInput (in); break;
            case 11: case 12: case 13: case 14: case 15: result = setParameter (in, setters[operation - 11]); break;
            case 16: require (engine->getNumChannels() == (hasEngine ? channels : varnelNotInitialised), "channel count"); break;
            case 17: engine->setFreeze ((in.byte() & 1) != 0); break;
            case 18: processMany (in); break;
            default: playBlocks (in); break;
        }
        if (result < 0 && hasEngine)
        {
            require (engine->framesAvailable() == availableBefore, "a refused call changed framesAvailable", result);
            require (engine->framesNeeded() == neededBefore, "a refused call changed framesNeeded", result);
        }
        checkQueues();
    }

private:
    void create (FuzzInput& in)
    {
        const int rate = anyRate (in);
        const int numChannels = (int) (in.byte() % 11) - 1; // -1 .. 9
        const int highQuality = in.byte() % 3 == 0 ? in.raw<int>() : in.byte() & 1;
        if (in.byte() % 16 == 0)
        {
            require (createVarnel (nullptr, rate, numChannels, highQuality) == varnelInstanceDoesNotExist, "create without a handle");
            return;
        }
        if (engine != nullptr)
            destroy (in);

        const int result = createVarnel (&engine, rate, numChannels, highQuality);
        const bool rateOk = rate >= 32000 && rate <= 196000;
        const bool channelsOk = numChannels >= 1 && numChannels <= 8;
        const int expected = ! rateOk ? varnelIncompatibleSampleRate : ! channelsOk ? varnelIncorrectChannels : varnelOk;
        require (result == expected || (expected == varnelOk && result == varnelOutOfMemory), "create result", result);
        require (engine != nullptr || result == varnelOutOfMemory, "create leaves an instance");
        hasEngine = result == varnelOk;
        channels = hasEngine ? numChannels : 1;
        checkQueues();
    }

    void destroy (FuzzInput& in)
    {
        if (in.byte() % 16 == 0)
            require (destroyVarnel (nullptr) == varnelInstanceDoesNotExist, "destroy without a handle");
        const int expected = hasEngine ? varnelOk : varnelInstanceDoesNotExist;
        require (destroyVarnel (&engine) == expected, "destroy result");
        require (engine == nullptr, "destroy clears the handle");
        hasEngine = false;
    }

    static void errorText (FuzzInput& in)
    {
        static constexpr int codes[] { 0, -10000, -9999, -9998, -9997, -9996, -9995, -9994, -9993, -9992, -10001, 1 };
        const int code = in.byte() % 2 == 0 ? in.pick (codes) : in.raw<int>();
        const char* text = getVarnelErrorText (code);
        require (text != nullptr && std::strlen (text) < 32, "error text", code);
        require ((std::strlen (text) > 0) == (code >= -10000 && code <= -9993), "error text for documented codes only", code);
        require (getVarnelVersion() == 0x50604, "version");
    }

    void changeSampleRate (FuzzInput& in)
    {
        const int rate = anyRate (in);
        const int result = engine->changeSampleRate (rate);
        if (! hasEngine)
            require (result == varnelOk, "changeSampleRate without an engine", result);
        else if (rate < 32000 || rate > 196000)
            require (result == varnelIncompatibleSampleRate, "changeSampleRate to a bad rate", result);
        else
            require (result == varnelOk || result == varnelOutOfMemory, "changeSampleRate", result);
        hasEngine = hasEngine && result == varnelOk;
    }

    void expectOk (int result)
    {
        require (result == (hasEngine ? varnelOk : varnelNotInitialised), "result", result);
    }

    // process, flush and framesAvailable give the frames available; framesNeeded what fits.
    void expectCount (int result, bool isOutputCount)
    {
        if (! hasEngine)
            require (result == varnelNotInitialised, "count of an instance without an engine", result);
        else
        {
            require (result >= 0 && result <= varnelQueueFrames, "count within the queue", result);
            require (! isOutputCount || result == engine->framesAvailable(), "count is what is available", result);
        }
    }

    // process() and flush() stop only where they must: with room for another cycle's output and
    // not frozen, the engine then asks for more input.
    void expectProcessed (int result)
    {
        expectCount (result, true);
        if (! hasEngine)
            return;
        const VarnelCore& core = *VarnelInspector::core (engine);
        const bool room = core.outputAvailable <= varnelQueueFrames - (4 * core.hop + 4);
        require (core.frozen || ! room || engine->framesNeeded() > 0, "processing stopped while it could go on");
    }

    int readOutput (FuzzInput& in)
    {
        const int frames = anyCount (in, *engine);
        const bool null = in.byte() % 8 == 0;
        const long long samples = frames >= 0 && frames <= varnelQueueFrames ? (long long) frames * channels : 1;
        std::unique_ptr<float[]> buffer (null ? nullptr : new float[(size_t) samples]);
        const int available = engine->framesAvailable();

        const int result = engine->readOutput (buffer.get(), frames);
        int expected = frames < 0 ? varnelValueOutOfRange
                     : frames > available ? varnelTooManyFramesRequested
                     : null && frames > 0 ? varnelNullInput
                     : varnelOk;
        if (! hasEngine)
            expected = varnelNotInitialised;
        require (result == expected, "readOutput result", result);
        if (result == varnelOk)
        {
            require (engine->framesAvailable() == available - frames, "readOutput takes what it gives", frames);
            for (long long i = 0; i < (long long) frames * channels; ++i)
                require (std::isfinite (buffer[(size_t) i]), "output sample not finite", i);
        }
        return result;
    }

    int writeInput (FuzzInput& in)
    {
        const int frames = anyCount (in, *engine);
        const bool null = in.byte() % 8 == 0;
        const int direction = in.byte() % 4 == 0 ? in.raw<int>() : in.byte() % 4;
        const long long samples = frames >= 0 && frames <= varnelQueueFrames + 300 ? (long long) frames * channels : 1;
        std::unique_ptr<float[]> buffer (null ? nullptr : new float[(size_t) samples]);
        if (buffer != nullptr)
            fillSamples (in, buffer.get(), samples);
        return write (buffer.get(), frames, direction);
    }

    int write (const float* source, int frames, int direction)
    {
        const int room = hasEngine ? varnelQueueFrames - VarnelInspector::core (engine)->pendingInput : 0;
        const int result = engine->writeInput (source, frames, direction);
        int expected = source == nullptr ? varnelNullInput
                     : frames < 0 || direction < 0 || direction > 3 ? varnelValueOutOfRange
                     : frames > room ? varnelTooManyFramesRequested
                     : varnelOk;
        if (! hasEngine)
            expected = varnelNotInitialised;
        require (result == expected, "writeInput result", result);
        return result;
    }

    struct Setter
    {
        int (Varnel::*call) (float);
        float low, high;
        bool nanIsRepeat; // NaN counts as a repeat of the last value for the setters with memory
    };
    static constexpr Setter setters[] {
        { &Varnel::setPitchSemitones, -24, 24, true },
        { &Varnel::setPitchPercent, 25, 400, false },
        { &Varnel::setFormantSemitones, -24, 24, true },
        { &Varnel::setFormantPercent, 25, 400, false },
        { &Varnel::setSpeedPercent, varnelLowestSpeedPercent, varnelHighestSpeedPercent, true },
    };

    int setParameter (FuzzInput& in, const Setter& setter)
    {
        const float value = anyParameter (in);
        const int result = (engine->*setter.call) (value);
        const int expected = ! hasEngine ? varnelNotInitialised
                           : std::isnan (value) ? (setter.nanIsRepeat ? varnelOk : varnelValueOutOfRange)
                           : value >= setter.low && value <= setter.high ? varnelOk
                           : varnelValueOutOfRange;
        require (result == expected, "setter result", result);
        return result;
    }

    // Long runs without reading: a frozen engine's sustain, a slow speed's stretch.
    void processMany (FuzzInput& in)
    {
        for (int calls = 1 + in.raw<std::uint16_t>() % 3000; calls > 0 && hasTimeLeft(); --calls)
            expectProcessed (engine->process());
    }

    // The player's pattern: write what the engine needs, process, read all of it.
    void playBlocks (FuzzInput& in)
    {
        if (! hasEngine)
            return;
        for (int block = in.byte() % 16; block > 0 && hasTimeLeft(); --block)
        {
            const int need = engine->framesNeeded();
            require (need >= 0, "framesNeeded", need);
            std::unique_ptr<float[]> source (new float[(size_t) need * channels + 1]);
            fillSamples (in, source.get(), (long long) need * channels);
            require (write (source.get(), need, in.byte() % 4) == varnelOk, "writing what framesNeeded asks for", need);
            expectProcessed (engine->process());
            const int available = engine->framesAvailable();
            std::unique_ptr<float[]> output (new float[(size_t) available * channels + 1]);
            require (engine->readOutput (output.get(), available) == varnelOk, "reading what is available", available);
            for (long long i = 0; i < (long long) available * channels; ++i)
                require (std::isfinite (output[(size_t) i]), "output sample not finite", i);
        }
    }

    void checkQueues()
    {
        if (! hasEngine)
            return;
        const VarnelCore& core = *VarnelInspector::core (engine);
        require (core.pendingInput >= 0 && core.pendingInput <= varnelQueueFrames, "pending input", core.pendingInput);
        require (core.outputAvailable >= 0 && core.outputAvailable <= varnelQueueFrames, "output available", core.outputAvailable);
        require (engine->framesNeeded() <= varnelQueueFrames - core.pendingInput, "framesNeeded fits", engine->framesNeeded());
    }

    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + timePerInput;
    Varnel* engine = nullptr;
    bool hasEngine = false; // the instance holds an engine
    int channels = 1;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzInput in (data, size);
    EngineSession session;
    for (int calls = 0; calls < maxCallsPerInput && ! in.exhausted() && session.hasTimeLeft(); ++calls)
        session.call (in);
    return 0;
}
