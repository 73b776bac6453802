/*
 * Builds, resets and tears down the engine. create places a VarnelCore in engine memory, and build
 * derives frame size, hop, scales and thresholds from rate and quality. Every buffer comes through
 * allocate, which records each block so the destructor frees all of them, even after a partial
 * build. build must size the transforms and bass bins before buffers, fill tables after buffers,
 * and create the fine stretcher before reset. reset returns queues, rings, phases and tags to
 * silence without reallocating.
 */
#include "VarnelCore.h"
#include "EngineMemory.h"
#include "FineStretcher.h"

#include <cmath>
#include <new>

// For example, 44100 gives N = 1024 with reference 44100, 96000 gives 4096 with reference 96000,
// and 192000 to 196000 gives 4096 with reference 192000.
RateSelection selectFrameSize (int sampleRate) noexcept
{
    if (sampleRate <= 48000)
        return { 1024, 44100.0f };
    if (sampleRate <= 87999)
        return { 2048, 64000.0f };
    if (sampleRate <= 191999)
        return { 4096, 96000.0f };
    return { 4096, 192000.0f };
}

bool isSupportedSampleRate (int sampleRate) noexcept
{
    return sampleRate >= 32000 && sampleRate <= 196000;
}

bool isSupportedChannelCount (int numChannels) noexcept
{
    return numChannels >= 1 && numChannels <= VarnelCore::maxChannels;
}

VarnelCore* VarnelCore::create (int sampleRate, int numChannels, int highQuality, bool fineMode) noexcept
{
    void* place = varnel::allocateEngineMemory ("VarnelCore", sizeof (VarnelCore));
    if (place == nullptr)
        return nullptr;

    // If build fails, destroy runs the destructor, which frees every block allocated up to the
    // failure.
    auto* core = new (place) VarnelCore();
    if (! core->build (sampleRate, numChannels, highQuality, fineMode))
    {
        destroy (core);
        return nullptr;
    }
    return core;
}

void VarnelCore::destroy (VarnelCore* core) noexcept
{
    if (core == nullptr)
        return;
    // An explicit destructor call is needed because the object was placement-constructed.
    core->~VarnelCore();
    varnel::releaseEngineMemory (core);
}

VarnelCore::~VarnelCore()
{
    if (fine != nullptr)
        fine->destroy();
    // The transforms live in tracked blocks, so only their destructors run here, and their memory
    // goes with the blocks below.
    if (mainTransform != nullptr)
        mainTransform->~HartleyTransform();
    if (bassTransform != nullptr)
        bassTransform->~HartleyTransform();
    // Blocks are freed in the reverse of their allocation order.
    while (blockCount > 0)
        varnel::releaseEngineMemory (blocks[--blockCount]);
}

void* VarnelCore::allocate (const char* name, std::size_t bytes) noexcept
{
    // A full table is reported as a failed allocation, so build fails instead of holding a block
    // it could not free.
    if (blockCount == maxBlocks)
        return nullptr;
    void* block = varnel::allocateEngineMemory (name, bytes);
    if (block != nullptr)
        blocks[blockCount++] = block;
    return block;
}

float* VarnelCore::allocateFloats (const char* name, int count) noexcept
{
    return static_cast<float*> (allocate (name, sizeof (float) * (std::size_t) count));
}

bool VarnelCore::allocatePerChannel (float** buffers, const char* name, int count) noexcept
{
    // The loop stops at the first failure. Buffers of earlier channels are already tracked, and
    // the destructor frees them.
    for (int ch = 0; ch < numChannels; ++ch)
        if ((buffers[ch] = allocateFloats (name, count)) == nullptr)
            return false;
    return true;
}

HartleyTransform* VarnelCore::createTransform (int size) noexcept
{
    void* place = allocate ("HartleyTransform", sizeof (HartleyTransform));
    if (place == nullptr)
        return nullptr;
    auto* transform = new (place) HartleyTransform (size);
    return transform;
}

