#pragma once
// Measures that hold a render's sound to figures: smearing of transients, purity of a steady
// tone, movement of the spectral envelope and level. Each compares an input with a render of it
// and knows nothing of the engine. The definitions match those of the sound-quality metrics the
// project quotes its figures in (bench/quality/ runs them on long renders), so that a figure
// measured here means the same; only the lengths of the ends skipped are left to the caller.
//
// Signals are mono float vectors unless a `channels` argument says they are interleaved.
// "speed" is the playback speed as a ratio: 2 makes the output half as long.
// A measure that finds too little to measure returns NaN, which fails any EXPECT_LT or EXPECT_GT.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace sound_measures
{
// ---- Fixtures ------------------------------------------------------------------------------

// Deterministic Gaussian white noise of the given RMS.
std::vector<float> gaussianNoise (std::size_t frames, double rms, std::uint32_t seed);

struct ClickTrain
{
    std::vector<float> signal;
    std::vector<double> clickFrames; // where each click starts (its sharp first sample)
};

// A click every `spacingSeconds` from `firstSeconds` on: each a noise burst decaying with time
// constant `decayMs` (20 time constants long, at least 20 ms) whose first sample stands out, so
// its onset is sharp; peak -6 dBFS. The defaults are those of the click material the project's
// figures are measured on.
ClickTrain clickTrain (double rate, std::size_t frames, double spacingSeconds = 0.5, double firstSeconds = 0.25,
                       double decayMs = 1.0, std::uint32_t seed = 99);

struct Formant
{
    double frequencyHz;
    double bandwidthHz;
};

struct Vowel
{
    double fundamentalHz = 150.0;
    double vibratoCents = 0.0; // depth (either way) of a sinusoidal vibrato
    double vibratoHz = 5.5;
    std::vector<Formant> formants { { 700.0, 80.0 }, { 1200.0, 90.0 }, { 2600.0, 120.0 } };
    double formantScale = 1.0; // multiplies every formant's frequency and bandwidth
    double peak = 0.5;
};

// A vowel-like sound: a band-limited sawtooth (partials falling 6 dB per octave, a tilt that a
// change of frequency scale leaves alone but for its level) through two-pole resonators in
// cascade, unity gain at DC; 10 ms fades at both ends, normalised to `peak`.
std::vector<float> vowel (const Vowel& voice, double rate, std::size_t frames);

// Speech-like material: three vowels in turn (their formants far apart), 0.7 s each, sung at
// 140 Hz with a 20-cent vibrato, so that the envelope moves as in speech while every frame has
// one to measure.
std::vector<float> vowelSequence (double rate);

// Mean of the channels of an interleaved signal.
std::vector<float> mixDown (const std::vector<float>& interleaved, int channels);

// ---- Transients ----------------------------------------------------------------------------

struct ClickMeasures
{
    // Median over clicks of the energy before (onset - 1 ms) over the click window's energy,
    // dB (-120 when nothing comes before). Onset: where the 1 ms RMS envelope first reaches
    // half its maximum in the window, so a smear that loud is taken for the onset itself.
    double preEchoDb = std::numeric_limits<double>::quiet_NaN();
    // Median over clicks of the time holding the central 80 % of the window's energy, ms.
    double spreadMs = std::numeric_limits<double>::quiet_NaN();
    // Click windows found wholly inside the output.
    int clicks = 0;
    // Share of those windows with under 10 % of the median window energy: dropped transients,
    // left out of the medians.
    double lostFraction = 0.0;
    // The common offset found: output clicks sit at inputFrame / speed + offsetFrames.
    long offsetFrames = 0;
};

// Input clicks: peaks of the 1 ms RMS envelope above -20 dB re its maximum, >= 0.1 s apart.
std::vector<double> findClicks (const std::vector<float>& input, double rate, int channels = 1);

// Measures each output click in a window [c - 60 ms, c + 120 ms] (each side at most 0.45 of
// the output click spacing) around c = inputFrame / speed + offset, the one offset in
// -0.1..+0.3 s that maximises the summed 1 ms envelope at those times. The channels' powers are
// summed. Needs at least three input clicks and three measurable output windows.
ClickMeasures measureClicks (const std::vector<double>& inputClickFrames, const std::vector<float>& output,
                             double speed, double rate, int channels = 1);
ClickMeasures measureClicks (const std::vector<float>& input, const std::vector<float>& output, double speed,
                             double rate, int channels = 1);

// ---- Steady tones --------------------------------------------------------------------------

// Median over frames (8192 Blackman-Harris, hop 4096, zero padded to 4x) of the energy within
// +-6 bins (of the unpadded frame) of the harmonics k * f below Nyquist over all other energy
// above 20 Hz, dB. f is each frame's strongest peak between 20 Hz and Nyquist - 1 kHz, or, when
// `fundamentalHz` is given, its strongest peak within 3 % of it. `fundamentalOnly` counts k = 1
// alone (for a sine, where a harmonic is distortion). `skipSeconds` are left out at each end.
double purityDb (const std::vector<float>& tone, double rate, double skipSeconds = 1.0, bool fundamentalOnly = false,
                 double fundamentalHz = 0.0);

// ---- Spectral envelope ---------------------------------------------------------------------

constexpr int envelopeFrameSize = 2048;
constexpr int envelopeHop = 512;

struct SpectralEnvelopes
{
    // Per frame, bins 0..1024 (of rate / 2048 Hz): the power spectrum of a Hann-windowed frame,
    // max-filtered over 400 Hz (so that the envelope runs through the harmonic peaks whatever
    // the fundamental), its log smoothed by a 1.5 ms cepstral lifter, in dB.
    std::vector<std::vector<double>> db;
    // Per frame: energy of the windowed frame (linear).
    std::vector<double> energy;
};

SpectralEnvelopes spectralEnvelopes (const std::vector<float>& x, double rate);

// Frames by which `output` is late on `input` (a multiple of 5 ms): the best cross-correlation
// of their 5 ms RMS envelopes, means removed, within +-0.5 s.
long envelopeLagFrames (const std::vector<float>& input, const std::vector<float>& output, double rate);

// Log-spectral distance of the output's envelope from the input's, dB: per frame, the envelope
// difference over 100..4000 Hz at the bins where the input's envelope is within 40 dB of its
// maximum there, its mean removed, RMS; the mean over the frames whose input energy is within
// 25 dB of the loudest. The output is first shifted earlier by `outputLagFrames`, found by
// envelopeLagFrames when not given.
double envelopeDistanceDb (const std::vector<float>& input, const std::vector<float>& output, double rate,
                           std::optional<long> outputLagFrames = std::nullopt);

// The frequency scale, in semitones within +-12, that best maps the input's envelope onto the
// output's: least summed squared dB difference between E_out(f) and E_in(f / scale) over
// 100..4000 Hz and the same frames as envelopeDistanceDb, each frame's mean removed. A 0.1
// semitone grid, then refined to about 0.01. Positive: the output's formants are higher.
// The smoothing is fixed in Hz, so a scaled envelope is not exactly the smoothed one scaled:
// on the vowel fixture, 5 semitones read as 4.73, -5 as -4.74, 12 as 11.25.
double envelopeShiftSemitones (const std::vector<float>& input, const std::vector<float>& output, double rate,
                               std::optional<long> outputLagFrames = std::nullopt);

// ---- Level ---------------------------------------------------------------------------------

struct Span
{
    std::size_t start = 0;
    std::size_t length = std::numeric_limits<std::size_t>::max(); // to the end
};

// RMS of x over the span (clipped to x), dB re full scale (a full-scale sine is -3.01 dB);
// -300 for silence or an empty span.
double levelDb (const std::vector<float>& x, Span span = {});

// levelDb of the output over its span minus levelDb of the input over its span.
double levelChangeDb (const std::vector<float>& input, const std::vector<float>& output, Span inputSpan = {},
                      Span outputSpan = {});

// ---- Texture of a stretched recording -------------------------------------------------------

struct TextureMeasures
{
    // Mean over loud frames of the RMS over bands of the band-level difference, each frame's
    // mean removed, dB: how far the spectral texture moved.
    double bandLsdDb = std::numeric_limits<double>::quiet_NaN();
    // Mean rise of the band levels from frame to frame (rises only), the output's over the
    // input's: above 1 the stretch added fluctuation (warble), below 1 it smeared.
    double fluxRatio = std::numeric_limits<double>::quiet_NaN();
    // Median spectral flatness of the output minus the input's, dB: below 0 noise and
    // reverberation turned tonal.
    double flatnessChangeDb = std::numeric_limits<double>::quiet_NaN();
};

// Mono. Band levels: 1/6-octave bands from 100 Hz to 15 kHz of 2048-point Hann frames, each
// floored 60 dB below its loudest band; input frame k (hop 512) against the output frame at
// k * 512 / speed (the output carries no latency). Loud frames: within 30 dB of the loudest
// input frame. Flatness: geometric over arithmetic mean of the power over 200 Hz..8 kHz, 4096-point
// Hann frames, hop 1024, frames within 30 dB of the loudest.
TextureMeasures measureTexture (const std::vector<float>& input, const std::vector<float>& output, double speed,
                                double rate);

// ---- Onset timing --------------------------------------------------------------------------

struct OnsetTiming
{
    double delayMs = std::numeric_limits<double>::quiet_NaN();  // median of output minus input / speed
    double jitterMs = std::numeric_limits<double>::quiet_NaN(); // their standard deviation
    double attackMs = std::numeric_limits<double>::quiet_NaN();      // median rise of the output's hits
    double inputAttackMs = std::numeric_limits<double>::quiet_NaN(); // and of the input's
    int hits = 0;
    std::vector<double> inputOnsets, outputOnsets; // of each listed hit, in frames; NaN where left out
};

// Mono. Each hit's onset: the first frame at which the 1 ms RMS envelope reaches half of its
// peak in [t - 10 ms, t + 40 ms] of the input, and in [t / speed - 30 ms, t / speed + 40 ms] of
// the output, t being the hit's listed input frame; its rise: from the envelope's last frame
// under 10 % of that peak to its first at 90 %, both before the peak. Hits whose output window
// runs past the output's end are left out.
OnsetTiming measureOnsetTiming (const std::vector<double>& hitFrames, const std::vector<float>& input,
                                const std::vector<float>& output, double speed, double rate);
} // namespace sound_measures
