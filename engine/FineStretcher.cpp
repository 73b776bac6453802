#include "FineStretcher.h"
#include "FloatingPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr int overlap = LevelRestorer::overlap;
constexpr float fullWindowSum = 0.375f * (float) overlap; // of the frames' Hann window products at any sample
constexpr int kernelHalfWidth = 16;
constexpr int kernelTaps = 2 * kernelHalfWidth;
constexpr int kernelPhases = 512;
constexpr int taperBins = 32;
constexpr int envelopeIterations = 12;
constexpr float envelopeTolerance = 0.23f; // 2 dB in natural log
constexpr float logFloor = -30.0f;         // ln of a magnitude far below any sound
constexpr float largestFormantGain = 6.9f; // ln of 60 dB
constexpr float cancelledSum = 1e-3f;      // of the channels' summed magnitudes: their sum has no phase to speak of
constexpr int shortestHopDivisor = 4;      // an analysis hop under hop / 4 measures the phases too poorly
constexpr double paybackShare = 0.25;      // of the time one-to-one steps borrowed, paid back per frame
constexpr double largestStepChange = 4.0;  // an analysis step stays within 4x of the nominal either way
constexpr double onsetFloor = 1e-6;        // an onset block's least energy of differences per sample
constexpr double onsetJump = 10.0;         // an onset's energy over the mean of the blocks before it
constexpr int onsetSpacingBlocks = 4;      // onsets closer than this are one
constexpr double riseShare = 0.63;         // of a hit's loudest millisecond: 2 dB under it, its rise is over
constexpr float largestIncoherenceLift = 2.0f; // about what frames whose phases disagree fully lose: 6 dB
constexpr float largestShapeGain = 2.0f;       // a body's segment is moved by at most 6 dB either way

// Resampling kernel: a sinc under a Blackman-Harris window of 2 * kernelHalfWidth taps (exact
// at whole positions, so an unshifted pitch passes untouched); each phase's taps sum to one.
double kernelValue (double x)
{
    constexpr double cutoff = 1.0;
    if (std::fabs (x) >= kernelHalfWidth)
        return 0.0;
    const double t = pi * x / kernelHalfWidth;
    const double window = 0.35875 + 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) + 0.01168 * std::cos (3.0 * t);
    const double s = x == 0.0 ? 1.0 : std::sin (pi * cutoff * x) / (pi * cutoff * x);
    return cutoff * s * window;
}
} // namespace

FineStretcher::FineStretcher (VarnelCore& c) noexcept : core (c)
{
}

FineStretcher* FineStretcher::create (VarnelCore& core) noexcept
{
    void* place = core.allocate ("FineStretcher", sizeof (FineStretcher));
    if (place == nullptr)
        return nullptr;
    auto* stretcher = new (place) FineStretcher (core);
    if (! stretcher->build())
    {
        stretcher->destroy();
        return nullptr;
    }
    return stretcher;
}

void FineStretcher::destroy() noexcept
{
    if (transform != nullptr)
        transform->~HartleyTransform();
    if (envelopeTransform != nullptr)
        envelopeTransform->~HartleyTransform();
    transform = envelopeTransform = nullptr;
    // The memory itself belongs to the core's blocks.
    this->~FineStretcher();
}

bool FineStretcher::build() noexcept
{
    // Four times the classic frame (about 93 ms): partials a semitone apart down to about 100 Hz
    // stay resolved, and a stretched texture keeps its slow fluctuation rather than a new, faster one.
    N = 4 * selectFrameSize ((int) core.sampleRate).frameSize;
    half = N / 2;
    hop = N / overlap;
    bins = half;
    channels = core.numChannels;
    stretchedSize = 8 * N;
    stretchedRing = RingIndex (stretchedSize);
    onsetBlock = N / 16;
    // Where the frames step one to one anyway, they do so while an onset lies within the middle
    // half of their window: enough for the attack to come out as it went in; the frames beyond see
    // only their side of it.
    onsetReach = N / 4;
    onsetSpan = N / 4;
    // Where they stretch, the frame over an onset holds up to about 15 ms after the attack as they
    // went in; the frames after it see the input from 1.5 ms after the attack on, and stretch the body.
    lockSpan = 5 * N / 32;
    attackSpan = N / 64;
    // Pitched down, the resampler draws what that frame holds out: its end comes out at most 5 ms
    // late (at 7 ms, a kick's main peak 6 ms after its click came out late enough to read as the
    // hit's start, with the click before it; under 5 ms, the hits come out quieter).
    heldLateness = (int) std::lround (0.005 * core.sampleRate);
    // The envelope of the body is followed for about 46 ms of input after the attack, and that of
    // what precedes it, pitched down, for a hop of stretched signal.
    bodyReach = N / 2;
    beforeAttackReach = hop;
    // The peaks of the input's power fall by half in 5 ms: over half a cycle of a low tone, the
    // rise of a hit still shows.
    peakFall = (float) std::exp2 (-(double) powerBlock / (0.005 * core.sampleRate));
    cepstralOrder = (int) std::lround (0.002 * core.sampleRate);
    // The envelope follows a voice's formants from a frame half as long as the stretch's.
    envelopeSize = N / 2;

    void* place = core.allocate ("FineTransform", sizeof (HartleyTransform));
    if (place == nullptr)
        return false;
    transform = new (place) HartleyTransform (N);
    if (! transform->isValid() || ! phases.build (core, N, hop))
        return false;
    void* envelopePlace = core.allocate ("fineEnvelopeTransform", sizeof (HartleyTransform));
    if (envelopePlace == nullptr)
        return false;
    envelopeTransform = new (envelopePlace) HartleyTransform (envelopeSize);
    if (! envelopeTransform->isValid())
        return false;

    window = core.allocateFloats ("fineWindow", N);
    kernel = core.allocateFloats ("fineKernel", (kernelPhases + 1) * kernelTaps);
    magnitude = core.allocateFloats ("fineMagnitude", bins);
    previousRe = core.allocateFloats ("finePreviousRe", bins);
    previousIm = core.allocateFloats ("finePreviousIm", bins);
    inputRe = core.allocateFloats ("fineInputRe", bins);
    inputIm = core.allocateFloats ("fineInputIm", bins);
    outputRe = core.allocateFloats ("fineOutputRe", bins);
    outputIm = core.allocateFloats ("fineOutputIm", bins);
    rotationRe = core.allocateFloats ("fineRotationRe", bins);
    rotationIm = core.allocateFloats ("fineRotationIm", bins);
    advanceRe = core.allocateFloats ("fineAdvanceRe", bins);
    advanceIm = core.allocateFloats ("fineAdvanceIm", bins);
    envelope = core.allocateFloats ("fineEnvelope", envelopeSize);
    cepstrum = core.allocateFloats ("fineCepstrum", envelopeSize);
    envelopeWindow = core.allocateFloats ("fineEnvelopeWindow", envelopeSize);
    envelopeMagnitude = core.allocateFloats ("fineEnvelopeMagnitude", envelopeSize / 2);
    formantGain = core.allocateFloats ("fineFormantGain", bins);
    missing = core.allocateFloats ("fineMissing", stretchedSize);
    inputPower = core.allocateFloats ("fineInputPower", powerRing.size());
    inputPeaks = core.allocateFloats ("fineInputPeaks", powerRing.size());
    framePowers = core.allocateFloats ("fineFramePowers", stretchedSize);
    givenPowers = core.allocateFloats ("fineGivenPowers", stretchedSize);
    noiseGain = core.allocateFloats ("fineNoiseGain", bins);
    coherentWeights = core.allocateFloats ("fineCoherentWeights", stretchedSize);
    onsetWindow = core.allocateFloats ("fineOnsetWindow", N);
    if (! (missing && inputPower && inputPeaks && framePowers && givenPowers && noiseGain && coherentWeights && onsetWindow && window && kernel && magnitude && previousRe && previousIm && inputRe && inputIm && outputRe && outputIm && rotationRe && rotationIm
           && advanceRe && advanceIm && envelope && cepstrum && envelopeWindow && envelopeMagnitude && formantGain))
        return false;
    for (int ch = 0; ch < channels; ++ch)
    {
        frame[ch] = core.allocateFloats ("fineFrame", N);
        spectrumRe[ch] = core.allocateFloats ("fineSpectrumRe", bins);
        spectrumIm[ch] = core.allocateFloats ("fineSpectrumIm", bins);
        stretched[ch] = core.allocateFloats ("fineStretched", stretchedSize);
        if (! (frame[ch] && spectrumRe[ch] && spectrumIm[ch] && stretched[ch]))
            return false;
    }

    // Hann for analysis and synthesis: its square sums to 3/8 of the overlap at every sample.
    for (int i = 0; i < N; ++i)
        window[i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / N));
    windowScale = 1.0f / ((float) N * 0.375f * (float) overlap);
    // Pitched down, the frames over an attack see only the middle quarter of their window, as the
    // resampler draws what they hold out by the pitch's reciprocal.
    std::fill_n (onsetWindow, N, 0.0f);
    for (int i = 0; i < onsetSpan; ++i)
        onsetWindow[half - onsetSpan / 2 + i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / onsetSpan));
    analysisWindow = window;
    for (int i = 0; i < envelopeSize; ++i)
        envelopeWindow[i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / envelopeSize));
    level.prepare (window, hop);

    for (int phase = 0; phase <= kernelPhases; ++phase)
    {
        const double fraction = (double) phase / kernelPhases;
        float* row = kernel + phase * kernelTaps;
        double sum = 0.0;
        for (int j = 0; j < kernelTaps; ++j)
            sum += (row[j] = (float) kernelValue (fraction + kernelHalfWidth - 1 - j));
        for (int j = 0; j < kernelTaps; ++j)
            row[j] = (float) (row[j] / sum);
    }
    reset();
    return true;
}

