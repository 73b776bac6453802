#pragma once
#include "HartleyTransform.h"

#include <cstddef>
#include <cstdint>

// Speed, pitch and liveness travel with every input frame through the engine, so parameter
// changes act at the exact frame where they were written and filler silence is never emitted.
struct FrameTag
{
    float speed;
    float pitch;
    std::uint8_t live; // 1: written by writeInput; 0: silence put in by reset or flush
};

// Frame size and the reference rate that scales every frequency-dependent constant.
struct RateSelection
{
    int frameSize;
    float referenceRate;
};
RateSelection selectFrameSize (int sampleRate) noexcept;
bool isSupportedSampleRate (int sampleRate) noexcept;
bool isSupportedChannelCount (int numChannels) noexcept;

class FineStretcher;

// The whole state of one engine instance: configuration, constant tables, every buffer and the
// processing counters. Everything is allocated at construction through the engine's allocation
// routine; processing only reads and writes what is here.
class VarnelCore
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int queueSize = 65536;
    static constexpr int queueMask = queueSize - 1;
    static constexpr float epsilon = 1e-30f;
    static constexpr float unsetMemory = -10003.0f; // outside every setter's range: first call applies
    static constexpr float staleMemory = -10000.0f;

    // Builds a core; returns nullptr when any allocation fails (all of it released again).
    // The caller has checked the rate and channel count.
    static VarnelCore* create (int sampleRate, int numChannels, int highQuality, bool fineMode) noexcept;
    static void destroy (VarnelCore* core) noexcept;

    void reset() noexcept;

    // Queues (InputOutput.cpp): the interface keeps each queue within queueSize frames.
    void writeInput (const float* src, int frames, int direction) noexcept;
    void readOutput (float* dest, int frames) noexcept;

    // Processing cycles (ProcessingCycle.cpp); both return the output frames available.
    int process() noexcept;
    int flush() noexcept;
    int framesNeeded() const noexcept;

    // Spectral stages (Analysis.cpp, Synthesis.cpp, FormantShift.cpp).
    enum SynthesisMode
    {
        onsetsOnly = 0,      // steady bins silent, shift and add
        scaledNoShift = 1,   // all bins, add scaled by g without shifting
        shiftAndAdd = 2,     // all bins, shift and add
        phasesOnly = 3       // steady bins silent, nothing added
    };
    void analyseBothBands() noexcept;
    void synthesise (SynthesisMode mode, bool hold) noexcept;
    void renormalisationTick() noexcept;
    void shiftFormants() noexcept;
    int synthesisedMainBins() const noexcept; // M: the bins below the resampler's Nyquist

    // ---- configuration (fixed at construction)
    float sampleRate = 0;
    int numChannels = 0;
    int qualityFlag = 0;
    int N = 0, twoN = 0, ringMask = 0, halfN = 0;
    float overlap = 0;
    int hop = 0;
    float outputScale = 0;
    float rateRatio = 0;
    int bassBins = 0;      // B
    int crossoverStart = 0; // E: first bass bin of the crossover fall
    float thresholdHigh = 0, thresholdLow = 0, thresholdFrequency = 0; // a, b, c

    // ---- parameters
    float pitch = 1.0f;
    float formantReciprocal = 1.0f; // 1/f
    float speed = 1.0f;
    bool frozen = false;
    float pitchSemitoneMemory = unsetMemory;
    float formantSemitoneMemory = unsetMemory;
    float speedPercentMemory = unsetMemory;

    // ---- processing state
    int pendingInput = 0;
    int feedWrite = 0, feedRead = 0;
    int outputAvailable = 0;
    int outputWrite = 0, outputRead = 0;
    int ringWrite = 0;
    double outPos = 0;
    double analysisCredit = 0;
    float currentPitch = 1.0f;
    float frameSpeed = 1.0f; // not touched by reset
    int warmUp = 0;
    int renormCounter = 0;
    // Speed over pitch summed over frameTags [0, hop) and [hop, 2 hop): the time-scale credit
    // of the next two hops, kept up to date whenever frameTags change.
    double frameCredit = 0, nextFrameCredit = 0;
    // The first hop of frameTags (and the tag after it) all live and at one pitch: the resampler
    // then steps by that pitch exactly and emits every position.
    bool steadyLiveFrame = false;

    // ---- per-channel buffers
    float* inputFeed[maxChannels] {};
    float* outputFeed[maxChannels] {};
    float* inBuff[maxChannels] {};
    float* outBuff[maxChannels] {};
    float* fhtBuff1[maxChannels] {};
    float* fhtBuff2[maxChannels] {};
    float* fhtMagn[maxChannels] {};
    float* fhtMagnForm[maxChannels] {};
    float* fhtFreq[maxChannels] {};
    float* fhtInputPhase[maxChannels] {};
    float* fhtOutputPhase[maxChannels] {};
    float* bassBuff1[maxChannels] {};
    float* bassBuff2[maxChannels] {};
    float* bassBuff3[maxChannels] {};
    float* bassMagn[maxChannels] {};
    float* bassMagnForm[maxChannels] {};
    float* bassFreq[maxChannels] {};
    float* bassInputPhase[maxChannels] {};
    float* bassOutputPhase[maxChannels] {};

    // ---- shared buffers
    FrameTag* tagDataFeed = nullptr;
    FrameTag* tagDataInput = nullptr;
    FrameTag* frameTags = nullptr;
    float* fhtEnvTemp = nullptr;
    float* fhtEnergyBank = nullptr;
    std::uint8_t* fhtLocks = nullptr;
    float* bassEnvTemp = nullptr;
    float* bassEnergyBank = nullptr;
    std::uint8_t* bassLocks = nullptr;

    // ---- constant tables
    float* analysisWindow = nullptr;
    float* synthesisWindow = nullptr;
    float* bassAnalysisWindow = nullptr;
    float* bassOutputWindow = nullptr;
    float* crossover = nullptr;
    float* mainBandWeight = nullptr; // 1 - crossover[2k] per main bin, for contiguous loads

    // Resampler scratch: where each frame of one cycle's output is read in outBuff. A cycle
    // emits at most hop / 0.25 frames (the lowest pitch ratio).
    int* resampleIndex = nullptr;
    float* resampleFraction = nullptr;
    float* onsetThreshold = nullptr;
    float* bassOnsetThreshold = nullptr; // onsetThreshold[k / 2] per bass bin, for contiguous loads
    float* envelopeCoeff = nullptr;

    HartleyTransform* mainTransform = nullptr;
    HartleyTransform* bassTransform = nullptr;

    // The fine mode's processing, in place of the cycles above; null in the classic mode.
    FineStretcher* fine = nullptr;

