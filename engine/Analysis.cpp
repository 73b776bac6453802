#include "Float4.h"
#include "SpectralBand.h"

#include <cmath>

VarnelCore::Band VarnelCore::mainBand() noexcept
{
    return { mainTransform, fhtBuff1, halfN, fhtBuff1, halfN, halfN, fhtMagn, fhtMagnForm,
             fhtEnvTemp, fhtEnergyBank, fhtLocks, 0, fhtFreq, fhtInputPhase, fhtOutputPhase,
             fhtBuff2, mainBandWeight, false };
}

VarnelCore::Band VarnelCore::bassBand() noexcept
{
    return { bassTransform, bassBuff1, N, bassBuff2, bassBins, bassBins, bassMagn, bassMagnForm,
             bassEnvTemp, bassEnergyBank, bassLocks, 1, bassFreq, bassInputPhase, bassOutputPhase,
             bassBuff3, crossover, true };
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

        const Float4 tiny = Float4::broadcast (epsilon), one = Float4::broadcast (1.0f);
        for (int k = 0; k < bins; k += 4)
        {
            // The main band's phasors replace its spectrum in place: each step reads before it writes.
            const Float4 a = Float4::load (re + k), b = Float4::load (im + k);
            const Float4 q = a * a + b * b;
            (Float4::load (energy + k) + q).store (energy + k);
            const Float4 m = sqrt (q + tiny);
            m.store (magnitude + k);
            const Float4 inverse = one / m;
            (a * inverse).store (unitRe + k);
            (b * inverse).store (unitIm + k);
        }
    }

    // A bin is steady while its energy neither vanished nor grew past the onset threshold.
    float* const previous = band.previousEnergy;
    const Float4 tiny = Float4::broadcast (epsilon);
    for (int k = 0; k < bins; k += 4)
    {
        const Float4 current = Float4::load (energy + k);
        (current / (Float4::load (previous + k) + tiny)).store (energy + k);
        current.store (previous + k);
    }

    std::uint8_t* const locks = band.locks;
    for (int k = 0; k < bins; ++k)
    {
        const float ratio = energy[k];
        const bool restart = ratio < 1e-8f || ratio > onsetThreshold[k >> band.thresholdShift];
        locks[k] = restart ? 0 : (std::uint8_t) (locks[k] + (locks[k] < 255 ? 1 : 0));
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

        for (int k = 0; k < bins; k += 4)
        {
            // An onset takes the analysis phase itself; a steady bin advances by z * conj(zp).
            const Float4 steady = Float4::nonZeroBytes (locks + k);
            const Float4 re = Float4::load (zRe + k), im = Float4::load (zIm + k);
            const Float4 pRe = Float4::load (prevRe + k), pIm = Float4::load (prevIm + k);
            select (steady, re * pRe + im * pIm, re).store (advRe + k);
            select (steady, im * pRe - re * pIm, im).store (advIm + k);
            re.store (prevRe + k);
            im.store (prevIm + k);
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
    forEachBin (bins, [&] (auto lanes, int k) {
        using V = decltype (lanes);
        const V r = V::load (re + k), i = V::load (im + k);
        const V scale = V::broadcast (1.0f) / sqrt (r * r + V::broadcast (1e-8f) + i * i);
        (r * scale).store (re + k);
        (i * scale).store (im + k);
    });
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