void FineStretcher::reset() noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        std::fill_n (stretched[ch], stretchedSize, 0.0f);
        previousSample[ch] = 0.0f;
    }
    std::fill_n (missing, stretchedSize, 0.0f);
    std::fill_n (inputPower, powerRing.size(), 0.0f);
    std::fill_n (inputPeaks, powerRing.size(), 0.0f);
    poweredUpTo = 0;
    std::fill_n (shapeGains, shapeSegments, 1.0f);
    shapeGainBefore = 1.0f;
    heldEndAt = 0;
    heldCount = 0;
    std::fill_n (framePowers, stretchedSize, 0.0f);
    std::fill_n (givenPowers, stretchedSize, 0.0f);
    std::fill_n (noiseGain, bins, 1.0f);
    std::fill_n (coherentWeights, stretchedSize, 0.0f);
    seenFirst = 0;
    seenEnd = N;
    std::fill_n (previousRe, bins, 1.0f);
    std::fill_n (previousIm, bins, 0.0f);
    std::fill_n (outputRe, bins, 1.0f);
    std::fill_n (outputIm, bins, 0.0f);
    std::fill_n (rotationRe, bins, 1.0f);
    std::fill_n (rotationIm, bins, 0.0f);
    std::fill_n (advanceRe, bins, 1.0f);
    std::fill_n (advanceIm, bins, 0.0f);
    std::fill_n (formantGain, bins, 1.0f);
    onsetCount = 0;
    detectedUpTo = 0;
    silentCount = 0;
    silentSpanOpen = false;
    livenessUpTo = 0;
    liveEnd = 0;
    blockEnergyCount = 0;
    framesMade = 0;
    consumed = 0;
    // Frames start a whole window before the first input frame, stepping one to one, so the
    // first input frame gets a full overlap; the output starts exactly there.
    nextCentre = idealCentre = -N;
    analysedCentre = 0;
    history = History::none;
    overOnset = false;
    stretching = false;
    heldAttack = -1;
    heldAttackAt = 0;
    resampled = N + half;
    clearedUpTo = 0;
    level.reset();
    phases.reset();
}

float FineStretcher::inputSample (int channel, long long frameIndex) const noexcept
{
    if (frameIndex < consumed || frameIndex >= inputEnd())
        return 0.0f;
    return core.inputFeed[channel][(core.feedRead + (int) (frameIndex - consumed)) & VarnelCore::queueMask];
}

FrameTag FineStretcher::inputTag (long long frameIndex) const noexcept
{
    if (frameIndex < consumed || frameIndex >= inputEnd())
        return { core.speed, core.pitch, 0 };
    return core.tagDataFeed[(core.feedRead + (int) (frameIndex - consumed)) & VarnelCore::queueMask];
}