bool VarnelCore::build (int rate, int channels, int highQuality, bool fineMode) noexcept
{
    const RateSelection selection = selectFrameSize (rate);

    sampleRate = (float) rate;
    numChannels = channels;
    qualityFlag = highQuality;
    N = selection.frameSize;
    twoN = 2 * N;
    // N is always 1024, 2048 or 4096, so 2N - 1 works as a bit mask for the ring.
    ringMask = twoN - 1;
    halfN = N / 2;
    overlap = highQuality != 0 ? 4.0f : 2.0f;
    // For example, N = 1024 gives a hop of 256 in high quality and 512 otherwise.
    hop = (int) ((float) N / overlap);
    // For example, N = 1024 with four-fold overlap gives an output scale of 2 / 4096.
    outputScale = 2.0f / (overlap * (float) N);
    // For example, 48000 Hz in the first band gives a ratio of about 1.088.
    rateRatio = sampleRate / selection.referenceRate;

    const float o = rateRatio;
    thresholdHigh = highQuality != 0 ? 3.7f * o : 4.0f * o;
    thresholdLow = highQuality != 0 ? 1.4f * o : 1.7f * o;
    thresholdFrequency = highQuality != 0 ? 1600.0f * o : 1500.0f * o;

    mainTransform = createTransform (N);
    bassTransform = createTransform (twoN);
    if (mainTransform == nullptr || bassTransform == nullptr
        || ! mainTransform->isValid() || ! bassTransform->isValid())
        return false;

    const float binWidth = sampleRate / (float) N;
    // o / binWidth equals N / referenceRate, so these two counts depend only on the rate band. At
    // 44100 Hz: 1200 * 1024 / 44100 = 27.9, which truncates to 27, rounds down to even as 26, and
    // becomes B = 56. Likewise 800 * 1024 / 44100 = 18.6, which truncates to 18, giving E = 36. B
    // is always a multiple of four.
    bassBins = (((int) (1200.0f * o / binWidth)) & ~1) * 2 + 4;
    crossoverStart = 2 * (int) (800.0f * o / binWidth);

    if (! allocateBuffers())
        return false;

    buildTables();
    if (fineMode && (fine = FineStretcher::create (*this)) == nullptr)
        return false;
    reset();
    return true;
}