private:
    struct Band;
    Band mainBand() noexcept;
    Band bassBand() noexcept;
    void analyseBand (const Band& band) noexcept;
    void advancePhases (const Band& band) noexcept;
    void synthesiseBand (const Band& band, int bins, SynthesisMode mode, bool hold) noexcept;
    void overlapAdd (SynthesisMode mode) noexcept;
    void renormalise (float* phasors, int bins, int imagOffset) noexcept;

    // Processing cycle steps (ProcessingCycle.cpp).
    bool peek() noexcept;
    void windowFromRing (const float* ring, int first, const float* window, float* frame, int length) const noexcept;
    double creditOfTags (int first) const noexcept;
    void updateFrameCredit() noexcept;
    int estimateNeed() const noexcept;
    void resampleOutput() noexcept;
    void frozenCycle() noexcept;
    void appendSilence (int frames) noexcept;
    int maxFramesPerCycle() const noexcept { return 4 * hop + 4; }
    bool outputHasRoomForACycle() const noexcept { return outputAvailable <= queueSize - maxFramesPerCycle(); }

    friend class FineStretcher; // builds in the core's memory and fills its queues
    friend class PhaseIntegrator; // builds in the core's memory

    VarnelCore() noexcept = default;
    ~VarnelCore();
    VarnelCore (const VarnelCore&) = delete;
    VarnelCore& operator= (const VarnelCore&) = delete;

    bool build (int sampleRate, int numChannels, int highQuality, bool fineMode) noexcept;
    bool allocateBuffers() noexcept;
    void buildTables() noexcept;

    // The one allocation routine: labels the request, records the block for release.
    void* allocate (const char* name, std::size_t bytes) noexcept;
    float* allocateFloats (const char* name, int count) noexcept;
    bool allocatePerChannel (float** buffers, const char* name, int count) noexcept;
    HartleyTransform* createTransform (int size) noexcept;

    static constexpr int maxBlocks = 256;
    void* blocks[maxBlocks] {};
    int blockCount = 0;
};