// Onsets: a block whose energy of first differences (which favours attacks over steady low
// tones) jumps well above the blocks before it.
void FineStretcher::detectOnsets() noexcept
{
    constexpr int history = 8; // blocks whose mean energy a jump stands against
    while (detectedUpTo + onsetBlock <= inputEnd())
    {
        double energy = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            float last = previousSample[ch];
            for (long long i = detectedUpTo; i < detectedUpTo + onsetBlock; ++i)
            {
                const float x = inputSample (ch, i);
                energy += (double) (x - last) * (x - last);
                last = x;
            }
            previousSample[ch] = last;
        }
        double mean = 0.0;
        for (int i = 0; i < blockEnergyCount; ++i)
            mean += blockEnergies[i] / blockEnergyCount;
        const bool sudden = energy > onsetFloor * onsetBlock && energy > onsetJump * mean;
        const bool recent = onsetCount > 0 && detectedUpTo - onsets[onsetCount - 1] < onsetSpacingBlocks * onsetBlock;
        if (sudden && ! recent && blockEnergyCount == history)
        {
            if (onsetCount == maxOnsets)
            {
                std::copy (onsets + 1, onsets + maxOnsets, onsets);
                std::copy (attacks + 1, attacks + maxOnsets, attacks);
                std::copy (anchors + 1, anchors + maxOnsets, anchors);
                --onsetCount;
            }
            // Pitched down, the resampler draws what the frame over the onset holds one to one out
            // by the pitch's reciprocal: anchored before the hit has risen, the hit comes out late
            // by twice the gap, so there the frames put it on time where it has risen. Elsewhere
            // they keep to the block: anchored at the rise, the stretched body after a hit came
            // out thinner (2 to 4 dB 10 ms after it). Either way the frame over it holds the
            // attack from its steepest sample.
            const bool pitchedDown = inputTag (detectedUpTo).pitch < 1.0f;
            attacks[onsetCount] = steepestIn (detectedUpTo);
            anchors[onsetCount] = pitchedDown ? risenIn (detectedUpTo) : detectedUpTo;
            onsets[onsetCount++] = detectedUpTo;
        }
        if (blockEnergyCount < history)
            blockEnergies[blockEnergyCount++] = energy;
        else
        {
            std::copy (blockEnergies + 1, blockEnergies + history, blockEnergies);
            blockEnergies[history - 1] = energy;
        }
        detectedUpTo += onsetBlock;
    }
}

// Where in the onset block at start the input moves most from one sample to the next: the attack.
long long FineStretcher::steepestIn (long long start) const noexcept
{
    long long steepest = start;
    float largest = -1.0f;
    for (long long i = start; i < start + onsetBlock; ++i)
    {
        float change = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float d = inputSample (ch, i) - inputSample (ch, i - 1);
            change += d * d;
        }
        if (change > largest)
        {
            largest = change;
            steepest = i;
        }
    }
    return steepest;
}

// Where the hit in the onset block at start has risen: going back from the block's loudest
// millisecond, the first sample of the run within riseShare of its power, searched as far back as
// a block before the block (the power at each sample taken over the millisecond centred there).
long long FineStretcher::risenIn (long long start) const noexcept
{
    const int length = std::max (1, (int) std::lround (0.001 * core.sampleRate));
    const auto squares = [this] (long long i) {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            sum += (double) inputSample (ch, i) * inputSample (ch, i);
        return sum;
    };
    // The power over the millisecond ending at each sample, running forward to the loudest...
    double power = 0.0;
    for (long long i = start - length + 1; i <= start; ++i)
        power += squares (i);
    double loudest = power;
    long long peak = start;
    for (long long i = start + 1; i < start + onsetBlock; ++i)
    {
        power += squares (i) - squares (i - length);
        if (power > loudest)
        {
            loudest = power;
            peak = i;
        }
    }
    // ...and back from it while it stays within riseShare.
    power = loudest;
    long long risen = peak;
    for (; risen > start - onsetBlock; --risen)
    {
        power += squares (risen - length) - squares (risen);
        if (power < riseShare * loudest)
            break;
    }
    return risen - length / 2;
}

// Filler that reset and flush put in is never emitted; its spans are noted as the input comes.
void FineStretcher::followLiveness() noexcept
{
    for (; livenessUpTo < inputEnd(); ++livenessUpTo)
    {
        const bool live = inputTag (livenessUpTo).live != 0;
        if (live)
            liveEnd = livenessUpTo + 1;
        if (live == ! silentSpanOpen)
            continue;
        if (live)
        {
            silentEnd[silentCount - 1] = livenessUpTo;
            silentSpanOpen = false;
            continue;
        }
        if (silentCount == maxSilentSpans)
        {
            std::copy (silentStart + 1, silentStart + maxSilentSpans, silentStart);
            std::copy (silentEnd + 1, silentEnd + maxSilentSpans, silentEnd);
            --silentCount;
        }
        silentStart[silentCount] = livenessUpTo;
        silentEnd[silentCount++] = std::numeric_limits<long long>::max();
        silentSpanOpen = true;
    }
}

bool FineStretcher::isLive (double inputPosition) const noexcept
{
    if (inputPosition < 0.0)
        return false;
    const auto frameIndex = (long long) inputPosition;
    for (int i = 0; i < silentCount; ++i)
        if (frameIndex >= silentStart[i] && frameIndex < silentEnd[i])
            return false;
    return true;
}

long long FineStretcher::anchorAfter (long long frameIndex) const noexcept
{
    for (int i = 0; i < onsetCount; ++i)
        if (onsets[i] > frameIndex)
            return anchors[i];
    return -1;
}

bool FineStretcher::onsetWithin (long long first, long long last) const noexcept
{
    for (int i = 0; i < onsetCount; ++i)
        if (onsets[i] + onsetBlock > first && onsets[i] < last)
            return true;
    return false;
}

void FineStretcher::consumeInputBefore (long long frameIndex) noexcept
{
    const long long count = std::min (frameIndex, inputEnd()) - consumed;
    if (count <= 0)
        return;
    core.feedRead = (core.feedRead + (int) count) & VarnelCore::queueMask;
    core.pendingInput -= (int) count;
    consumed += count;
    int kept = 0;
    for (int i = 0; i < onsetCount; ++i)
        if (onsets[i] + N >= consumed)
        {
            attacks[kept] = attacks[i];
            anchors[kept] = anchors[i];
            onsets[kept++] = onsets[i];
        }
    onsetCount = kept;
}

bool FineStretcher::outputHasRoom() const noexcept
{
    // A frame yields a hop of stretched signal, read at a pitch ratio of at least 1/4.
    return core.outputAvailable <= VarnelCore::queueSize - (4 * hop + 8);
}

bool FineStretcher::canMakeFrame() const noexcept
{
    const long long centre = std::llround (nextCentre);
    const bool inputReady = centre + half + onsetBlock <= inputEnd() || core.frozen;
    const bool ringHasRoom = (framesMade + overlap + 1) * hop - ((long long) resampled - kernelHalfWidth) <= stretchedSize;
    return inputReady && ringHasRoom && outputHasRoom();
}

int FineStretcher::process() noexcept
{
    varnel::enableFlushToZero();
    followLiveness();
    detectOnsets();
    measureInputPower();
    if (core.frozen)
    {
        // Frozen before anything was analysed there is nothing to sustain.
        if (history != History::none && canMakeFrame())
            makeFrame();
    }
    else
        while (canMakeFrame())
            makeFrame();
    return core.outputAvailable;
}

