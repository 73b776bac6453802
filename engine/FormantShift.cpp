#include "VarnelCore.h"

#include <cmath>

namespace
{
constexpr float envelopeFloor = 0.01f;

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

// The warp moves the envelope; it must not make the band louder than the source frame. On sparse
// spectra (a pure tone, an abrupt onset) bins whose envelope lies at the floor, far below the
// loudest, take the loudest level when the warp reads there: leakage raised by up to the
// envelope's whole range, tens of dB of energy. Ordinary material seldom gains energy in the warp
// (speech's envelope comes out as without the bound), so this rarely acts there. Energies count
// with the weights the band is heard with, since the crossover silences part of each band.
void keepBandEnergy (const float* source, float* shifted, const float* weight, int bins)
{
    double before = 0.0, after = 0.0;
    for (int i = 0; i < bins; ++i)
    {
        const double w = (double) weight[i] * weight[i];
        before += w * source[i] * source[i];
        after += w * shifted[i] * shifted[i];
    }
    if (after <= before)
        return;
    const float scale = (float) std::sqrt (before / after);
    for (int i = 0; i < bins; ++i)
        shifted[i] *= scale;
}

// The envelope read at position x, or the floor where x lies beyond the last usable bin.
float warpedEnvelope (const float* env, float x, int limit)
{
    const int n = (int) x;
    if (n >= limit)
        return envelopeFloor;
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
        smoothUpWithFloor (env, envelopeCoeff, halfN, envelopeFloor);
        smoothDown (env, envelopeCoeff, halfN);
        smoothUpWithFloor (env, envelopeCoeff, halfN, envelopeFloor);

        for (int i = 0; i < halfN; ++i)
            shifted[i] = magnitude[i] / env[i];
        for (int i = 0; i < halfN; ++i)
            shifted[i] *= warpedEnvelope (env, (float) i * r, halfN - 1);

        const float* const bassMagnitude = bassMagn[ch];
        float* const bassShifted = bassMagnForm[ch];
        for (int k = 0; k < bassBins; ++k)
            bassShifted[k] = bassMagnitude[k] / env[k / 2] * warpedEnvelope (env, (float) k * 0.5f * r, bassBins - 1);

        keepBandEnergy (magnitude, shifted, mainBandWeight, halfN);
        keepBandEnergy (bassMagnitude, bassShifted, crossover, bassBins);
    }
}
