#include "SpectralBand.h"

#include <cmath>

VarnelCore::Band VarnelCore::mainBand() noexcept
{
    return { mainTransform, fhtBuff1, halfN, fhtBuff1, halfN, halfN, fhtMagn, fhtMagnForm,
             fhtEnvTemp, fhtEnergyBank, fhtLocks, 0, fhtFreq, fhtInputPhase, fhtOutputPhase,
             fhtBuff2, false };
}

VarnelCore::Band VarnelCore::bassBand() noexcept
{
    return { bassTransform, bassBuff1, N, bassBuff2, bassBins, bassBins, bassMagn, bassMagnForm,
             bassEnvTemp, bassEnergyBank, bassLocks, 1, bassFreq, bassInputPhase, bassOutputPhase,
             bassBuff3, true };
}

void VarnelCore::analyseBand (const Band& band) noexcept
{
    const int bins = band.bins;
    float* const energy = band.energy;

    for (int k = 0; k < bins; ++k)
        energy[k] = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* const spectrum = band.frame[ch];
        band.transform->forward (spectrum);

        const float* const re = spectrum;
        const float* const im = spectrum + band.spectrumOffset;
        float* const magnitude = band.magnitudes[ch];
        float* const unitRe = band.phasors[ch];
        float* const unitIm = band.phasors[ch] + band.pairOffset;

        for (int k = 0; k < bins; ++k)
        {
            const float a = re[k], b = im[k];
            const float q = a * a + b * b;
            energy[k] += q;
            const float m = std::sqrt (q + epsilon);
            magnitude[k] = m;
            const float inverse = 1.0f / m;
            unitRe[k] = a * inverse;
            unitIm[k] = b * inverse;
        }
    }

    // A bin is steady while its energy neither vanished nor grew past the onset threshold.
    float* const previous = band.previousEnergy;
    std::uint8_t* const locks = band.locks;
    for (int k = 0; k < bins; ++k)
    {
        const float ratio = energy[k] / (previous[k] + epsilon);
        previous[k] = energy[k];
        energy[k] = ratio;

        if (ratio < 1e-8f || ratio > onsetThreshold[k >> band.thresholdShift])
            locks[k] = 0;
        else if (locks[k] < 255)
            ++locks[k];
    }
}

void VarnelCore::advancePhases (const Band& band) noexcept
{
    const int bins = band.bins, offset = band.pairOffset;
    const std::uint8_t* const locks = band.locks;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* const zRe = band.phasors[ch];
        const float* const zIm = band.phasors[ch] + offset;
        float* const advRe = band.advance[ch];
        float* const advIm = band.advance[ch] + offset;
        float* const prevRe = band.inputPhase[ch];
        float* const prevIm = band.inputPhase[ch] + offset;

        for (int k = 0; k < bins; ++k)
        {
            // An onset takes the analysis phase itself; a steady bin advances by z * conj(zp).
            const bool steady = locks[k] != 0;
            const float re = zRe[k], im = zIm[k];
            advRe[k] = steady ? re * prevRe[k] + im * prevIm[k] : re;
            advIm[k] = steady ? im * prevRe[k] - re * prevIm[k] : im;
            prevRe[k] = re;
            prevIm[k] = im;
        }
    }
}

void VarnelCore::analyseBothBands() noexcept
{
    const Band main = mainBand();
    const Band bass = bassBand();
    analyseBand (main);
    analyseBand (bass);
    advancePhases (main);
    advancePhases (bass);
}

void VarnelCore::renormalise (float* phasors, int bins, int imagOffset) noexcept
{
    float* const re = phasors;
    float* const im = phasors + imagOffset;
    for (int k = 0; k < bins; ++k)
    {
        const float scale = 1.0f / std::sqrt (re[k] * re[k] + 1e-8f + im[k] * im[k]);
        re[k] *= scale;
        im[k] *= scale;
    }
}

// Repeated complex products let phasor lengths drift; bring them back to unit length now and then.
void VarnelCore::renormalisationTick() noexcept
{
    renormCounter += hop;
    if (renormCounter <= 80000)
        return;
    renormCounter = 0;

    const int mainBins = synthesisedMainBins();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        renormalise (fhtOutputPhase[ch], mainBins, halfN);
        renormalise (fhtInputPhase[ch], mainBins, halfN);
        renormalise (bassOutputPhase[ch], bassBins, bassBins);
        renormalise (bassInputPhase[ch], bassBins, bassBins);
    }
}

int VarnelCore::synthesisedMainBins() const noexcept
{
    return currentPitch > 1.0f ? (int) ((float) halfN / currentPitch) : halfN;
}