void FineStretcher::makeFrame() noexcept
{
    const long long centre = std::llround (nextCentre);
    const FrameTag tag = inputTag (std::max (centre, 0LL));
    FrameKind kind = FrameKind::sustained;
    if (core.frozen)
    {
        // Sustaining needs the last window's spectrum and its partials' frequencies, which
        // frames passed through leave unmeasured: the last two windows are analysed now.
        if (history == History::passed)
        {
            windowInput (analysedCentre - hop, WindowCut::whole);
            analyse (analysedCentre - hop);
            lockPhases (true, 0.0);
            history = History::inputPhases;
            windowInput (analysedCentre, WindowCut::whole);
            analyse (analysedCentre);
            lockPhases (false, (double) hop);
        }
        sustainPhases();
        history = History::ownPhases;
    }
    else
    {
        const FramePlan plan = planFrame (centre, tag);
        stretching = plan.stretching;
        kind = plan.kind;
        if (kind != FrameKind::sustained)
        {
            windowInput (centre, plan.cut, plan.shortWindow, plan.heldSpan);
            if (kind == FrameKind::analysed)
            {
                analyse (centre);
                history = lockPhases (plan.restart, (double) (centre - analysedCentre)) ? History::inputPhases : History::ownPhases;
            }
            else
                history = History::passed;
            analysedCentre = centre;
        }
        else
        {
            sustainPhases();
            history = History::ownPhases;
        }
        overOnset = plan.holdsOnset;
    }
    if (kind == FrameKind::passed)
        passThrough();
    else
    {
        if (core.formantReciprocal != 1.0f)
            findEnvelope();
        synthesise (core.frozen ? core.pitch : tag.pitch);
    }
    restoreCoverage (framesMade * hop);
    shapeBeforeAttacks (framesMade * hop);
    shapeBody (framesMade * hop);
    level.restore (stretched, channels, stretchedRing.mask, framesMade);
    frameCentre[frameRing (framesMade)] = (double) centre;
    frameIdeal[frameRing (framesMade)] = idealCentre;
    framePitch[frameRing (framesMade)] = core.frozen ? core.pitch : tag.pitch;
    ++framesMade;

    if (! core.frozen)
        nextCentre += nextAnalysisStep();
    resample();
    // A hop before the next window is kept: a freeze after frames passed through analyses it.
    consumeInputBefore (std::min ({ std::llround (nextCentre) - half - hop, detectedUpTo, livenessUpTo }));
}

FineStretcher::FramePlan FineStretcher::planFrame (long long centre, const FrameTag& tag) const noexcept
{
    FramePlan plan;
    // Where the frames stretch (their analysis step is not the synthesis hop), one-to-one frames
    // over the onset would play the body after the attack at the input's pace, which then falls
    // short of or runs past the stretch: only the frame nearest the onset holds it (the frames
    // before it step one to one, hop apart, so there is one).
    plan.stretching = tag.speed != tag.pitch;
    // It holds at most lockSpan of output: the span comes out at the input's pace, drawn out by
    // the resampler where it lowers the pitch, and shortened by the speed where it speeds up, so
    // that the body after it is where the stretch puts it.
    plan.heldSpan = (long long) ((float) lockSpan * std::min (1.0f, tag.pitch) / std::max (1.0f, tag.speed));
    // Pitched down, the resampler plays that span slower than the stretch: whatever lies in it
    // (a kick's main peak after its click) comes out late by its distance from the attack times
    // 1 / pitch - 1 / speed, which stays within heldLateness.
    const float lateness = 1.0f / tag.pitch - 1.0f / tag.speed;
    if (tag.pitch < 1.0f && lateness > 0.0f)
        plan.heldSpan = std::min (plan.heldSpan, (long long) ((float) heldLateness / lateness));
    // The resampler draws a pitch-lowered stretch out by the pitch's reciprocal, the one-to-one
    // frames over an onset included: their reach shrinks by as much, so that the attack and the
    // body after it do not come out as much longer and louder.
    const auto reach = (long long) ((float) onsetReach * std::min (1.0f, tag.pitch));
    plan.holdsOnset = plan.stretching ? ! overOnset && onsetWithin (centre - hop / 2 + onsetBlock, centre + hop / 2 + 1)
                                     : onsetWithin (centre - reach, centre + reach);
    const long long analysisHop = centre - analysedCentre;
    const bool lastAnalysed = history == History::inputPhases || history == History::ownPhases;
    const bool phasesAreInputs = history == History::inputPhases || history == History::passed;
    // A hop much shorter than the synthesis hop measures the phases poorly: the spectrum barely
    // moved, so the last one is sustained instead.
    const bool barelyMoved = lastAnalysed && ! plan.holdsOnset && ! overOnset && analysisHop < hop / shortestHopDivisor;
    if (phasesAreInputs && analysisHop == hop && tag.pitch == 1.0f && core.formantReciprocal == 1.0f)
        plan.kind = FrameKind::passed; // the transforms would give the window back as it is
    else if (! barelyMoved)
        plan.kind = FrameKind::analysed;

    if (plan.stretching)
        plan.cut = plan.holdsOnset ? WindowCut::attack : WindowCut::ownSide;
    else
        plan.cut = plan.kind == FrameKind::analysed && ! plan.holdsOnset ? WindowCut::ownSide : WindowCut::whole;
    plan.shortWindow = ! plan.stretching && plan.holdsOnset && tag.pitch < 1.0f;
    // After frames passed through, the phases start again from the input's, as they were.
    plan.restart = history == History::none || history == History::passed || (plan.holdsOnset && ! overOnset);
    return plan;
}

// Before the first input frame, and over an onset, frames step one to one; elsewhere by the
// stretch, paying back over the following frames what the one-to-one steps borrowed.
double FineStretcher::nextAnalysisStep() noexcept
{
    const FrameTag tag = inputTag (std::max (std::llround (nextCentre), 0LL));
    const double nominal = (double) hop * tag.speed / tag.pitch;
    if (nextCentre < 0.0)
    {
        idealCentre = nextCentre + hop;
        return hop;
    }
    // idealCentre is where the next frame would be without the one-to-one steps.
    idealCentre += nominal;
    if (overOnset && ! stretching)
        return hop;
    const double owed = idealCentre - nextCentre - nominal;
    double step = nominal + paybackShare * owed;
    const long long anchor = anchorAfter (std::llround (nextCentre));
    if (anchor >= 0)
    {
        // An onset ahead: the frames make for the one-to-one line that holds its anchor at the
        // centre of the frame the stretch alone would put there, so that the attack stays on time.
        const double framesAway = ((double) anchor - idealCentre) / nominal;
        step = (double) anchor - framesAway * hop - nextCentre;
    }
    return std::clamp (step, nominal / largestStepChange, largestStepChange * nominal);
}