bool VarnelCore::allocateBuffers() noexcept
{
    const int B = bassBins;
    // Main phase arrays hold N/2 pairs (k, k + N/2), and bass ones B pairs (k, k + B), matching
    // the offsets in Band.
    bool ok = allocatePerChannel (inputFeed, "inputFeed", queueSize)
           && allocatePerChannel (outputFeed, "outputFeed", queueSize)
           && allocatePerChannel (inBuff, "inBuff", twoN)
           && allocatePerChannel (outBuff, "outBuff", twoN)
           && allocatePerChannel (fhtBuff1, "fhtBuff1", N + 1)
           && allocatePerChannel (fhtBuff2, "fhtBuff2", N + 1)
           && allocatePerChannel (fhtMagn, "fhtMagn", halfN)
           && allocatePerChannel (fhtMagnForm, "fhtMagnForm", halfN)
           && allocatePerChannel (fhtFreq, "fhtFreq", N)
           && allocatePerChannel (fhtInputPhase, "fhtInputPhase", N)
           && allocatePerChannel (fhtOutputPhase, "fhtOutputPhase", N)
           && allocatePerChannel (bassBuff1, "bassBuff1", twoN)
           && allocatePerChannel (bassBuff2, "bassBuff2", twoN)
           && allocatePerChannel (bassBuff3, "bassBuff3", twoN)
           && allocatePerChannel (bassMagn, "bassMagn", B)
           && allocatePerChannel (bassMagnForm, "bassMagnForm", B)
           && allocatePerChannel (bassFreq, "bassFreq", 2 * B)
           && allocatePerChannel (bassInputPhase, "bassInputPhase", 2 * B)
           && allocatePerChannel (bassOutputPhase, "bassOutputPhase", 2 * B);
    if (! ok)
        return false;

    tagDataFeed = static_cast<FrameTag*> (allocate ("tagDataFeed", sizeof (FrameTag) * queueSize));
    tagDataInput = static_cast<FrameTag*> (allocate ("tagDataInput", sizeof (FrameTag) * (std::size_t) twoN));
    frameTags = static_cast<FrameTag*> (allocate ("frameTags", sizeof (FrameTag) * (std::size_t) N));
    fhtEnvTemp = allocateFloats ("fhtEnvTemp", halfN + 1);
    fhtEnergyBank = allocateFloats ("fhtEnergyBank", halfN);
    fhtLocks = static_cast<std::uint8_t*> (allocate ("fhtLocks", (std::size_t) halfN));
    bassEnvTemp = allocateFloats ("bassEnvTemp", N + 1);
    bassEnergyBank = allocateFloats ("bassEnergyBank", B);
    bassLocks = static_cast<std::uint8_t*> (allocate ("bassLocks", (std::size_t) B));
    analysisWindow = allocateFloats ("analysisWindow", N);
    synthesisWindow = allocateFloats ("synthesisWindow", N);
    bassAnalysisWindow = allocateFloats ("bassAnalysisWindow", twoN);
    bassOutputWindow = allocateFloats ("bassOutputWindow", twoN);
    crossover = allocateFloats ("crossover", N);
    mainBandWeight = allocateFloats ("mainBandWeight", halfN);
    // These arrays hold one cycle's read positions for resampleOutput, which stops at
    // maxFramesPerCycle.
    resampleIndex = static_cast<int*> (allocate ("resampleIndex", sizeof (int) * (std::size_t) maxFramesPerCycle()));
    resampleFraction = allocateFloats ("resampleFraction", maxFramesPerCycle());
    onsetThreshold = allocateFloats ("onsetThreshold", halfN);
    bassOnsetThreshold = allocateFloats ("bassOnsetThreshold", B);
    envelopeCoeff = allocateFloats ("envelopeCoeff", halfN);

    // Every pointer is tested at the end, and any block that did succeed is already tracked for
    // release.
    return tagDataFeed && tagDataInput && frameTags && fhtEnvTemp && fhtEnergyBank && fhtLocks
        && bassEnvTemp && bassEnergyBank && bassLocks && analysisWindow && synthesisWindow
        && bassAnalysisWindow && bassOutputWindow && crossover && mainBandWeight && onsetThreshold
        && bassOnsetThreshold
        && envelopeCoeff && resampleIndex && resampleFraction;
}

