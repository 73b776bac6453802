#include "FloatingPoint.h"
#include "VarnelCore.h"
#include "FineStretcher.h"

#include <algorithm>
#include <cmath>

// Frame = ring samples from `first` on (wrapping at the ring's end) times the window. The ring is
// walked in at most two straight runs, so the loop body needs no index masking.
void VarnelCore::windowFromRing (const float* ring, int first, const float* window, float* frame, int length) const noexcept
{
    const int firstRun = std::min (length, twoN - first);
    for (int i = 0; i < firstRun; ++i)
        frame[i] = ring[first + i] * window[i];
    for (int i = firstRun; i < length; ++i)
        frame[i] = ring[i - firstRun] * window[i];
}

// Copies the next hop of queued input into the ring (without consuming it: a peek that no
// analysis follows is repeated identically next cycle) and cuts both bands' frames from the ring.
bool VarnelCore::peek() noexcept
{
    if (pendingInput < hop)
        return false;

    frameSpeed = tagDataFeed[feedRead].speed;

    // Both indices only ever move by whole hops, and hop divides both ring sizes, so the hop
    // is one straight run in the queue and in the ring.
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy_n (inputFeed[ch] + feedRead, hop, inBuff[ch] + ringWrite);
    std::copy_n (tagDataFeed + feedRead, hop, tagDataInput + ringWrite);

    const int oldest = (ringWrite + hop) & ringMask;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        windowFromRing (inBuff[ch], oldest, analysisWindow, fhtBuff1[ch], N);
        windowFromRing (inBuff[ch], oldest, bassAnalysisWindow, bassBuff1[ch], twoN);
    }
    // Only the first two hops of tags (and the one after, for the resampler's last
    // interpolation) are ever read.
    for (int i = 0; i <= 2 * hop && i < N; ++i)
        frameTags[i] = tagDataInput[(oldest + i) & ringMask];
    updateFrameCredit();
    return true;
}

// Time-scale credit of one hop of frame tags: analyses per synthesis follow speed / pitch.
double VarnelCore::creditOfTags (int first) const noexcept
{
    double sum = 0.0;
    for (int i = first; i < first + hop; ++i)
        sum += (double) (frameTags[i].speed / frameTags[i].pitch);
    return sum;
}

void VarnelCore::updateFrameCredit() noexcept
{
    frameCredit = creditOfTags (0);
    nextFrameCredit = creditOfTags (hop);

    steadyLiveFrame = true;
    for (int i = 0; i <= hop; ++i)
        steadyLiveFrame = steadyLiveFrame && frameTags[i].live != 0 && frameTags[i].pitch == frameTags[0].pitch;
}

int VarnelCore::estimateNeed() const noexcept
{
    if (frozen)
        return 0;
    if (warmUp == twoN)
        return twoN;

    const double first = frameCredit;
    const double second = nextFrameCredit;
    if (! (first > 0.0))
        return hop; // no credit can ever accrue; ask for one hop rather than loop forever

    double credit = analysisCredit + first;
    if (credit < hop)
        // The cycles that add the same tags' credit until an analysis is due, in one step.
        credit += std::ceil ((hop - credit) / first) * first;
    while (credit < hop)
        credit += first;

    int count = 0;
    do
    {
        const double rest = credit - hop;
        const double extra = (rest >= hop && count == 0) ? second : 0.0;
        count += hop;
        credit = extra / hop + rest;
    } while (credit >= hop);
    // Fast speeds at low pitches could ask for more than the queue holds; a full queue is
    // always enough to run a cycle.
    return std::min (count, queueSize);
}

// Never more than fits, so that writing what is asked for is always accepted and then
// lets process() run.
int VarnelCore::framesNeeded() const noexcept
{
    if (fine != nullptr)
        return fine->framesNeeded();
    return std::min (estimateNeed(), queueSize - pendingInput);
}