// The input around centre under the window, centred on the frame's middle (zero phase there),
// so that a steady partial's phase does not depend on where the window starts.
void FineStretcher::windowInput (long long centre, WindowCut cut, bool shortWindow, long long heldSpan) noexcept
{
    analysisWindow = shortWindow ? onsetWindow : window;
    // A frame that does not step one to one over an onset sees only its own side of it: its
    // phases would spread the attack over the whole window, before the attack as well as after.
    long long first = centre - half, end = centre + half;
    const long long after = stretching ? attackSpan : 0;
    for (int i = 0; cut != WindowCut::whole && i < onsetCount; ++i)
    {
        if (cut == WindowCut::attack)
        {
            if (attacks[i] + heldSpan > first && attacks[i] + heldSpan < end)
            {
                end = attacks[i] + heldSpan;
                heldAttack = attacks[i];
                heldAttackAt = framesMade * hop + half + (attacks[i] - centre);
                heldEndAt = heldAttackAt + heldSpan;
                holdAttack (anchors[i], heldAttackAt + (anchors[i] - attacks[i]));
            }
        }
        else if (onsets[i] > centre && onsets[i] < end)
            end = onsets[i];
        else if (onsets[i] <= centre && attacks[i] + after > first)
        {
            first = after > 0 ? attacks[i] + after : onsets[i];
            // Stepping further than the hop, the frames after the attack would put what follows
            // it before the held attack in the stretched signal.
            if (after > 0 && attacks[i] == heldAttack)
                first = std::max (first, centre - half + heldAttackAt + after - framesMade * hop);
        }
    }
    seenFirst = (int) (first - (centre - half));
    seenEnd = (int) (end - (centre - half));
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = frame[ch];
        for (int i = 0; i < N; ++i)
        {
            const long long at = centre - half + i;
            x[(i + half) & (N - 1)] = at >= first && at < end ? inputSample (ch, at) * analysisWindow[i] : 0.0f;
        }
    }
}

// The spectrum of the window centred on centre, which windowInput left in the frames.
void FineStretcher::analyse (long long centre) noexcept
{
    std::fill_n (magnitude, bins, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = frame[ch];
        transform->forward (x);
        float* re = spectrumRe[ch];
        float* im = spectrumIm[ch];
        re[0] = x[0];
        im[0] = 0.0f;
        // The output's frame centres all fall on even samples: the Nyquist bin, whose phase turns
        // by half a cycle every sample, keeps its sign only from an even input centre.
        nyquist[ch] = (centre & 1) != 0 ? -x[half] : x[half];
        for (int k = 1; k < bins; ++k)
        {
            const float a = x[k], b = x[k + half];
            re[k] = 0.5f * (a + b);
            im[k] = 0.5f * (b - a);
        }
        for (int k = 0; k < bins; ++k)
            magnitude[k] += std::sqrt (re[k] * re[k] + im[k] * im[k]);
    }
    analyseEnvelopeFrame (centre);
}

// The magnitudes of the shorter frame the envelope is found on, summed over the channels.
void FineStretcher::analyseEnvelopeFrame (long long centre) noexcept
{
    const int size = envelopeSize, middle = size / 2;
    std::fill_n (envelopeMagnitude, middle, 0.0f);
    float* const x = cepstrum; // free until the envelope is found
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < size; ++i)
            x[(i + middle) & (size - 1)] = inputSample (ch, centre - middle + i) * envelopeWindow[i];
        envelopeTransform->forward (x);
        envelopeMagnitude[0] += std::fabs (x[0]);
        for (int k = 1; k < middle; ++k)
        {
            const float a = x[k], b = x[k + middle];
            envelopeMagnitude[k] += 0.5f * std::sqrt ((a + b) * (a + b) + (b - a) * (b - a));
        }
    }
}

// The windowed input straight to the output, as an analysis and synthesis with every phase the
// input's would put it (the inverse transform's factor N included).
void FineStretcher::passThrough() noexcept
{
    const long long start = framesMade * hop;
    const float scale = (float) N * windowScale;
    double energy = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = frame[ch];
        float* out = stretched[ch];
        for (int i = 0; i < N; ++i)
        {
            const float v = x[(i + half) & (N - 1)];
            energy += (double) v * v;
            const float given = v * window[i] * scale;
            out[stretchedRing (start + i)] += given;
            framePowers[stretchedRing (start + i)] += given * given;
            givenPowers[stretchedRing (start + i)] += given * given;
        }
    }
    noteWindow (start);
    level.addFrame (framesMade, energy, overOnset);
}

// The output phases of an analysed frame: from the input's after an onset or at a start, else
// integrated from the last frame's. The rotation (output over input, found on the channels' sum)
// then turns every channel alike. Returns whether every bin's output phase is now its input's.
bool FineStretcher::lockPhases (bool restart, double analysisHop) noexcept
{
    const bool phasesWereInputs = history == History::inputPhases || history == History::passed;
    measureInputPhases();
    // Frames passed through leave no analysis to measure frequencies against.
    const bool lastAnalysed = history == History::inputPhases || history == History::ownPhases;
    phases.measure (magnitude, inputRe, inputIm, previousRe, previousIm, lastAnalysed ? analysisHop : 0.0);
    // A hop of none measures no frequency: the phases start from the input's as well. Phases
    // that are the input's and step one to one stay the input's: the frame is the input's own.
    const bool fromInput = restart || analysisHop <= 0.0 || (phasesWereInputs && analysisHop == (double) hop);
    if (fromInput)
    {
        std::fill_n (noiseGain, bins, 1.0f);
        startFromInput();
        phases.restart();
    }
    else
    {
        phases.integrate (inputRe, inputIm, outputRe, outputIm);
        // A stretch that holds each moment longer would keep the noise between the partials as
        // steady sinusoids; a window cut at an onset holds a hit's body, which stays as it is.
        if (analysisHop < (double) hop && ! windowCut())
            phases.scatterNoise (outputRe, outputIm, noiseGain);
        else
            std::fill_n (noiseGain, bins, 1.0f);
        for (int k = 0; k < bins; ++k)
        {
            rotationRe[k] = outputRe[k] * inputRe[k] + outputIm[k] * inputIm[k];
            rotationIm[k] = outputIm[k] * inputRe[k] - outputRe[k] * inputIm[k];
        }
    }
    std::copy_n (inputRe, bins, previousRe);
    std::copy_n (inputIm, bins, previousIm);
    return fromInput;
}

