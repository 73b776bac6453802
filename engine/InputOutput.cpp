#include "VarnelCore.h"

void VarnelCore::writeInput (const float* src, int frames, int direction) noexcept
{
    pendingInput += frames;
    const FrameTag tag { speed, pitch, 1 };

    if (direction == 0 || direction == 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            const float* frame = src + (std::size_t) (direction == 0 ? i : frames - 1 - i) * numChannels;
            for (int ch = 0; ch < numChannels; ++ch)
                inputFeed[ch][feedWrite] = frame[ch];
            tagDataFeed[feedWrite] = tag;
            feedWrite = (feedWrite + 1) & queueMask;
        }
        return;
    }

    // A turn of direction: cross-fade between the block read forwards and backwards, so the
    // turn leaves no click. Code 3 fades from forward to reversed; any other code the other way.
    const float step = 1.0f / (float) frames;
    float forwardWeight = direction == 3 ? 1.0f : 0.0f;
    const float weightStep = direction == 3 ? -step : step;
    for (int i = 0; i < frames; ++i)
    {
        const float* ahead = src + (std::size_t) i * numChannels;
        const float* behind = src + (std::size_t) (frames - 1 - i) * numChannels;
        for (int ch = 0; ch < numChannels; ++ch)
            inputFeed[ch][feedWrite] = forwardWeight * ahead[ch] + (1.0f - forwardWeight) * behind[ch];
        tagDataFeed[feedWrite] = tag;
        feedWrite = (feedWrite + 1) & queueMask;
        forwardWeight += weightStep;
    }
}

void VarnelCore::readOutput (float* dest, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            *dest++ = outputFeed[ch][outputRead];
        outputRead = (outputRead + 1) & queueMask;
    }
    outputAvailable -= frames;
}
