// Drives the spectral stages one call at a time on hand-made frames: analysis and stability
// counters, the four synthesis modes, the band limit and taper, formant shifting and phasor
// renormalisation.
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
// The full turn in radians; every phase and DFT angle below is built from it.
constexpr double twoPi = 6.283185307179586;
// Sample rate used both to build every ScopedVarnel and to turn frequencies into bins, so a bin k
// of a size-S transform sits at k * rate / S Hz.
constexpr int rate = 44100;

using Signal = std::function<double (int)>;

// Returns sample t of a sine at `frequency` Hz. The lambda captures by value, so the Signal stays
// valid after the call and copies of it are independent.
Signal sineAt (double frequency, double amplitude, double phase = 0.7)
{
    // For example, at 1000 Hz sample 441 is exactly ten cycles on, so it repeats the value at t =
    // 0.
    return [=] (int t) { return amplitude * std::sin (twoPi * frequency * t / rate + phase); };
}

// Adds two signals sample by sample. Both are captured by value, so temporaries can be passed in.
Signal sum (Signal a, Signal b)
{
    return [=] (int t) { return a (t) + b (t); };
}

// Constant zero at every t, used where a band or channel must carry no energy.
Signal silence()
{
    return [] (int) { return 0.0; };
}

// Deterministic white noise in [-amplitude, amplitude).
Signal noise (double amplitude, std::uint32_t seed)
{
    // A table of 65536 floats held by shared_ptr, so every copy of the returned Signal reads the
    // same table instead of regenerating it.
    auto values = std::make_shared<std::vector<float>> (1 << 16);
    std::uint32_t state = seed;
    for (float& v : *values)
    {
        // Linear congruential step; the unsigned multiply and add wrap modulo 2^32, so a given
        // seed always gives the same sequence.
        state = state * 1664525u + 1013904223u;
        v = (float) (amplitude * ((double) (state >> 8) / (double) (1 << 23) * 2.0 - 1.0));
    }
    // The mask 0xffff makes the table repeat every 65536 samples, so any t, including large
    // starts, indexes inside it.
    return [values] (int t) { return (double) (*values)[(size_t) t & 0xffff]; };
}

// The frames a peek would cut from the ring when its oldest sample is input sample `start`.
void fillFrames (VarnelCore& core, int ch, const Signal& s, int start)
{
    // The main frame is N samples long and uses analysisWindow. It is written into fhtBuff1, which
    // the main BandView later also reads as the unit-phasor store.
    for (int i = 0; i < core.N; ++i)
        core.fhtBuff1[ch][i] = (float) s (start + i) * core.analysisWindow[i];
    // The bass frame is twoN samples long and starts at the same input sample, so it reaches twice
    // as far into the signal.
    for (int i = 0; i < core.twoN; ++i)
        core.bassBuff1[ch][i] = (float) s (start + i) * core.bassAnalysisWindow[i];
}

// Fills every channel's frames and then runs one analysis of both bands. `channels` must hold at
// least numChannels signals, because it is indexed without a check.
void analyseAt (VarnelCore& core, const std::vector<Signal>& channels, int start)
{
    for (int ch = 0; ch < core.numChannels; ++ch)
        fillFrames (core, ch, channels[(size_t) ch], start);
    core.analyseBothBands();
}

using Complex = std::complex<double>;

// Where one band keeps its data, so one check covers both bands.
struct BandView
{
    // True for the bass band, which selects the crossover weighting in weight().
    bool isBass;
    // Bins the analysis writes, so the range every check loops over.
    int bins;            // bins analysed
    // Distance from a bin's real part to its imaginary part in the phasor, magnitude and advance
    // arrays.
    int pairOffset;      // im offset of phasor arrays
    int spectrumOffset;  // im offset of the spectrum / synthesis arrays
    // N for the main band, twoN for the bass band; binFrequency and synthesisSpectrum divide by
    // it.
    int size;            // transform size
    // For the main band this is fhtBuff1, the same buffer fillFrames writes the windowed frame
    // into. For the bass band it is bassBuff2, not the bass frame buffer.
    float* const* unitPhasors;
    float* const* magnitudes;
    float* const* shifted;
    float* const* advance;
    float* const* inputPhase;
    float* const* outputPhase;
    float* const* synthesis;
    // One stability counter per bin, shared by all channels of the band.
    std::uint8_t* locks;
    const HartleyTransform* transform;
    const float* crossover;

    // Reads bin k as real part at k and imaginary part at k + pairOffset. It always uses
    // pairOffset, never spectrumOffset.
    Complex pair (float* const* arrays, int ch, int k) const { return { arrays[ch][k], arrays[ch][k + pairOffset] }; }
    // Main bin k lies at the frequency of bass bin 2k, because the bass transform is twice as
    // long. The main band therefore weighs by 1 minus the crossover at 2k, and the bass band by
    // the crossover at k. For example, main bin 10 and bass bin 20 are both at 10 * rate / N Hz.
    double weight (int k) const { return isBass ? crossover[k] : 1.0 - crossover[2 * k]; }
    // With N = 1024, main bin 70 is at 70 * 44100 / 1024, about 3015 Hz.
    double binFrequency (int k) const { return (double) k * rate / size; }

    // The synthesis spectrum behind the time frame: forward(inverse(S)) == size * S.
    std::vector<Complex> synthesisSpectrum (int ch) const
    {
        // Copies the frame, so the forward transform does not overwrite the synthesis buffer the
        // test goes on to read.
        std::vector<float> x (synthesis[ch], synthesis[ch] + size);
        transform->forward (x.data());
        std::vector<Complex> s ((size_t) size / 2);
        for (int k = 0; k < size / 2; ++k)
            s[(size_t) k] = Complex (x[(size_t) k], x[(size_t) (k + size / 2)]) / (double) size;
        return s;
    }
};