// The unit phasor of each bin of the channels' sum.
void FineStretcher::measureInputPhases() noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        float re = 0.0f, im = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            re += spectrumRe[ch][k];
            im += spectrumIm[ch][k];
        }
        const float length = std::sqrt (re * re + im * im);
        // Channels that cancel in the sum leave the first channel's phase.
        if (length < cancelledSum * magnitude[k] || length == 0.0f)
        {
            re = spectrumRe[0][k];
            im = spectrumIm[0][k];
        }
        const float norm = std::sqrt (re * re + im * im);
        inputRe[k] = norm > 0.0f ? re / norm : 1.0f;
        inputIm[k] = norm > 0.0f ? im / norm : 0.0f;
    }
}

void FineStretcher::startFromInput() noexcept
{
    std::copy_n (inputRe, bins, outputRe);
    std::copy_n (inputIm, bins, outputIm);
    std::fill_n (rotationRe, bins, 1.0f);
    std::fill_n (rotationIm, bins, 0.0f);
}

// The last spectrum again, every bin's phase advanced by one more hop of its partial.
void FineStretcher::sustainPhases() noexcept
{
    phases.writeAdvances (advanceRe, advanceIm);
    for (int k = 0; k < bins; ++k)
    {
        const float c = advanceRe[k], s = advanceIm[k];
        const float re = rotationRe[k] * c - rotationIm[k] * s, im = rotationIm[k] * c + rotationRe[k] * s;
        const float norm = std::sqrt (re * re + im * im);
        rotationRe[k] = norm > 0.0f ? re / norm : 1.0f;
        rotationIm[k] = norm > 0.0f ? im / norm : 0.0f;
        outputRe[k] = previousRe[k] * rotationRe[k] - previousIm[k] * rotationIm[k];
        outputIm[k] = previousIm[k] * rotationRe[k] + previousRe[k] * rotationIm[k];
    }
}

// The true envelope of the channels' sum: the cepstrally smoothed log spectrum, raised to the
// spectrum wherever the spectrum stands above it, until it runs through the peaks. The formant
// gain of bin k then reads it at k * r.
void FineStretcher::findEnvelope() noexcept
{
    const int size = envelopeSize, middle = size / 2;
    float* const target = frame[0]; // free between analysis and synthesis
    for (int k = 0; k < middle; ++k)
        target[k] = std::max (logFloor, std::log (envelopeMagnitude[k] + 1e-20f));
    for (int k = 0; k < middle; ++k)
        envelope[k] = target[k];

    for (int iteration = 0; iteration < envelopeIterations; ++iteration)
    {
        // The log spectrum as an even sequence; its Hartley transform is its cepstrum.
        for (int k = 0; k < middle; ++k)
            cepstrum[k] = std::max (target[k], envelope[k]);
        cepstrum[middle] = cepstrum[middle - 1];
        for (int k = 1; k < middle; ++k)
            cepstrum[size - k] = cepstrum[k];
        envelopeTransform->fht (cepstrum);
        for (int q = cepstralOrder + 1; q < size - cepstralOrder; ++q)
            cepstrum[q] = 0.0f;
        envelopeTransform->fht (cepstrum);
        float highest = 0.0f;
        for (int k = 0; k < middle; ++k)
        {
            envelope[k] = cepstrum[k] / (float) size;
            highest = std::max (highest, target[k] - envelope[k]);
        }
        if (highest < envelopeTolerance)
            break;
    }

    // The warp moves the envelope; it does not make the frame louder than it was (where it would,
    // the spectrum was sparse: a bin far below the envelope's peak took the peak's level).
    const float r = core.formantReciprocal;
    const float binsPerBin = (float) envelopeSize / (float) N;
    const auto envelopeAt = [&] (float x) {
        x = std::min (x * binsPerBin, (float) (middle - 1));
        const int n = std::min ((int) x, middle - 2);
        return envelope[n] + (envelope[n + 1] - envelope[n]) * (x - (float) n);
    };
    double before = 0.0, after = 0.0;
    for (int k = 0; k < bins; ++k)
    {
        formantGain[k] = std::exp (std::min (envelopeAt ((float) k * r) - envelopeAt ((float) k), largestFormantGain));
        before += (double) magnitude[k] * magnitude[k];
        after += (double) magnitude[k] * magnitude[k] * formantGain[k] * formantGain[k];
    }
    if (after > before)
    {
        const float scale = (float) std::sqrt (before / after);
        for (int k = 0; k < bins; ++k)
            formantGain[k] *= scale;
    }
}

void FineStretcher::synthesise (float pitch) noexcept
{
    // Nothing above the frequency the resampler will move to the Nyquist frequency.
    const int limit = pitch > 1.0f ? std::max (taperBins + 1, (int) ((float) bins / pitch)) : bins;
    const bool shaped = core.formantReciprocal != 1.0f;
    const long long start = framesMade * hop;
    // Stretching, a frame gives nothing where its window was cut: the phases it was given
    // would spread the body it saw back over the attack.
    const int from = stretching ? seenFirst : 0, to = stretching ? seenEnd : N;
    double power = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        // Of the frame's power, the share it has without the noise's gain.
        double withGain = 0.0, withoutGain = 0.0;
        float* x = frame[ch];
        const float* re = spectrumRe[ch];
        const float* im = spectrumIm[ch];
        for (int k = 0; k < bins; ++k)
        {
            float gain = (shaped ? formantGain[k] : 1.0f) * noiseGain[k];
            if (k >= limit)
                gain = 0.0f;
            else if (limit < bins && k >= limit - taperBins)
                gain *= 0.5f - 0.5f * std::cos ((float) pi * (float) (limit - k) / (float) taperBins);
            const float yRe = gain * (re[k] * rotationRe[k] - im[k] * rotationIm[k]);
            const float yIm = gain * (im[k] * rotationRe[k] + re[k] * rotationIm[k]);
            const double binPower = (double) yRe * yRe + (double) yIm * yIm;
            withGain += binPower;
            withoutGain += binPower / ((double) noiseGain[k] * noiseGain[k]);
            if (k == 0)
            {
                x[0] = yRe;
                x[half] = limit < bins ? 0.0f : nyquist[ch] * (shaped ? formantGain[bins - 1] : 1.0f);
            }
            else
            {
                x[k] = yRe - yIm;
                x[k + half] = yRe + yIm;
            }
        }
        transform->inverse (x);
        const float share = withGain > 0.0 ? (float) (withoutGain / withGain) : 1.0f;
        float* out = stretched[ch];
        for (int i = 0; i < N; ++i)
        {
            const float v = x[(i + half) & (N - 1)];
            power += (double) share * v * v;
            if (i >= from && i < to)
            {
                const float given = v * window[i] * windowScale;
                out[stretchedRing (start + i)] += given;
                framePowers[stretchedRing (start + i)] += given * given * share;
                givenPowers[stretchedRing (start + i)] += given * given;
            }
        }
    }
    noteWindow (start);
    // The inverse transform scales by N.
    level.addFrame (framesMade, power / ((double) N * N), overOnset);
}

