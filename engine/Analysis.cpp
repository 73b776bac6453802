/*
 * Analyses a main and a bass band, each described by a Band that mainBand and bassBand build from
 * the core's buffers. For each band it transforms every channel, sums per-bin energy over the
 * channels, and stores magnitudes and unit phasors. It then turns the energy into a ratio against
 * the last frame and updates per-bin lock counters. Phases advance only after both bands are
 * analysed, and renormalisationTick periodically pulls stored phasors back to unit length.
 */
#include "Float4.h"
#include "SpectralBand.h"

#include <cmath>

VarnelCore::Band VarnelCore::mainBand() noexcept
{
    // fhtBuff1 is named both as the frame and as the phasor buffer, so the main band's phasors
    // overwrite its transformed spectrum.
    return { mainTransform, fhtBuff1, halfN, fhtBuff1, halfN, halfN, fhtMagn, fhtMagnForm,
             fhtEnvTemp, fhtEnergyBank, fhtLocks, onsetThreshold, fhtFreq, fhtInputPhase, fhtOutputPhase,
             fhtBuff2, mainBandWeight, false };
}

VarnelCore::Band VarnelCore::bassBand() noexcept
{
    return { bassTransform, bassBuff1, N, bassBuff2, bassBins, bassBins, bassMagn, bassMagnForm,
             bassEnvTemp, bassEnergyBank, bassLocks, bassOnsetThreshold, bassFreq, bassInputPhase, bassOutputPhase,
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

        // Adding epsilon under the root keeps a silent bin's magnitude above zero, so the
        // reciprocal stays finite and its phasor is (0, 0) rather than NaN.
        const Float4 tiny = Float4::broadcast (epsilon), one = Float4::broadcast (1.0f);
        // This loop works in groups of four, so a bin count that is not a multiple of four also
        // touches up to three floats past the last bin.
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
    // Each bin's energy becomes its ratio to the previous frame's, and the raw energy is kept for
    // the next frame: 2 then 6 gives a ratio of about 3.
    for (int k = 0; k < bins; k += 4)
    {
        const Float4 current = Float4::load (energy + k);
        (current / (Float4::load (previous + k) + tiny)).store (energy + k);
        current.store (previous + k);
    }

    // Counters restart at an onset or in silence, else count up to 255: sixteen at a time.
    std::uint8_t* const locks = band.locks;
    const float* const threshold = band.threshold;
    const __m128 silence = _mm_set1_ps (1e-8f);
    int k = 0;
    for (; k + 16 <= bins; k += 16)
    {
        __m128i restart[4];
        for (int q = 0; q < 4; ++q)
        {
            const __m128 ratio = _mm_loadu_ps (energy + k + 4 * q);
            restart[q] = _mm_castps_si128 (_mm_or_ps (_mm_cmplt_ps (ratio, silence),
                                                      _mm_cmpgt_ps (ratio, _mm_loadu_ps (threshold + k + 4 * q))));
        }
        // Each comparison lane is all ones or all zeros; the two saturating packs narrow them, in
        // bin order, to one 0xFF or 0x00 byte per bin, so andnot clears exactly the restarting
        // counters.
        const __m128i restartBytes = _mm_packs_epi16 (_mm_packs_epi32 (restart[0], restart[1]), _mm_packs_epi32 (restart[2], restart[3]));
        // The unsigned saturating add holds counters at 255 instead of wrapping them to 0.
        const __m128i counted = _mm_adds_epu8 (_mm_loadu_si128 ((const __m128i*) (locks + k)), _mm_set1_epi8 (1));
        _mm_storeu_si128 ((__m128i*) (locks + k), _mm_andnot_si128 (restartBytes, counted));
    }
    // Bins left over after the last full group of sixteen follow the same rule one at a time.
    for (; k < bins; ++k)
    {
        const float ratio = energy[k];
        const bool restart = ratio < 1e-8f || ratio > threshold[k];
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

        // A bin restarted this frame (counter 0) takes its own phasor; the stored phasor becomes
        // the previous one for the next frame.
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
    // Both bands' counters and phasors must be written before either band advances, since
    // advancePhases reads them.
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
    // Hops accumulate until they pass 80000: with a hop of 512, the 157th call renormalises,
    // because 156 × 512 = 79872 does not exceed it.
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
    // Above unity pitch, only halfN / pitch bins are kept, truncated: halfN 1024 at pitch 1.5
    // keeps 682.
    return currentPitch > 1.0f ? (int) ((float) halfN / currentPitch) : halfN;
}
