#include "VarnelCore.h"

#include <algorithm>

namespace
{
constexpr float absoluteFloor = 0.01f;
constexpr float relativeFloor = 0.01f; // 40 dB below the loudest envelope value

// One pass of the one-pole smoother along frequency; upward passes keep the envelope above a
// floor that bounds the division into fine structure.
void smoothDown (float* env, const float* coeff, int bins)
{
    float y = 0.0f;
    for (int i = bins - 1; i >= 0; --i)
    {
        env[i] = env[i] + VarnelCore::epsilon + (y - env[i]) * coeff[i];
        y = env[i];
    }
}

void smoothUpWithFloor (float* env, const float* coeff, int bins, float floor)
{
    float y = 0.0f;
    for (int i = 0; i < bins; ++i)
    {
        env[i] = env[i] + VarnelCore::epsilon + (y - env[i]) * coeff[i];
        y = env[i];
        if (env[i] < floor)
            env[i] = floor;
    }
}

// The envelope read at position x, or the floor where x lies beyond the last usable bin.
float warpedEnvelope (const float* env, float x, int limit)
{
    const int n = (int) x;
    if (n >= limit)
        return absoluteFloor;
    return env[n] + (env[n + 1] - env[n]) * (x - (float) n);
}
} // namespace

void VarnelCore::shiftFormants() noexcept
{
    const float r = formantReciprocal;
    float* const env = fhtEnvTemp;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* const magnitude = fhtMagn[ch];
        float* const shifted = fhtMagnForm[ch];

        for (int i = 0; i < halfN; ++i)
            env[i] = magnitude[i];
        smoothDown (env, envelopeCoeff, halfN);

        // The floor follows the loudest part of the envelope: fine structure is magnitude over
        // envelope, and a bin whose envelope had decayed to a tiny absolute floor would come out
        // of the warp raised by up to the full envelope range (tens of dB on sparse spectra).
        float loudest = 0.0f;
        for (int i = 0; i < halfN; ++i)
            loudest = std::max (loudest, env[i]);
        const float floor = std::max (absoluteFloor, loudest * relativeFloor);

        smoothUpWithFloor (env, envelopeCoeff, halfN, floor);
        smoothDown (env, envelopeCoeff, halfN);
        smoothUpWithFloor (env, envelopeCoeff, halfN, floor);

        for (int i = 0; i < halfN; ++i)
            shifted[i] = magnitude[i] / env[i];
        for (int i = 0; i < halfN; ++i)
            shifted[i] *= warpedEnvelope (env, (float) i * r, halfN - 1);

        const float* const bassMagnitude = bassMagn[ch];
        float* const bassShifted = bassMagnForm[ch];
        for (int k = 0; k < bassBins; ++k)
            bassShifted[k] = bassMagnitude[k] / env[k / 2] * warpedEnvelope (env, (float) k * 0.5f * r, bassBins - 1);
    }
}