// What the frame just synthesised at start weighs in the stretched samples it reaches. A frame
// whose window was cut or shortened at an onset leaves a gap in the frames' summed window products
// around the onset: unmended, what follows the hit comes out thin.
void FineStretcher::noteWindow (long long start) noexcept
{
    const bool cut = windowCut();
    for (int i = 0; i < N; ++i)
    {
        const float seen = i >= seenFirst && i < seenEnd ? analysisWindow[i] : 0.0f;
        const float weight = window[i] * seen / fullWindowSum;
        coherentWeights[stretchedRing (start + i)] += weight * weight;
        if (cut)
            missing[stretchedRing (start + i)] += window[i] * (window[i] - seen);
    }
}

// The hop at start, which no later frame reaches, divided by the share of the summed window
// products its frames gave it; a share under a quarter is taken as a quarter (there the frames
// hold little but their windows' tails). Where the frames stretch, the hop is then brought to the
// power its frames held: the summed squares of what they gave over the summed squares of the
// weights, which is the input's power whether or not the frames agree. Frames that overlap copies
// of a sound from moments a little apart (the body after an attack, a sound that changes within
// a window) partly cancel, and by more than a steady sound's smoothed loss, which the level
// restorer gives back.
void FineStretcher::restoreCoverage (long long start) noexcept
{
    constexpr float smallestShare = 0.25f;
    for (int i = 0; i < hop; ++i)
    {
        const int at = stretchedRing (start + i);
        if (missing[at] <= 0.0f)
            continue;
        const float gain = 1.0f / std::max (1.0f - missing[at] / fullWindowSum, smallestShare);
        for (int ch = 0; ch < channels; ++ch)
            stretched[ch][at] *= gain;
    }
    if (! stretching)
        return;
    double powers = 0.0, given = 0.0, weights = 0.0, energy = 0.0;
    for (int i = 0; i < hop; ++i)
    {
        const int at = stretchedRing (start + i);
        powers += framePowers[at];
        given += givenPowers[at];
        weights += coherentWeights[at];
        for (int ch = 0; ch < channels; ++ch)
            energy += (double) stretched[ch][at] * stretched[ch][at];
    }
    constexpr double audible = 1e-20;
    if (weights <= 0.0 || energy <= audible)
        return;
    // Noise given back more than its frames' overlap lost is brought down, by no more than it was raised.
    const double lowest = given > 0.0 ? std::sqrt (powers / given) : 1.0;
    const auto lift = (float) std::clamp (std::sqrt (powers / weights * hop / energy), lowest, (double) largestIncoherenceLift);
    for (int i = 0; i < hop; ++i)
        for (int ch = 0; ch < channels; ++ch)
            stretched[ch][stretchedRing (start + i)] *= lift;
}

// The input's power (summed over the channels) per powerBlock frames, kept after the input
// itself is gone, for as far back as the stretched signal still maps.
void FineStretcher::measureInputPower() noexcept
{
    for (; poweredUpTo + powerBlock <= inputEnd(); poweredUpTo += powerBlock)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            for (long long i = poweredUpTo; i < poweredUpTo + powerBlock; ++i)
            {
                const float x = inputSample (ch, i);
                sum += (double) x * x;
            }
        const long long block = poweredUpTo / powerBlock;
        inputPower[powerRing (block)] = (float) (sum / powerBlock);
        inputPeaks[powerRing (block)] = std::max (inputPower[powerRing (block)], peakFall * inputPeaks[powerRing (block - 1)]);
    }
}

// The mean power of the blocks from the one holding input frame first to the one holding end.
double FineStretcher::inputPowerOver (double first, double end) const noexcept
{
    const auto from = (long long) std::floor (std::max (first, 0.0) / powerBlock);
    const auto to = std::max (from + 1, (long long) std::ceil (std::max (end, 0.0) / powerBlock));
    double sum = 0.0;
    for (long long n = from; n < to; ++n)
        sum += inputPower[powerRing (n)];
    return sum / (double) (to - from);
}

// Where the frames stretch, the body after a held attack keeps the input's envelope: the long
// frames spread a hit's loud start over their whole window, so that the body would dip right
// after the attack and bloom later. Each segment of the hop at start, from the end of what the
// frame over the attack held to bodyReach of input after the attack, gets the gain that gives it
// the power of the input where the stretch alone puts it: the frames after a hit pay back what
// their one-to-one steps borrowed over several frames, and the input they read meanwhile would
// keep the body up to a hop behind the attack (2 to 3 dB over a decaying one 40 ms after it).
// The gains hold at the segments' middles and glide between them, which sets the hop before this
// one (the resampler has not read it yet).
void FineStretcher::shapeBody (long long start) noexcept
{
    const int length = hop / shapeSegments;
    float gains[shapeSegments];
    for (int j = 0; j < shapeSegments; ++j)
    {
        const long long from = start + j * length;
        const double first = mappingAt ((double) from).idealPosition, end = mappingAt ((double) (from + length)).idealPosition;
        gains[j] = 1.0f;
        if (! stretching || heldAttack < 0 || from < heldEndAt || first >= (double) (heldAttack + bodyReach) || end <= first)
            continue;
        double energy = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float v = stretched[ch][stretchedRing (from + i)];
                energy += (double) v * v;
            }
        const double wanted = inputPowerOver (first, end) * length;
        constexpr double audible = 1e-20;
        if (energy > audible && wanted > audible)
            gains[j] = (float) std::clamp (std::sqrt (wanted / energy), 1.0 / largestShapeGain, (double) largestShapeGain);
    }
    for (int j = 0; j < shapeSegments; ++j)
    {
        const float middle = shapeGains[j];
        const float before = 0.5f * ((j > 0 ? shapeGains[j - 1] : shapeGainBefore) + middle);
        const float after = 0.5f * (middle + (j + 1 < shapeSegments ? shapeGains[j + 1] : gains[0]));
        const long long from = start - hop + j * length;
        const int halfLength = length / 2;
        for (int i = 0; i < length; ++i)
        {
            const float gain = i < halfLength ? before + (middle - before) * (float) i / (float) halfLength
                                              : middle + (after - middle) * (float) (i - halfLength) / (float) halfLength;
            for (int ch = 0; ch < channels; ++ch)
                stretched[ch][stretchedRing (from + i)] *= gain;
        }
    }
    shapeGainBefore = shapeGains[shapeSegments - 1];
    std::copy_n (gains, shapeSegments, shapeGains);
}