// Main band: halfN bins, with both offsets halfN, over an N-point transform.
BandView mainView (VarnelCore& c)
{
    return { false, c.halfN, c.halfN, c.halfN, c.N, c.fhtBuff1, c.fhtMagn, c.fhtMagnForm, c.fhtFreq,
             c.fhtInputPhase, c.fhtOutputPhase, c.fhtBuff2, c.fhtLocks, c.mainTransform, c.crossover };
}

// Bass band: bassBins bins. The phasor arrays are paired at bassBins, but the spectrum is paired
// at N because the transform is twoN long. Phasors live in bassBuff2 and the time frame in
// bassBuff3.
BandView bassView (VarnelCore& c)
{
    return { true, c.bassBins, c.bassBins, c.N, c.twoN, c.bassBuff2, c.bassMagn, c.bassMagnForm, c.bassFreq,
             c.bassInputPhase, c.bassOutputPhase, c.bassBuff3, c.bassLocks, c.bassTransform, c.crossover };
}

// Lets a parameter choose the band, so one test body covers both.
BandView viewOf (VarnelCore& c, bool bass)
{
    return bass ? bassView (c) : mainView (c);
}

double wrappedDifference (double a, double b)
{
    return std::remainder (a - b, twoPi);
}

// Rounds to the closest bin centre. For example, 3000 Hz with size 1024 gives 69.66, which rounds
// to 70.
int nearestBin (double frequency, int size)
{
    return (int) std::lround (frequency * size / rate);
}

// ---------------------------------------------------------------------------------------------
// Analysis: magnitudes, unit phasors, counters and phase advance of a steady sine.

struct SteadySineCase
{
    double frequency;
    int channels;
};

// The parameter fixes the sine frequency and how many channels carry it; every channel gets the
// same signal.
class SpectralSteadySine : public ::testing::TestWithParam<SteadySineCase> {};

TEST_P (SpectralSteadySine, SecondAnalysisCountsOneAndAdvancesByOneHopOfRotation)
{
    const SteadySineCase c = GetParam();
    ScopedVarnel varnel (rate, c.channels);
    VarnelCore& core = varnel.core();
    const double amplitude = 0.5;
    const std::vector<Signal> input ((size_t) c.channels, sineAt (c.frequency, amplitude));

    // The first analysis has no earlier phasor to compare with, so every counter in both bands
    // must still be 0.
    analyseAt (core, input, 0);
    for (const BandView& band : { mainView (core), bassView (core) })
        for (int k = 0; k < band.bins; ++k)
            ASSERT_EQ (band.locks[k], 0) << "first analysis, bass " << band.isBass << " bin " << k;

    // The second frame starts one hop later, so a steady sine's phase in its bins has turned by 2
    // pi f hop / rate since the first.
    analyseAt (core, input, core.hop);

    const double rotation = twoPi * c.frequency * core.hop / rate;
    int checked = 0;
    for (const BandView& band : { mainView (core), bassView (core) })
    {
        // Each band uses its own window, so the expected DFT and the significance level are
        // computed per band.
        const float* window = band.isBass ? core.bassAnalysisWindow : core.analysisWindow;
        double windowSum = 0;
        for (int i = 0; i < band.size; ++i)
            windowSum += window[i];
        // A sine's peak bin is about amplitude / 2 * window sum, times sqrt 2 from the pair layout.
        const double significant = 0.25 * amplitude / 2 * windowSum * std::sqrt (2.0);

        // k starts at 1 so the DC bin, which has no well-defined rotation, is never checked.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int k = 1; k < band.bins; ++k)
            {
                // Magnitude and phasor: (1 + i) times the DFT bin of the windowed frame.
                Complex dft = 0;
                // Direct DFT in double of the same float-rounded, windowed samples the core
                // analysed. |1 + i| = sqrt 2 is the factor the significance level carries.
                for (int t = 0; t < band.size; ++t)
                    dft += (double) ((float) input[(size_t) ch] (core.hop + t) * window[t])
                           * std::polar (1.0, -twoPi * k * t / band.size);
                const Complex expected = Complex (1, 1) * dft;
                const double magnitude = band.magnitudes[ch][k];
                // Tolerance has a floor tied to the peak size plus a relative part, so both weak
                // leakage bins and strong peak bins are held to a sensible margin.
                ASSERT_NEAR (magnitude, std::abs (expected), 1e-4 * significant + 1e-4 * std::abs (expected))
                    << "bass " << band.isBass << " bin " << k;

                // Only bins well above leakage take part in the phase, counter and advance checks;
                // a weak bin's phase is dominated by the window's sidelobes.
                if (magnitude < significant)
                    continue;
                ++checked;
                const Complex z = band.pair (band.unitPhasors, ch, k);
                EXPECT_NEAR (std::abs (z), 1.0, 1e-3) << "bin " << k;
                EXPECT_NEAR (wrappedDifference (std::arg (z), std::arg (expected)), 0.0, 1e-3) << "bin " << k;
                // After exactly two analyses of a steady tone, the counter of a strong bin reads
                // 1.
                EXPECT_EQ (band.locks[k], 1) << "bass " << band.isBass << " bin " << k;

                const Complex advance = band.pair (band.advance, ch, k);
                EXPECT_NEAR (std::abs (advance), 1.0, 2e-3) << "bin " << k;
                // The advance is the per-hop rotation, compared modulo 2 pi; 0.02 rad allows for
                // the sine lying between bin centres.
                EXPECT_NEAR (wrappedDifference (std::arg (advance), rotation), 0.0, 0.02)
                    << "bass " << band.isBass << " bin " << k << " (" << band.binFrequency (k) << " Hz)";

                // The previous-phasor store now holds this analysis' phasor.
                const Complex previous = band.pair (band.inputPhase, ch, k);
                EXPECT_NEAR (std::abs (previous - z), 0.0, 1e-6) << "bin " << k;
            }
    }
    // At least two strong bins per channel must have been checked across the two bands, so the
    // loop cannot pass by skipping everything.
    EXPECT_GE (checked, 2 * c.channels);
}