void VarnelCore::buildTables() noexcept
{
    const int B = bassBins;
    const int E = crossoverStart;
    constexpr double pi = 3.141592653589793;

    // Bass weight per bass bin: 1 below E, a raised-cosine fall to B, 0 above.
    float angle = 0.0f;
    // For the four rate bands, B - E is 20, 30, 36 or 18, so the step is never a division by zero.
    const float angleStep = (float) pi / (float) (B - E);
    for (int i = 0; i < N; ++i)
    {
        if (i < E)
            crossover[i] = 1.0f;
        else if (i < B)
        {
            crossover[i] = 0.5f + 0.5f * std::cos (angle);
            angle += angleStep;
        }
        else
            crossover[i] = 0.0f;
    }

    for (int k = 0; k < halfN; ++k)
        mainBandWeight[k] = 1.0f - crossover[2 * k];

    for (int i = 0; i < N; ++i)
        analysisWindow[i] = synthesisWindow[i] = (float) std::sin (pi * i / (N - 1));
    for (int i = 0; i < twoN; ++i)
        bassAnalysisWindow[i] = bassOutputWindow[i] = (float) std::sin (pi * i / (twoN - 1));

    // Low bins are smoothed over more neighbours than high ones.
    float x = 0.35f;
    // x runs from 0.35 toward 1, so the coefficient falls from about 0.58 to about 0.21.
    const float xStep = 0.65f / (float) halfN;
    for (int i = 0; i < halfN; ++i)
    {
        envelopeCoeff[i] = std::exp (-1.5707964f * x);
        x += xStep;
    }

    // Largest energy ratio that still counts as stable: steep near DC, flat above c Hz.
    const float a = thresholdHigh, b = thresholdLow;
    // This is the main bin of thresholdFrequency. For example, at 44100 Hz in high quality, 1600 *
    // 1024 / 44100 gives g = 37.
    int g = (int) (thresholdFrequency * (float) N / sampleRate);
    if (g > halfN - 1)
        g = halfN - 1;
    for (int i = 0; i < halfN; ++i)
    {
        if (i < g)
        {
            const float r = (float) i / (float) g;
            // At r = 0 this gives a. At r = 1 the denominator is 1, giving b, so the curve meets
            // the flat part without a step.
            onsetThreshold[i] = a - (a - b) * r / (0.78872406f * r + 0.21127596f);
        }
        else
            onsetThreshold[i] = b;
    }
    for (int k = 0; k < B; ++k)
        bassOnsetThreshold[k] = onsetThreshold[k / 2];

    // Match the bass path's overall gain to the main path's under the common output scale.
    double mainSum = 0, bassSum = 0;
    for (int i = 0; i < N; ++i)
        mainSum += (double) analysisWindow[i] * synthesisWindow[i];
    for (int i = 0; i < twoN; ++i)
        bassSum += (double) bassAnalysisWindow[i] * bassOutputWindow[i];
    // After scaling, the bass path's window-product sum is half the main path's. With sine windows
    // the sums are about N/2 and N, so K is near 0.25.
    const float K = (float) (0.5 * mainSum / bassSum);
    for (int i = 0; i < twoN; ++i)
        bassOutputWindow[i] *= K;
}

void VarnelCore::reset() noexcept
{
    frozen = false;
    ringWrite = 0;
    pendingInput = feedWrite = feedRead = 0;
    outputAvailable = outputWrite = outputRead = 0;

    for (int i = 0; i < halfN; ++i)
    {
        fhtEnergyBank[i] = 0.0f;
        fhtLocks[i] = 0;
    }
    for (int k = 0; k < bassBins; ++k)
    {
        bassEnergyBank[k] = 0.0f;
        bassLocks[k] = 0;
    }
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < twoN; ++i)
            inBuff[ch][i] = outBuff[ch][i] = 0.0f;
        for (int i = 0; i < N; ++i)
            fhtInputPhase[ch][i] = fhtOutputPhase[ch][i] = 0.0f;
        for (int i = 0; i < 2 * bassBins; ++i)
            bassInputPhase[ch][i] = bassOutputPhase[ch][i] = 0.0f;
        for (int i = 0; i < queueSize; ++i)
            inputFeed[ch][i] = 0.0f;
    }

    // The filler tags carry the current speed and pitch but are not live, so resampleOutput emits
    // nothing for them.
    const FrameTag silent { speed, pitch, 0 };
    for (int i = 0; i < N; ++i)
        frameTags[i] = silent;
    for (int i = 0; i < twoN; ++i)
        tagDataInput[i] = silent;
    for (int i = 0; i < queueSize; ++i)
        tagDataFeed[i] = silent;

    // This must follow the tag fill, since the credits are summed from frameTags.
    updateFrameCredit();
    outPos = 0;
    analysisCredit = 0;
    currentPitch = pitch;
    // This makes estimateNeed first ask for 2N frames. Each analysis in process takes off one hop.
    warmUp = twoN;
    // Renormalising at the same moments as a new engine makes a reset engine sound exactly like
    // one: the same render gives the same file whatever played before.
    renormCounter = 0;
    // The fine stretcher is reset last, after the core state it works alongside.
    if (fine != nullptr)
        fine->reset();
}