void FineStretcher::holdAttack (long long risen, long long at) noexcept
{
    // Only the resampler, lowering the pitch, plays what the frames held one to one slower than the input.
    const float pitch = inputTag (risen).pitch;
    if (pitch >= 1.0f)
        return;
    if (heldCount > 0 && heldInputs[heldCount - 1] == risen)
        --heldCount; // held again by a later frame: where that one puts it counts
    if (heldCount == maxHeldAttacks)
    {
        std::copy (heldInputs + 1, heldInputs + maxHeldAttacks, heldInputs);
        std::copy (heldPlaces + 1, heldPlaces + maxHeldAttacks, heldPlaces);
        std::copy (heldPaces + 1, heldPaces + maxHeldAttacks, heldPaces);
        --heldCount;
    }
    heldInputs[heldCount] = risen;
    heldPlaces[heldCount] = at;
    heldPaces[heldCount++] = 1.0 / pitch;
}

// The frames before a held attack step one to one, and the frame over it holds the attack as it
// went in; lowering the pitch, the resampler then draws all of that out, and the start of a hit
// before its steepest moment (a kick's first milliseconds) comes out as a swell before the attack.
// Each stretched sample of the hop at start within beforeAttackReach of where a held hit has risen
// (the place the frames put on time) is brought down (never up) to the input's power where the
// input's own pace, measured back from there, puts it in the output; the gain fades out over the
// second half of that reach. The input's power
// there is held at its peaks, so that the cycles of a low tone do not modulate it.
void FineStretcher::shapeBeforeAttacks (long long start) noexcept
{
    const long long end = start + hop;
    const int fadeLength = beforeAttackReach / 2;
    int done = 0;
    for (int a = 0; a < heldCount; ++a)
    {
        const long long at = heldPlaces[a];
        if (at <= end)
            done = a + 1;
        for (long long s = std::max (start, at - beforeAttackReach); s < std::min (end, at); ++s)
        {
            const auto before = (double) (at - s);
            const double played = inputPeakAt ((double) heldInputs[a] - before);
            const double wanted = inputPeakAt ((double) heldInputs[a] - before * heldPaces[a]);
            constexpr double audible = 1e-20;
            if (played <= audible || wanted >= played)
                continue;
            const double fade = before <= fadeLength ? 1.0 : 0.5 + 0.5 * std::cos (pi * (before - fadeLength) / fadeLength);
            const auto gain = (float) (1.0 - (1.0 - std::sqrt (wanted / played)) * fade);
            for (int ch = 0; ch < channels; ++ch)
                stretched[ch][stretchedRing (s)] *= gain;
        }
    }
    std::copy (heldInputs + done, heldInputs + heldCount, heldInputs);
    std::copy (heldPlaces + done, heldPlaces + heldCount, heldPlaces);
    std::copy (heldPaces + done, heldPaces + heldCount, heldPaces);
    heldCount -= done;
}

// The input's power held at its peaks, at an input frame, from the blocks' placed at their middles.
double FineStretcher::inputPeakAt (double position) const noexcept
{
    const double blocks = std::max (position / powerBlock - 0.5, 0.0);
    const auto n = (long long) blocks;
    const double fraction = blocks - (double) n;
    return inputPeaks[powerRing (n)] * (1.0 - fraction) + inputPeaks[powerRing (n + 1)] * fraction;
}

FineStretcher::Mapping FineStretcher::mappingAt (double position) const noexcept
{
    const double framePosition = (position - half) / hop;
    const long long m = std::clamp ((long long) std::floor (framePosition), framesMade - frameRingSize + 1, framesMade - 2);
    if (m < 0)
        return { -1.0, core.pitch, -1.0 };
    const double fraction = framePosition - (double) m;
    const int a = frameRing (m), b = frameRing (m + 1);
    return { frameCentre[a] + (frameCentre[b] - frameCentre[a]) * fraction,
             framePitch[a] + (framePitch[b] - framePitch[a]) * (float) fraction,
             frameIdeal[a] + (frameIdeal[b] - frameIdeal[a]) * fraction };
}

void FineStretcher::resample() noexcept
{
    // Final: no frame to come reaches below the next frame's start, and the level of the hop
    // before it is set.
    const long long finalEnd = (framesMade - 1) * hop;
    while ((long long) resampled + kernelHalfWidth < finalEnd && outputHasRoom())
    {
        const Mapping mapping = mappingAt (resampled);
        const long long base = (long long) resampled;
        if (isLive (mapping.inputPosition))
        {
            const double phase = (resampled - (double) base) * kernelPhases;
            const int row = (int) phase;
            const float blend = (float) (phase - row);
            const float* tapsA = kernel + row * kernelTaps;
            const float* tapsB = tapsA + kernelTaps;
            const bool whole = phase == 0.0; // the kernel passes a whole position untouched
            for (int ch = 0; ch < channels; ++ch)
            {
                if (whole)
                {
                    core.outputFeed[ch][core.outputWrite] = stretched[ch][stretchedRing (base)];
                    continue;
                }
                const float* y = stretched[ch];
                float sum = 0.0f;
                for (int j = 0; j < kernelTaps; ++j)
                {
                    const float tap = tapsA[j] + (tapsB[j] - tapsA[j]) * blend;
                    sum += tap * y[stretchedRing (base - kernelHalfWidth + 1 + j)];
                }
                core.outputFeed[ch][core.outputWrite] = sum;
            }
            core.outputWrite = (core.outputWrite + 1) & VarnelCore::queueMask;
            ++core.outputAvailable;
        }
        resampled += core.frozen ? core.pitch : mapping.pitch;
        // Read for the last time: cleared for the frames to come.
        for (; clearedUpTo < (long long) resampled - kernelHalfWidth; ++clearedUpTo)
        {
            for (int ch = 0; ch < channels; ++ch)
                stretched[ch][stretchedRing (clearedUpTo)] = 0.0f;
            missing[stretchedRing (clearedUpTo)] = 0.0f;
            framePowers[stretchedRing (clearedUpTo)] = 0.0f;
            givenPowers[stretchedRing (clearedUpTo)] = 0.0f;
            coherentWeights[stretchedRing (clearedUpTo)] = 0.0f;
        }
    }
}

int FineStretcher::framesNeeded() const noexcept
{
    if (core.frozen)
        return 0;
    // At least a hop, so that writing what is asked always lets process() move on, even while
    // the first frames still run on the silence before the input.
    const long long need = std::max ((long long) hop, std::llround (nextCentre) + half + onsetBlock - inputEnd());
    return (int) std::min (need, (long long) (VarnelCore::queueSize - core.pendingInput));
}

int FineStretcher::flush() noexcept
{
    if (core.frozen)
        return core.outputAvailable;
    process();
    // Silence pushes the last live frames through the window and the resampler.
    for (int round = 0; round < 256 && outputHasRoom() && mappingAt (resampled).inputPosition < (double) liveEnd; ++round)
    {
        core.appendSilence (std::min (hop, VarnelCore::queueSize - core.pendingInput));
        process();
    }
    return core.outputAvailable;
}
