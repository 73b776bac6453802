#include "PreparedSample.h"

#include "Varnel.h"

#include <algorithm>

namespace
{
bool enginesCanServe (int rate, int channels)
{
    return rate >= varnelLowestSampleRate && rate <= varnelHighestSampleRate && channels >= 1
        && channels <= varnelMaxChannels;
}

// The most input frames an engine can ask for at once: two frames after a reset, and at the
// fastest speed over the lowest pitch (400 % at -24 semitones, a ratio of 16) the credit of two
// hops' worth of tags each worth 16 hops, plus the carried credit.
int largestInputRequest (int rate)
{
    const int frameSize = rate <= 48000 ? 1024 : rate <= 87999 ? 2048 : 4096;
    const int hop = frameSize / 4;
    return std::max (2 * frameSize, (2 * 16 + 2) * hop);
}
} // namespace

std::unique_ptr<PreparedSample> PreparedSample::prepare (Audio audio, double rate, EngineMode mode, Frontier frontier)
{
    if (audio == nullptr)
        return nullptr;
    const int channels = audio->getNumChannels();
    const int engineRate = (int) rate;
    if (! enginesCanServe (engineRate, channels))
        return nullptr;

    Varnel* a = nullptr;
    Varnel* b = nullptr;
    const auto create = [&] (Varnel** engine) { return createVarnelInMode (engine, engineRate, channels, 1, (int) mode) == varnelOk; };
    if (! create (&a) || ! create (&b))
    {
        destroyVarnel (&a);
        destroyVarnel (&b);
        return nullptr;
    }
    // The chunk also carries the offline renderer's blocks out of the engines.
    const int capacity = std::max (largestInputRequest (engineRate), offlineBlockFrames) * channels;
    return std::unique_ptr<PreparedSample> (new PreparedSample (std::move (audio), std::move (frontier), rate, mode, a, b, capacity));
}

PreparedSample::PreparedSample (Audio a, Frontier f, double r, EngineMode m, Varnel* engineForA, Varnel* engineForB, int capacity)
    : audio (std::move (a)), frontier (std::move (f)), rate (r), mode (m), engineA (engineForA), engineB (engineForB), chunk ((size_t) capacity),
      chunkCapacity (capacity)
{
    // Written here rather than allocated zeroed (which may leave pages unmapped), so that the
    // audio thread never meets a page of it that the system has yet to map in.
    chunk.clear ((size_t) capacity);
}

PreparedSample::~PreparedSample()
{
    for (Varnel* engine : { engineA, engineB })
        destroyVarnel (&engine);
}
