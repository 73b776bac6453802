/*
 * Turns each band's analysed magnitudes and phase advances into a synthesis spectrum,
 * inverse-transforms it, and overlap-adds both bands' frames into the output buffer. synthesise
 * drives the sequence: formant shifting first when the formant ratio is not one, then the main
 * band, then the bass band, then overlapAdd. The mode decides whether steady bins advance and
 * sound, and whether anything reaches the output. phasesOnly updates the running phases, then
 * skips both the inverse transform and the overlap-add.
 */
#include "Float4.h"
#include "SpectralBand.h"

#include <algorithm>
#include <cmath>

void VarnelCore::synthesiseBand (const Band& band, int bins, SynthesisMode mode, bool hold) noexcept
{
    // In the two sounding modes, steady bins rotate their running phasor by the advance and
    // contribute. In onsetsOnly and phasesOnly they keep their phase and are masked silent.
    const bool steadyBinsSound = mode == scaledNoShift || mode == shiftAndAdd;
    // This is the same test synthesise uses before calling shiftFormants, so shifted magnitudes
    // are read only in cycles where that call ran.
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

        // Onsets (unless held) restart from the analysis phase; steady bins advance, or keep
        // their phase and stay silent in the modes that sound onsets only.
        forEachBin (bins, [&] (auto lanes, int k) {
            using V = decltype (lanes);
            // A bin counts as an onset where its lock counter byte is zero. hold forces every bin
            // to count as steady.
            const V onset = hold ? V::zero() : select (V::nonZeroBytes (locks + k), V::zero(), V::allOnes());
            const V aRe = V::load (advRe + k), aIm = V::load (advIm + k);
            const V pRe = V::load (outRe + k), pIm = V::load (outIm + k);
            // Steady bins take the complex product of the running phasor and the advance. Onset
            // bins take the advance itself as their new phase.
            const V re = select (onset, aRe, steadyBinsSound ? pRe * aRe - pIm * aIm : pRe);
            const V im = select (onset, aIm, steadyBinsSound ? pIm * aRe + pRe * aIm : pIm);
            re.store (outRe + k);
            im.store (outIm + k);

            const V sounding = steadyBinsSound ? V::allOnes() : onset;
            // The AND with the lane mask clears the amplitude bitwise wherever the bin does not
            // sound.
            const V amplitude = (V::broadcast (outputScale) * V::load (magnitude + k)) & sounding;
            const V weight = V::load (band.weight + k);
            (amplitude * re * weight).store (specRe + k);
            (amplitude * im * weight).store (specIm + k);
        });

        // Taper the top 64 bins below the band limit instead of filtering before the resampler.
        if (! band.isBass && bins >= 65 && bins < halfN)
        {
            // The indices walk the falling half of the synthesis window. For N = 1024, j = 0 reads
            // index 512 and j = 63 reads index 1016. The std::min keeps the index within N - 1.
            for (int j = 0; j < 64; ++j)
            {
                const float taper = synthesisWindow[std::min (halfN + (j * halfN) / 64, N - 1)];
                specRe[bins - 64 + j] *= taper;
                specIm[bins - 64 + j] *= taper;
            }
        }

        // This clears whatever a previous cycle left above the synthesised bins, so the inverse
        // transform sees only this cycle's bins.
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
        // Example gains: frameSpeed 1 gives root 1, so the gain is 1.41 with the quality flag or
        // 1.19 without. frameSpeed 16 gives root 2, so the gain is 1.32 or 1.08.
        const float root = std::sqrt (std::sqrt (frameSpeed));
        gain = qualityFlag != 0 ? 1.5f - 0.09f * root : 1.3f - 0.11f * root;
    }

    const Float4 g = Float4::broadcast (gain);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* const out = outBuff[ch];
        const float* const bass = bassBuff3[ch];
        const float* const main = fhtBuff2[ch];

        // scaledNoShift adds onto the buffer in place. The other modes shift it down by one hop
        // while adding, and the last hop receives only the new bass frame. All loops step by four,
        // which works because N, 2N and hop are multiples of four.
        if (mode == scaledNoShift)
        {
            for (int i = 0; i < twoN; i += 4)
                (Float4::load (out + i) + g * Float4::load (bassOutputWindow + i) * Float4::load (bass + i)).store (out + i);
        }
        else
        {
            for (int i = 0; i < twoN - hop; i += 4)
                (Float4::load (bassOutputWindow + i) * Float4::load (bass + i) + Float4::load (out + i + hop)).store (out + i);
            for (int i = twoN - hop; i < twoN; i += 4)
                (Float4::load (bassOutputWindow + i) * Float4::load (bass + i)).store (out + i);
        }
        const Float4 mainGain = mode == scaledNoShift ? g : Float4::broadcast (1.0f);
        for (int i = 0; i < N; i += 4)
            (Float4::load (out + i) + mainGain * Float4::load (synthesisWindow + i) * Float4::load (main + i)).store (out + i);
    }
}

void VarnelCore::synthesise (SynthesisMode mode, bool hold) noexcept
{
    // The shift runs before both bands, so the main and bass bands read the same shifted
    // magnitudes.
    if (formantReciprocal != 1.0f)
        shiftFormants();

    synthesiseBand (mainBand(), synthesisedMainBins(), mode, hold);
    synthesiseBand (bassBand(), bassBins, mode, hold);
    overlapAdd (mode);
}
