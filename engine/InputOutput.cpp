#include "Varnel.h"
#include "VarnelCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace
{
// NaN and infinities become silence, finite overs are clamped; anything within the bound keeps
// its bits. Branch-free, so the loop over a queue run vectorises.
inline float sanitisedSample (float x) noexcept
{
    constexpr float largest = varnelLargestInputMagnitude;
    const float clamped = x > largest ? largest : (x < -largest ? -largest : x);
    return std::fabs (x) <= std::numeric_limits<float>::max() ? clamped : 0.0f;
}

void sanitise (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = sanitisedSample (samples[i]);
}
} // namespace

void VarnelCore::writeInput (const float* src, int frames, int direction) noexcept
{
    // Nothing to queue (a frozen engine needs nothing); a reversed block's last frame would lie
    // before its start.
    if (frames == 0)
        return;
    pendingInput += frames;
    const FrameTag tag { speed, pitch, 1 };

    if (direction == 0 || direction == 1)
    {
        // Channel by channel, in at most two straight runs of the queue.
        const std::ptrdiff_t stride = direction == 0 ? numChannels : -numChannels;
        const float* const first = src + (direction == 0 ? 0 : (std::size_t) (frames - 1) * numChannels);
        for (int done = 0; done < frames;)
        {
            const int run = std::min (frames - done, queueSize - feedWrite);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* in = first + done * stride + ch;
                float* const out = inputFeed[ch] + feedWrite;
                for (int i = 0; i < run; ++i)
                    out[i] = in[i * stride];
                sanitise (out, run);
            }
            std::fill_n (tagDataFeed + feedWrite, run, tag);
            feedWrite = (feedWrite + run) & queueMask;
            done += run;
        }
        return;
    }

    // A turn of direction: cross-fade between the block read forwards and backwards, so the
    // turn leaves no click. Code 3 fades from forward to reversed, code 2 the other way. The
    // blend is what gets sanitised: an infinity times a zero weight would make a NaN.
    const float step = 1.0f / (float) frames;
    float forwardWeight = direction == 3 ? 1.0f : 0.0f;
    const float weightStep = direction == 3 ? -step : step;
    for (int i = 0; i < frames; ++i)
    {
        const float* ahead = src + (std::size_t) i * numChannels;
        const float* behind = src + (std::size_t) (frames - 1 - i) * numChannels;
        for (int ch = 0; ch < numChannels; ++ch)
            inputFeed[ch][feedWrite] = sanitisedSample (forwardWeight * ahead[ch] + (1.0f - forwardWeight) * behind[ch]);
        tagDataFeed[feedWrite] = tag;
        feedWrite = (feedWrite + 1) & queueMask;
        forwardWeight += weightStep;
    }
}

void VarnelCore::readOutput (float* dest, int frames) noexcept
{
    for (int done = 0; done < frames;)
    {
        const int run = std::min (frames - done, queueSize - outputRead);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* const in = outputFeed[ch] + outputRead;
            float* const out = dest + (std::size_t) done * numChannels + ch;
            for (int i = 0; i < run; ++i)
                out[(std::size_t) i * numChannels] = in[i];
        }
        outputRead = (outputRead + run) & queueMask;
        done += run;
    }
    outputAvailable -= frames;
}