INSTANTIATE_TEST_SUITE_P (SpectralFrequencies, SpectralSteadySine, ::testing::Values (
    SteadySineCase { 200.0, 1 },   // bass bin 9.3, main bin 4.6
    SteadySineCase { 1000.0, 1 },  // both bands
    SteadySineCase { 3000.0, 2 },  // main band only, both channels
    SteadySineCase { 9876.5, 1 }));

// ---------------------------------------------------------------------------------------------
// Stability counters.

// Silence, or a fall of the summed energy below 1e-8 of the previous analysis, restarts a bin;
// a gentler fade keeps counting.
struct FadeCase
{
    int soundedAnalyses; // of a steady tone, before the fade
    double fadeTo;       // amplitude factor of the analyses that follow
    bool restarts;
};

class SpectralFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P (SpectralFade, SilenceKeepsCountersAtZeroAndAFadeByLessKeepsCounting)
{
    const FadeCase c = GetParam();
    ScopedVarnel varnel (rate, 2);
    VarnelCore& core = varnel.core();
    // `level` scales the amplitude, so the summed energy of a bin scales by level squared.
    auto tone = [] (double level) { return sum (sineAt (500, 0.4 * level), sineAt (3000, 0.4 * level)); };
    // With N = 1024 the tones fall in main bin 70 (3000 Hz) and bass bin 23 (500 Hz, 23.2
    // rounded).
    const int mainTone = nearestBin (3000, core.N), bassTone = nearestBin (500, core.twoN);

    // start advances by one hop per analysis, so the frames follow one continuous signal.
    int start = 0;
    for (int i = 0; i < c.soundedAnalyses; ++i, start += core.hop)
        analyseAt (core, { tone (1), tone (1) }, start);
    // Silence stays silence; a fade is judged at its first quiet analysis (later ones are steady).
    const int quietAnalyses = c.fadeTo == 0.0 ? 3 : 1;
    for (int i = 1; i <= quietAnalyses; ++i, start += core.hop)
    {
        analyseAt (core, { tone (c.fadeTo), tone (c.fadeTo) }, start);
        for (const BandView& band : { mainView (core), bassView (core) })
        {
            const int toneBin = band.isBass ? bassTone : mainTone;
            // Counting from 0 at the first analysis, a bin reads soundedAnalyses - 1 after the
            // tone and goes up by one per later analysis. For example, two sounded analyses then a
            // 1e-3 fade give 2 at i = 1.
            const int expected = c.restarts ? 0 : c.soundedAnalyses - 1 + i;
            ASSERT_EQ (band.locks[toneBin], expected) << "bass " << band.isBass << ", analysis " << i << " after the tone";
            for (int k = 0; k < band.bins; ++k)
            {
                // With true silence every bin of both bands, not only the tone bins, must read 0.
                if (c.fadeTo == 0.0)
                {
                    ASSERT_EQ (band.locks[k], 0) << "bass " << band.isBass << " bin " << k;
                }
                // The advance must stay finite for every bin and channel, including bins whose
                // input is silent.
                for (int ch = 0; ch < 2; ++ch)
                {
                    const Complex advance = band.pair (band.advance, ch, k);
                    ASSERT_TRUE (std::isfinite (advance.real()) && std::isfinite (advance.imag())) << k;
                }
            }
        }
    }
}

// The energy ratio is fadeTo squared. 1e-5 gives 1e-10, which is below 1e-8 and restarts the bin;
// 1e-3 gives 1e-6, which keeps counting.
INSTANTIATE_TEST_SUITE_P (SpectralFades, SpectralFade, ::testing::Values (
    FadeCase { 0, 0.0, true },     // nothing ever sounded
    FadeCase { 2, 0.0, true },     // silence after a steady tone
    FadeCase { 2, 1e-5, true },    // energy ratio 1e-10
    FadeCase { 2, 1e-3, false })); // energy ratio 1e-6

// The onset test compares the energy summed over all channels with the bin's threshold (the
// bass band reads the threshold at half its bin index).
struct SummedEnergyCase
{
    bool bass;
    double frequency;
    double energyRatio; // a silent second channel joins the first channel's sine
    bool onset;
};

class SpectralSummedEnergy : public ::testing::TestWithParam<SummedEnergyCase> {};

TEST_P (SpectralSummedEnergy, ChannelsShareOneCounterPerBinAgainstItsThreshold)
{
    const SummedEnergyCase c = GetParam();
    ScopedVarnel varnel (rate, 2);
    VarnelCore& core = varnel.core();
    const BandView band = viewOf (core, c.bass);
    // For example, 3000 Hz in the main band gives bin 70, and 300 Hz in the bass band gives bin 14
    // (13.93 rounded).
    const int k = nearestBin (c.frequency, band.size);

    const Signal steady = sineAt (c.frequency, 0.5);
    // Two analyses with a silent second channel leave the tone bin at 1, the baseline for the step
    // that follows.
    analyseAt (core, { steady, silence() }, 0);
    analyseAt (core, { steady, silence() }, core.hop);
    ASSERT_EQ (band.locks[k], 1);
    // Channel 2 carries energy (ratio - 1) times channel 1's, at the same phase, so the summed
    // energy grows by exactly `ratio`. For example, ratio 2 gives channel 2 amplitude 0.5,
    // doubling the sum.
    analyseAt (core, { steady, sineAt (c.frequency, 0.5 * std::sqrt (c.energyRatio - 1.0)) }, 2 * core.hop);
    // An onset resets the counter to 0; otherwise the third analysis takes it to 2.
    EXPECT_EQ (band.locks[k], c.onset ? 0 : 2)
        << "threshold " << core.onsetThreshold[c.bass ? k / 2 : k] << ", ratio " << c.energyRatio;
}