// Reads the stretched signal at a step of the pitch ratio, emitting only live frames. The read
// positions are worked out once, then each channel is read along them.
void VarnelCore::resampleOutput() noexcept
{
    int frames = 0;
    if (steadyLiveFrame)
    {
        // Interpolating equal pitches gives that pitch exactly: p + (p - p) * t == p.
        const float step = frameTags[0].pitch;
        while (outPos < hop && frames < maxFramesPerCycle())
        {
            const int i = (int) outPos;
            resampleIndex[frames] = i;
            resampleFraction[frames] = (float) (outPos - i);
            ++frames;
            outPos += step;
        }
        currentPitch = step;
    }
    while (outPos < hop)
    {
        const int i = (int) outPos;
        const float t = (float) (outPos - i);
        if (frameTags[i].live != 0 && frames < maxFramesPerCycle())
        {
            resampleIndex[frames] = i;
            resampleFraction[frames] = t;
            ++frames;
        }
        const float step = frameTags[i].pitch + (frameTags[i + 1].pitch - frameTags[i].pitch) * t;
        currentPitch = step;
        outPos += step;
    }
    outPos -= hop;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* const out = outBuff[ch];
        float* const feed = outputFeed[ch];
        for (int j = 0; j < frames; ++j)
        {
            const int i = resampleIndex[j];
            feed[(outputWrite + j) & queueMask] = out[i] + (out[i + 1] - out[i]) * resampleFraction[j];
        }
    }
    outputWrite = (outputWrite + frames) & queueMask;
    outputAvailable += frames;
}

void VarnelCore::frozenCycle() noexcept
{
    synthesise (shiftAndAdd, true);
    renormalisationTick();
    resampleOutput();
}

int VarnelCore::process() noexcept
{
    if (fine != nullptr)
        return fine->process();
    varnel::enableFlushToZero();
    frameSpeed = frameTags[0].speed;

    // A cycle runs only where its output fits in the output queue; the rest waits for a read.
    if (frozen)
    {
        if (outputHasRoomForACycle())
            frozenCycle();
        return outputAvailable;
    }

    int need = estimateNeed();
    bool stalled = false;
    while (pendingInput >= need && pendingInput >= hop && ! stalled && outputHasRoomForACycle())
    {
        peek();
        analysisCredit += frameCredit;

        int silentSyntheses = 0;
        bool analysed = false;
        while (analysisCredit >= hop && pendingInput >= hop)
        {
            renormalisationTick();
            analysisCredit -= hop;
            if (analysed)
                peek();
            analyseBothBands();
            if (warmUp != 0)
                warmUp -= hop;
            if (analysisCredit >= hop)
            {
                // Several analyses in one cycle: the first keeps only its onsets, the middle
                // ones only restart their onset phases, the last sounds in full.
                synthesise (silentSyntheses == 0 ? onsetsOnly : phasesOnly, false);
                ++silentSyntheses;
            }
            pendingInput -= hop;
            ringWrite = (ringWrite + hop) & ringMask;
            feedRead = (feedRead + hop) & queueMask;
            analysed = true;
        }

        synthesise (silentSyntheses > 0 ? scaledNoShift : shiftAndAdd, false);
        resampleOutput();
        need = estimateNeed();
        stalled = frameSpeed == 0.0f;
    }
    return outputAvailable;
}

void VarnelCore::appendSilence (int frames) noexcept
{
    const FrameTag silent { speed, pitch, 0 };
    for (int i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            inputFeed[ch][feedWrite] = 0.0f;
        tagDataFeed[feedWrite] = silent;
        feedWrite = (feedWrite + 1) & queueMask;
    }
    pendingInput += frames;
}

int VarnelCore::flush() noexcept
{
    // Frozen cycles consume no input, so filling with silence would never get anywhere.
    if (frozen)
        return outputAvailable;
    if (fine != nullptr)
        return fine->flush();

    varnel::enableFlushToZero();
    process();
    if (pendingInput < hop)
        appendSilence (hop - pendingInput);

    // Push the remaining input through the ring and the overlap-add, as far as the output queue
    // has room (a later flush goes on from there) and the filler fits in the input queue; the
    // round bound only guards against a loop that a consistent state never needs.
    const int initialPending = pendingInput;
    for (int round = 0; round < 64 && outputHasRoomForACycle(); ++round)
    {
        appendSilence (std::min (twoN, queueSize - pendingInput));
        process();
        if (pendingInput <= initialPending)
            break;
    }
    return outputAvailable;
}
