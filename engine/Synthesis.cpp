#include "SpectralBand.h"

#include <algorithm>
#include <cmath>

void VarnelCore::synthesiseBand (const Band& band, int bins, SynthesisMode mode, bool hold) noexcept
{
    const bool steadyBinsSound = mode == scaledNoShift || mode == shiftAndAdd;
    const bool useShifted = formantReciprocal != 1.0f;
    const int offset = band.pairOffset;
    const int spectrumOffset = band.spectrumOffset;
    const std::uint8_t* const locks = band.locks;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* const magnitude = useShifted ? band.shiftedMagnitudes[ch] : band.magnitudes[ch];
        const float* const advRe = band.advance[ch];
        const float* const advIm = band.advance[ch] + offset;
        float* const outRe = band.outputPhase[ch];
        float* const outIm = band.outputPhase[ch] + offset;
        float* const specRe = band.synthesis[ch];
        float* const specIm = band.synthesis[ch] + spectrumOffset;

        for (int k = 0; k < bins; ++k)
        {
            float amplitude = outputScale * magnitude[k];
            if (! hold && locks[k] == 0)
            {
                // Onset: restart the bin from the analysis phase.
                outRe[k] = advRe[k];
                outIm[k] = advIm[k];
            }
            else if (steadyBinsSound)
            {
                const float re = outRe[k] * advRe[k] - outIm[k] * advIm[k];
                const float im = outIm[k] * advRe[k] + outRe[k] * advIm[k];
                outRe[k] = re;
                outIm[k] = im;
            }
            else
                amplitude = 0.0f;

            const float weight = band.isBass ? crossover[k] : 1.0f - crossover[2 * k];
            specRe[k] = amplitude * outRe[k] * weight;
            specIm[k] = amplitude * outIm[k] * weight;
        }

        // Taper the top 64 bins below the band limit instead of filtering before the resampler.
        if (! band.isBass && bins >= 65 && bins < halfN)
        {
            for (int j = 0; j < 64; ++j)
            {
                const float taper = synthesisWindow[std::min (halfN + (j * halfN) / 64, N - 1)];
                specRe[bins - 64 + j] *= taper;
                specIm[bins - 64 + j] *= taper;
            }
        }

        for (int k = bins; k < spectrumOffset; ++k)
            specRe[k] = specIm[k] = 0.0f;

        // A phases-only synthesis adds nothing, so its time frame is never needed.
        if (mode != phasesOnly)
            band.transform->inverse (specRe);
    }
}

void VarnelCore::overlapAdd (SynthesisMode mode) noexcept
{
    if (mode == phasesOnly)
        return;

    float gain = 1.0f;
    if (mode == scaledNoShift)
    {
        const float root = std::sqrt (std::sqrt (frameSpeed));
        gain = qualityFlag != 0 ? 1.5f - 0.09f * root : 1.3f - 0.11f * root;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* const out = outBuff[ch];
        const float* const bass = bassBuff3[ch];
        const float* const main = fhtBuff2[ch];

        if (mode == scaledNoShift)
        {
            for (int i = 0; i < twoN; ++i)
                out[i] += gain * bassOutputWindow[i] * bass[i];
            for (int i = 0; i < N; ++i)
                out[i] += gain * synthesisWindow[i] * main[i];
        }
        else
        {
            for (int i = 0; i < twoN - hop; ++i)
                out[i] = bassOutputWindow[i] * bass[i] + out[i + hop];
            for (int i = twoN - hop; i < twoN; ++i)
                out[i] = bassOutputWindow[i] * bass[i];
            for (int i = 0; i < N; ++i)
                out[i] += synthesisWindow[i] * main[i];
        }
    }
}

void VarnelCore::synthesise (SynthesisMode mode, bool hold) noexcept
{
    if (formantReciprocal != 1.0f)
        shiftFormants();

    synthesiseBand (mainBand(), synthesisedMainBins(), mode, hold);
    synthesiseBand (bassBand(), bassBins, mode, hold);
    overlapAdd (mode);
}