// The bass cases fall between the two candidate thresholds, so they tell threshold[7] from
// threshold[14]: 2.25 would count as an onset against threshold[14].
INSTANTIATE_TEST_SUITE_P (SpectralRatios, SpectralSummedEnergy, ::testing::Values (
    // Main bin 70, threshold 1.4.
    SummedEnergyCase { false, 3000.0, 1.25, false },
    SummedEnergyCase { false, 3000.0, 2.0, true },
    // Bass bin 14 compares with threshold[7] (about 2.49), not threshold[14] (about 1.99).
    SummedEnergyCase { true, 300.0, 2.25, false },
    SummedEnergyCase { true, 300.0, 2.75, true }));

// ---------------------------------------------------------------------------------------------
// Synthesis modes: which bins restart from the analysis phase, which advance, which sound.

struct OnsetScene
{
    bool bass;
    double steadyFrequency; // present in all three analyses
    double onsetFrequency;  // appears in the third
};

struct ModeCase
{
    VarnelCore::SynthesisMode mode;
    bool hold;
};

// The parameter pairs one band scene with one mode, so every mode is run on both bands.
class SpectralModes : public ::testing::TestWithParam<std::tuple<OnsetScene, ModeCase>> {};

TEST_P (SpectralModes, OnsetBinsTakeTheAnalysisPhaseSteadyBinsFollowTheMode)
{
    const OnsetScene scene = std::get<0> (GetParam());
    const ModeCase c = std::get<1> (GetParam());
    ScopedVarnel varnel (rate, 1);
    VarnelCore& core = varnel.core();
    const BandView band = viewOf (core, scene.bass);

    const Signal steady = sineAt (scene.steadyFrequency, 0.5);
    analyseAt (core, { steady }, 0);
    analyseAt (core, { steady }, core.hop);
    // The onset sine starts at phase 2.1, so its analysis phase differs from the steady sine's.
    analyseAt (core, { sum (steady, sineAt (scene.onsetFrequency, 0.5, 2.1)) }, 2 * core.hop);

    const int steadyBin = nearestBin (scene.steadyFrequency, band.size);
    const int onsetBin = nearestBin (scene.onsetFrequency, band.size);
    std::vector<int> steadyBins, onsetBins;
    // Each peak is checked on its own bin and both neighbours, the main lobe of a windowed sine.
    for (int k = -1; k <= 1; ++k)
    {
        steadyBins.push_back (steadyBin + k);
        onsetBins.push_back (onsetBin + k);
    }
    // These asserts confirm the scene: steady bins read 2 after three analyses, and onset bins
    // restarted at 0.
    for (int k : steadyBins)
        ASSERT_EQ (band.locks[k], 2) << "steady bin " << k;
    for (int k : onsetBins)
        ASSERT_EQ (band.locks[k], 0) << "onset bin " << k;

    // An arbitrary running output phase, to see what each mode does with it.
    const Complex before (0.6, 0.8);
    // Only channel 0 is seeded; the single-channel core uses no other.
    for (int k = 0; k < band.bins; ++k)
    {
        band.outputPhase[0][k] = (float) before.real();
        band.outputPhase[0][k + band.pairOffset] = (float) before.imag();
    }

    core.synthesise (c.mode, c.hold);

    // In these two modes steady bins rotate their output phase by the analysis advance and are
    // heard; in the other two the phase is left as it was.
    const bool steadySounds = c.mode == VarnelCore::scaledNoShift || c.mode == VarnelCore::shiftAndAdd;
    // phasesOnly writes no synthesis frame, so only phases are checked for it.
    const bool transformed = c.mode != VarnelCore::phasesOnly;
    const std::vector<Complex> spectrum = transformed ? band.synthesisSpectrum (0) : std::vector<Complex>();

    auto checkBin = [&] (int k, bool restarts, bool sounds, const char* what) {
        const Complex z = band.pair (band.unitPhasors, 0, k);
        const Complex advance = band.pair (band.advance, 0, k);
        const Complex out = band.pair (band.outputPhase, 0, k);
        // A restarting bin takes the analysis unit phasor. A steady bin either advances `before`
        // or keeps it, depending on the mode.
        const Complex expectedPhase = restarts ? z : (steadySounds ? before * advance : before);
        EXPECT_NEAR (std::abs (out - expectedPhase), 0.0, 1e-5) << what << " bin " << k;
        if (! transformed)
            return;
        // A heard bin is the output phasor scaled by outputScale, its magnitude and its crossover
        // weight; a silent bin must be 0.
        const double amplitude = sounds ? core.outputScale * band.magnitudes[0][k] * band.weight (k) : 0.0;
        // The tolerance is tied to the onset peak, the strongest bin in the scene.
        const double scale = core.outputScale * band.magnitudes[0][onsetBin];
        EXPECT_NEAR (std::abs (spectrum[(size_t) k] - amplitude * out), 0.0, 1e-4 * scale) << what << " bin " << k;
    };
    // With hold, onset bins do not restart and are then heard only in modes that sound steady
    // bins.
    for (int k : onsetBins)
        checkBin (k, ! c.hold, ! c.hold || steadySounds, "onset");
    for (int k : steadyBins)
        checkBin (k, false, steadySounds, "steady");
}

// Two scenes times six mode cases gives twelve runs. With N = 1024 the main scene uses bins 70 and
// 139, and the bass scene uses bins 14 and 28.
INSTANTIATE_TEST_SUITE_P (SpectralBandsAndModes, SpectralModes, ::testing::Combine (
    ::testing::Values (OnsetScene { false, 3000.0, 6000.0 }, OnsetScene { true, 300.0, 600.0 }),
    ::testing::Values (ModeCase { VarnelCore::onsetsOnly, false }, ModeCase { VarnelCore::scaledNoShift, false },
                       ModeCase { VarnelCore::shiftAndAdd, false }, ModeCase { VarnelCore::phasesOnly, false },
                       ModeCase { VarnelCore::onsetsOnly, true }, ModeCase { VarnelCore::shiftAndAdd, true })));

// ---------------------------------------------------------------------------------------------
// Band limit: M bins below the resampler's Nyquist, the top 64 of them tapered.

struct BandLimitCase
{
    float pitch;
    int bins;
    bool tapered;
};

class SpectralBandLimit : public ::testing::TestWithParam<BandLimitCase> {};

TEST_P (SpectralBandLimit, BinsAboveTheLimitAreZeroAndTheTopSixtyFourFallWithTheWindow)
{
    const BandLimitCase c = GetParam();
    ScopedVarnel varnel (rate, 1);
    VarnelCore& core = varnel.core();
    const BandView main = mainView (core), bass = bassView (core);

    // A single analysis: every bin is an onset, so repeated syntheses build the same spectrum.
    analyseAt (core, { noise (0.5, 7) }, 0);

    // The pitch alone sets how many main bins are synthesised. For example, halfN = 512 over 1.2
    // is 426.67, truncated to 426; pitches at or below 1 stay at 512.
    core.currentPitch = c.pitch;
    EXPECT_EQ (core.synthesisedMainBins(), c.bins);
    core.synthesise (VarnelCore::shiftAndAdd, false);
    const auto mainSpectrum = main.synthesisSpectrum (0);
    const auto bassSpectrum = bass.synthesisSpectrum (0);

    // Largest scaled main magnitude, used as the scale for the tolerance of every bin.
    double peak = 0;
    for (int k = 0; k < core.halfN; ++k)
        peak = std::max (peak, core.outputScale * (double) core.fhtMagn[0][k]);

    const int half = core.halfN;
    for (int k = 0; k < half; ++k)
    {
        // Full weight below the limit and 0 above it, before any taper.
        double factor = k < c.bins ? 1.0 : 0.0;
        if (c.tapered && k >= c.bins - 64 && k < c.bins)
            factor = core.synthesisWindow[std::min (half + ((k - (c.bins - 64)) * half) / 64, core.N - 1)];
        const Complex expected = core.outputScale * main.magnitudes[0][k] * main.weight (k) * factor
                               * main.pair (main.unitPhasors, 0, k);
        ASSERT_NEAR (std::abs (mainSpectrum[(size_t) k] - expected), 0.0, 1e-5 * peak) << "main bin " << k;
    }
    if (c.tapered)
    {
        // The taper starts at the window's peak and falls towards 0.
        EXPECT_NEAR (core.synthesisWindow[half], 1.0f, 1e-5f);
        EXPECT_LT (core.synthesisWindow[std::min (half + (63 * half) / 64, core.N - 1)], 0.05f);
    }

    // The bass band ignores the pitch: all B bins, no taper, nothing above.
    for (int k = 0; k < core.N; ++k)
    {
        // Bass bins past bassBins, up to N, must be exactly empty.
        const Complex expected = k < core.bassBins
            ? core.outputScale * bass.magnitudes[0][k] * bass.weight (k) * bass.pair (bass.unitPhasors, 0, k)
            : Complex (0);
        ASSERT_NEAR (std::abs (bassSpectrum[(size_t) k] - expected), 0.0, 1e-5 * peak) << "bass bin " << k;
    }
}

// At pitch 8 the limit is 512 / 8 = 64 bins, the same count as the taper, so no taper is expected.
INSTANTIATE_TEST_SUITE_P (SpectralPitches, SpectralBandLimit, ::testing::Values (
    BandLimitCase { 2.0f, 256, true },
    BandLimitCase { 1.2f, 426, true },  // 426.7 truncated
    BandLimitCase { 1.0f, 512, false },
    BandLimitCase { 0.5f, 512, false },
    BandLimitCase { 8.0f, 64, false })); // too few bins to taper

// ---------------------------------------------------------------------------------------------
// Overlap-add per mode.

struct OverlapCase
{
    // Passed to ScopedVarnel as its third argument; the expected gain depends on it.
    int quality;
    float frameSpeed;
    double gain; // of the unshifted add
};

class SpectralOverlapAdd : public ::testing::TestWithParam<OverlapCase> {};

TEST_P (SpectralOverlapAdd, ShiftingModesShiftUnshiftedModeScalesPhasesOnlyAddsNothing)
{
    const OverlapCase c = GetParam();
    ScopedVarnel varnel (rate, 2, c.quality);
    VarnelCore& core = varnel.core();
    // Set before synthesis; the expected gain of the unshifted add varies with it.
    core.frameSpeed = c.frameSpeed;
    const int twoN = core.twoN, hop = core.hop;

    // Every bin an onset: each mode then synthesises the same frame.
    analyseAt (core, { noise (0.5, 11), noise (0.3, 12) }, 0);

    const Signal previous = noise (0.2, 13);
    // Reloads outBuff with the same content before each mode, so all four runs start from
    // identical accumulators and can be compared.
    auto runMode = [&] (VarnelCore::SynthesisMode mode) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < twoN; ++i)
                core.outBuff[ch][i] = (float) previous (ch * twoN + i);
        core.synthesise (mode, false);
        std::vector<std::vector<float>> out (2);
        for (int ch = 0; ch < 2; ++ch)
            out[(size_t) ch].assign (core.outBuff[ch], core.outBuff[ch] + twoN);
        return out;
    };
    const auto shifted = runMode (VarnelCore::shiftAndAdd);
    const auto onsets = runMode (VarnelCore::onsetsOnly);
    const auto unshifted = runMode (VarnelCore::scaledNoShift);
    const auto nothing = runMode (VarnelCore::phasesOnly);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto before = [&] (int i) { return (double) previous (ch * twoN + i); };
        // The frame a shifting mode added: what is left after taking away the shifted accumulator.
        std::vector<double> frame ((size_t) twoN);
        double frameEnergy = 0, cross = 0;
        for (int i = 0; i < twoN; ++i)
        {
            // A shifting mode moves the accumulator left by one hop and adds the frame.
            // Subtracting the moved old content recovers the frame; the last hop positions had
            // nothing carried into them.
            frame[(size_t) i] = shifted[(size_t) ch][(size_t) i] - (i < twoN - hop ? before (i + hop) : 0.0);
            frameEnergy += frame[(size_t) i] * frame[(size_t) i];
            // Correlates the frame with what the unshifted mode added, so cross / frameEnergy is
            // the least-squares gain between the two.
            cross += frame[(size_t) i] * (unshifted[(size_t) ch][(size_t) i] - before (i));
        }
        // Guards the division: the frame must carry energy.
        ASSERT_GT (frameEnergy, 1e-3);
        const double frameRms = std::sqrt (frameEnergy / twoN);
        EXPECT_NEAR (cross / frameEnergy, c.gain, 1e-4) << "channel " << ch;

        for (int i = 0; i < twoN; ++i)
        {
            // phasesOnly must leave the accumulator bit-for-bit unchanged.
            ASSERT_EQ (nothing[(size_t) ch][(size_t) i], (float) before (i)) << "phases only, position " << i;
            // Every bin is an onset here, so onsetsOnly must give exactly the shiftAndAdd result.
            ASSERT_EQ (onsets[(size_t) ch][(size_t) i], shifted[(size_t) ch][(size_t) i]) << "onsets only, position " << i;
            // The unshifted mode adds the same frame at the same positions, scaled by the case's
            // gain.
            ASSERT_NEAR (unshifted[(size_t) ch][(size_t) i] - before (i), c.gain * frame[(size_t) i], 1e-5 * frameRms + 1e-6)
                << "unshifted, position " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SpectralGains, SpectralOverlapAdd, ::testing::Values (
    OverlapCase { 1, 1.0f, 1.41 },
    OverlapCase { 0, 1.0f, 1.19 },
    OverlapCase { 1, 16.0f, 1.32 },
    OverlapCase { 0, 0.0625f, 1.245 }));

// ---------------------------------------------------------------------------------------------
// Formant envelope and shift.

class SpectralFormantUse : public ::testing::TestWithParam<float> {};

// Factor 1 synthesises the plain magnitudes and leaves the shifted ones alone.
TEST_P (SpectralFormantUse, SynthesisReadsShiftedMagnitudesOnlyWhenTheFactorIsNotOne)
{
    // The value is written to formantReciprocal; only 1 must leave the shifted magnitudes unused.
    const float r = GetParam();
    ScopedVarnel varnel (rate, 2);
    VarnelCore& core = varnel.core();
    analyseAt (core, { noise (0.5, 21), noise (0.2, 22) }, 0);
    core.formantReciprocal = r;

    // A negative marker: any value the formant shift writes over it is a positive magnitude, so
    // the asserts can tell whether the stores were touched.
    const float untouched = -3.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (core.fhtMagnForm[ch], core.fhtMagnForm[ch] + core.halfN, untouched);
        std::fill (core.bassMagnForm[ch], core.bassMagnForm[ch] + core.bassBins, untouched);
    }

    core.synthesise (VarnelCore::shiftAndAdd, false);

    for (const BandView& band : { mainView (core), bassView (core) })
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto spectrum = band.synthesisSpectrum (ch);
            // Picks the magnitudes synthesis is expected to have read for this factor.
            const float* used = r == 1.0f ? band.magnitudes[ch] : band.shifted[ch];
            double peak = 0;
            for (int k = 0; k < band.bins; ++k)
                peak = std::max (peak, core.outputScale * std::abs ((double) used[k]));
            for (int k = 0; k < band.bins; ++k)
            {
                if (r == 1.0f)
                    ASSERT_EQ (band.shifted[ch][k], untouched) << "bass " << band.isBass << " bin " << k;
                else
                    ASSERT_GT (band.shifted[ch][k], 0.0f) << "bass " << band.isBass << " channel " << ch << " bin " << k;
                // Each bin is heard at outputScale times the magnitude in use times its crossover
                // weight.
                const double amplitude = core.outputScale * used[k] * band.weight (k);
                ASSERT_NEAR (std::abs (spectrum[(size_t) k]), amplitude, 1e-5 * peak)
                    << "bass " << band.isBass << " channel " << ch << " bin " << k;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (SpectralFactors, SpectralFormantUse, ::testing::Values (1.0f, 0.5f, 2.0f));

// A flat spectrum is all envelope: the envelope sits at its level away from the edges and the
// shift leaves it flat wherever the warped position stays inside the envelope.
TEST (SpectralFormant, FlatSpectrumGivesItsLevelAsEnvelopeAndUnitFineStructure)
{
    // Three levels show that the envelope tracks the level rather than being a fixed value.
    for (const float level : { 0.5f, 2.0f, 40.0f })
    {
        ScopedVarnel varnel (rate, 1);
        VarnelCore& core = varnel.core();
        const int half = core.halfN;
        for (int i = 0; i < half; ++i)
            core.fhtMagn[0][i] = level;
        for (int k = 0; k < core.bassBins; ++k)
            core.bassMagn[0][k] = level;
        core.formantReciprocal = 0.5f;
        core.shiftFormants();

        // 16 bins at each end are left out of the level check, where the envelope does not sit at
        // the level.
        const int edge = 16;
        for (int i = edge; i < half - edge; ++i)
            ASSERT_NEAR (core.fhtEnvTemp[i], level, 0.01 * level) << "level " << level << " bin " << i;
        // No envelope bin goes below 0.01, not even at the edges.
        for (int i = 0; i < half; ++i)
            ASSERT_GE (core.fhtEnvTemp[i], 0.01f) << i;
        // Fine structure times envelope at i / 2: the level again.
        for (int i = 2 * edge; i < half - edge; ++i)
            ASSERT_NEAR (core.fhtMagnForm[0][i], level, 0.02 * level) << "level " << level << " bin " << i;
    }
}

// Energy of a band's magnitudes as heard through its crossover weights.
double heardEnergy (const float* magnitude, const float* weight, int bins)
{
    // Sums the squares of magnitude times weight, so it compares bands as their crossover
    // weighting lets them through.
    double energy = 0.0;
    for (int i = 0; i < bins; ++i)
        energy += (double) weight[i] * weight[i] * magnitude[i] * magnitude[i];
    return energy;
}

// A broad resonance moves by the formant factor: with r = 1/f the shifted spectrum at bin i
// shows the input around bin i * r.
struct WarpCase
{
    float reciprocal;
    int movedPeak;
};

class SpectralFormantWarp : public ::testing::TestWithParam<WarpCase> {};

TEST_P (SpectralFormantWarp, ResonanceMovesToItsBinOverTheReciprocal)
{
    const WarpCase c = GetParam();
    ScopedVarnel varnel (rate, 1);
    VarnelCore& core = varnel.core();
    const int half = core.halfN;
    // A Gaussian bump on a baseline of 1, peaking at 4 on bin 100 with a width of 40 bins.
    const int peak = 100;
    auto shape = [&] (double bin) { return 1.0 + 3.0 * std::exp (-std::pow ((bin - peak) / 40.0, 2.0)); };
    for (int i = 0; i < half; ++i)
        core.fhtMagn[0][i] = (float) shape (i);
    // Bass bin k lies at main bin k / 2, so it samples the same shape there.
    for (int k = 0; k < core.bassBins; ++k)
        core.bassMagn[0][k] = (float) shape (0.5 * k);
    core.formantReciprocal = c.reciprocal;
    core.shiftFormants();

    const float* shifted = core.fhtMagnForm[0];
    // The peak should move to 100 / r. For example, r = 0.5 gives 200 and r = 1.25 gives 80.
    const int found = (int) (std::max_element (shifted, shifted + half) - shifted);
    EXPECT_NEAR (found, c.movedPeak, 3);

    // A band the warp would make louder is scaled back to the source's heard energy as a whole,
    // so the shape is checked against one common scale per band.
    const float* env = core.fhtEnvTemp;
    // Rebuilds the expected shift: fine structure (magnitude over envelope) times the envelope
    // linearly interpolated at i * r, or the floor 0.01 once the position reaches the last
    // envelope bin.
    const auto mainWarp = [&] (int i) {
        const float x = (float) i * c.reciprocal;
        const int n = (int) x;
        const float warped = n < half - 1 ? env[n] + (env[n + 1] - env[n]) * (x - (float) n) : 0.01f;
        return core.fhtMagn[0][i] / env[i] * warped;
    };
    // Common scale taken at the peak. It is at most 1, because a band is only ever scaled down.
    const double mainScale = shifted[found] / mainWarp (found);
    EXPECT_LE (mainScale, 1.0 + 1e-5);
    EXPECT_LE (heardEnergy (shifted, core.mainBandWeight, half),
               1.0001 * heardEnergy (core.fhtMagn[0], core.mainBandWeight, half));
    // Keeps i * r inside the envelope and i away from the top 16 bins. For example, r = 2 gives
    // (511 / 2) - 1 = 254.
    const int last = std::min (half - 16, (int) ((half - 1) / c.reciprocal) - 1);
    for (int i = 16; i <= last; ++i)
    {
        // Skips positions that read the envelope's low edge.
        if (i * c.reciprocal < 16)
            continue;
        // The broad bump is all envelope, so the shifted value is the scaled shape at i * r.
        const double expected = mainScale * shape (i * c.reciprocal);
        ASSERT_NEAR (shifted[i], expected, 0.04 * expected) << "bin " << i;
    }

    // Positions at or beyond the last envelope bin read the floor 0.01.
    for (int i = 0; i < half; ++i)
    {
        // Only positions whose whole part reaches half - 1 or beyond are checked here.
        const float x = (float) i * c.reciprocal;
        if ((int) x < half - 1)
            continue;
        ASSERT_NEAR (shifted[i], mainScale * core.fhtMagn[0][i] / env[i] * 0.01f, 1e-6f) << "bin " << i;
    }
    // The bass band reads the same envelope at half its bin index.
    EXPECT_LE (heardEnergy (core.bassMagnForm[0], core.crossover, core.bassBins),
               1.0001 * heardEnergy (core.bassMagn[0], core.crossover, core.bassBins));
    // Bass bin k reads the envelope at k * 0.5 * r and divides by the envelope at k / 2. The bound
    // used is bassBins - 1.
    const auto bassWarp = [&] (int k) {
        const float x = (float) k * 0.5f * c.reciprocal;
        const int n = (int) x;
        const float warped = n < core.bassBins - 1 ? env[n] + (env[n + 1] - env[n]) * (x - (float) n) : 0.01f;
        return core.bassMagn[0][k] / env[k / 2] * warped;
    };
    // The bass scale comes from bin 0, because the bass band has its own common scale.
    const double bassScale = core.bassMagnForm[0][0] / bassWarp (0);
    EXPECT_LE (bassScale, 1.0 + 1e-5);
    for (int k = 0; k < core.bassBins; ++k)
        ASSERT_NEAR (core.bassMagnForm[0][k], bassScale * bassWarp (k), 1e-5f * core.bassMagn[0][k]) << "bass bin " << k;
}

// Each moved peak is 100 / r.
INSTANTIATE_TEST_SUITE_P (SpectralFactors, SpectralFormantWarp, ::testing::Values (
    WarpCase { 0.5f, 200 },   // up an octave
    WarpCase { 0.8f, 125 },
    WarpCase { 1.25f, 80 },
    WarpCase { 2.0f, 50 }));  // down an octave: bins from N/4 on read beyond the envelope

TEST (SpectralFormant, DownAnOctaveFloorsEveryBinFromAQuarterOfTheFrameOn)
{
    ScopedVarnel varnel (rate, 1);
    VarnelCore& core = varnel.core();
    analyseAt (core, { noise (0.5, 31) }, 0);
    core.formantReciprocal = 2.0f;
    core.shiftFormants();

    const float* env = core.fhtEnvTemp;
    // For r = 2, each bin from N / 4 on reads position 2i ≥ halfN, which is at or beyond the last
    // envelope bin, so it gets the floor.
    const int quarter = core.N / 4;
    for (int i = quarter; i < core.halfN; ++i)
        ASSERT_FLOAT_EQ (core.fhtMagnForm[0][i], core.fhtMagn[0][i] / env[i] * 0.01f) << i;
    // The bin just below reads the envelope's second-to-last position.
    const int i = quarter - 1;
    // Bin N/4 - 1 reads position 2i = halfN - 2 with no fraction, so the interpolation gives
    // exactly env[2i].
    EXPECT_FLOAT_EQ (core.fhtMagnForm[0][i], core.fhtMagn[0][i] / env[i] * env[2 * i]);
    // This confirms that the bin just below N/4 reads the envelope and not the floor.
    EXPECT_GT (env[2 * i], 0.01f);
}

TEST (SpectralFormant, SilenceGivesTheFloorAsEnvelopeAndNearZeroMagnitudes)
{
    // Both directions of shift must give the floor on silence.
    for (const float r : { 0.5f, 2.0f })
    {
        ScopedVarnel varnel (rate, 2);
        VarnelCore& core = varnel.core();
        analyseAt (core, { silence(), silence() }, 0);
        core.formantReciprocal = r;
        core.shiftFormants();

        // With no energy, the envelope sits at its floor 0.01 in every bin.
        for (int i = 0; i < core.halfN; ++i)
            ASSERT_FLOAT_EQ (core.fhtEnvTemp[i], 0.01f) << "r " << r << " bin " << i;
        for (int ch = 0; ch < 2; ++ch)
        {
            // A zero magnitude over the floor envelope stays at zero whatever the warp.
            for (int i = 0; i < core.halfN; ++i)
                ASSERT_LT (std::abs (core.fhtMagnForm[ch][i]), 1e-12f) << "r " << r << " bin " << i;
            for (int k = 0; k < core.bassBins; ++k)
                ASSERT_LT (std::abs (core.bassMagnForm[ch][k]), 1e-12f) << "r " << r << " bass bin " << k;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Phasor renormalisation.

struct RenormCase
{
    int quality;
    float pitch;
    int mainBins;
};

class SpectralRenormalisation : public ::testing::TestWithParam<RenormCase> {};

TEST_P (SpectralRenormalisation, PhasorsReturnToUnitLengthOnceTheCounterPasses80000)
{
    const RenormCase c = GetParam();
    ScopedVarnel varnel (rate, 2, c.quality);
    VarnelCore& core = varnel.core();
    // The pitch limits which main bins are renormalised.
    core.currentPitch = c.pitch;

    // Both phasor stores of every bin get a length of 2, so a renormalised bin shows as exactly
    // half.
    const Complex grown (1.2, 1.6); // length 2
    for (const BandView& band : { mainView (core), bassView (core) })
        for (float* const* phasors : { band.outputPhase, band.inputPhase })
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < band.bins; ++k)
                {
                    phasors[ch][k] = (float) grown.real();
                    phasors[ch][k + band.pairOffset] = (float) grown.imag();
                }

    // Reaching 80000 exactly is not yet passing it.
    core.renormCounter = 80000 - 3 * core.hop;
    for (int i = 0; i < 3; ++i)
        core.renormalisationTick();
    EXPECT_EQ (core.renormCounter, 80000);
    // At exactly 80000 nothing has been renormalised yet.
    EXPECT_EQ (core.fhtOutputPhase[1][0], 1.2f);
    EXPECT_EQ (core.bassInputPhase[1][0], 1.2f);

    // The fourth tick passes 80000: the counter restarts at 0 and the phasors are divided to unit
    // length.
    core.renormalisationTick();
    EXPECT_EQ (core.renormCounter, 0);
    for (const BandView& band : { mainView (core), bassView (core) })
        for (float* const* phasors : { band.outputPhase, band.inputPhase })
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < band.bins; ++k)
                {
                    // All bass bins are renormalised, but main bins only below the synthesised
                    // limit. For example, pitch 2 keeps bins 256 and up at length 2.
                    const bool renormalised = band.isBass || k < c.mainBins;
                    const Complex expected = renormalised ? grown / 2.0 : grown;
                    ASSERT_NEAR (std::abs (band.pair (phasors, ch, k) - expected), 0.0, 1e-5)
                        << "bass " << band.isBass << " channel " << ch << " bin " << k;
                }
}

// Pitch 0.5 is capped at 512 main bins, the same as pitch 1.
INSTANTIATE_TEST_SUITE_P (SpectralPitches, SpectralRenormalisation, ::testing::Values (
    RenormCase { 1, 1.0f, 512 },
    RenormCase { 1, 2.0f, 256 },
    RenormCase { 0, 0.5f, 512 }));
} // namespace
