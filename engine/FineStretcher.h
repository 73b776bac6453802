#pragma once
#include "LevelRestorer.h"
#include "PhaseIntegrator.h"
#include "RingIndex.h"
#include "VarnelCore.h"

// The fine mode's processing: reads the core's input queue and writes its output queue in place
// of the classic cycles, with the same parameters, tags and freeze.
//
// - Time: a phase vocoder (Flanagan & Golden, "Phase vocoder", 1966) whose analysis hop follows
//   speed / pitch exactly (a fractional position, never a repeated spectrum) under a fixed
//   synthesis hop, with the phases integrated bin by bin from the loudest outward (see
//   PhaseIntegrator: a partial's bins move with its peak, the energy between partials keeps its
//   own frequencies), and the rotation found on the channels' sum applied to every channel, so
//   that the stereo image holds and identical channels stay identical. Where the stretch holds
//   each moment longer, the bins between the partials also turn at random by up to a quarter
//   turn a frame, and are given back what their frames' disagreement costs them, so that noise
//   and reverberation stay noise instead of steady sinusoids (a texture as flat as the input's).
// - Attacks: an onset found ahead in the input makes the frames with it in the middle half of
//   their window step one to one from their analysis phases, so the attack comes out as it went
//   in; the frames before and after see only their own side of it. The frames make for that
//   one-to-one line so that the onset sits where the stretch alone would put it (the attack stays
//   on time), and pay back the time it borrowed over the frames after it. Where the frames
//   stretch (any speed or pitch but one to one), only the frame nearest the onset holds it, up to
//   15 ms of output after the attack; the frames after it see the input from just after the
//   attack on and give nothing before it, nor before the held attack's place in the stretched
//   signal, so that the body that follows is stretched rather than played at the input's pace;
//   for about 46 ms of input, the stretched body is then given the input's envelope where the
//   stretch maps it, so that the long frames do not spread the loud start of a hit over its tail.
//   Pitched down, the frames put a hit on time where it has risen rather than where it was found,
//   as the resampler draws what follows out; the frame over it holds no more than comes out 5 ms
//   late; and what the frames held one to one before the hit is given the input's envelope at its
//   own pace, so that the resampler does not draw the start of a hit out into a swell before it.
//   Pitched down with the frames one to one, those over an onset reach less far and see a shorter
//   window, as the resampler draws them out. Where windows were cut or shortened at an onset, the
//   output is divided by the share of the summed window products they left.
// - Pitch: a windowed-sinc resampler (Smith & Gossett, "A flexible sampling-rate conversion
//   method", 1984) steps through the stretched signal by the pitch ratio; above the Nyquist
//   frequency it moves to, nothing is synthesised.
// - Formants: a true envelope (cepstral smoothing iterated up to the spectral peaks: Röbel &
//   Rodet, "Efficient spectral envelope estimation and its application to pitch shifting and
//   envelope preservation", 2005) of the channels' sum is warped by the formant factor.
// - Level: where the frames' phases no longer agree (noise, or any sound stretched far), they
//   partly cancel where they overlap. Where the frames stretch, each hop is brought to the power
//   its frames held (which follows a hit's body as it changes, and takes back what the noise's
//   gain gave beyond its loss); the power a steady sound still loses is measured and given back.
//
// All memory comes from the core at creation; processing allocates nothing and takes no lock.
class FineStretcher
{
public:
    // Null when an allocation failed.
    static FineStretcher* create (VarnelCore& core) noexcept;
    void destroy() noexcept;

    void reset() noexcept;
    int process() noexcept;
    int flush() noexcept;
    int framesNeeded() const noexcept;

private:
    explicit FineStretcher (VarnelCore& core) noexcept;
    bool build() noexcept;

    // Input, in frames counted from the reset (negative: silence before the first frame).
    long long inputEnd() const noexcept { return consumed + core.pendingInput; }
    float inputSample (int channel, long long frame) const noexcept;
    FrameTag inputTag (long long frame) const noexcept;
    void detectOnsets() noexcept;
    long long steepestIn (long long start) const noexcept;
    long long risenIn (long long start) const noexcept;
    void followLiveness() noexcept;
    bool isLive (double inputPosition) const noexcept;
    bool onsetWithin (long long first, long long last) const noexcept;
    long long anchorAfter (long long frame) const noexcept; // of the first onset after frame; -1: none
    void consumeInputBefore (long long frame) noexcept;

    bool canMakeFrame() const noexcept;
    void makeFrame() noexcept;
    double nextAnalysisStep() noexcept;
    enum class FrameKind
    {
        analysed,  // transformed, its phases locked to its partials
        sustained, // the last spectrum again, each partial one more hop on
        passed     // straight through: no stretch, pitch or formant to apply
    };
    // Which part of its window a frame sees around the onsets in it.
    enum class WindowCut
    {
        whole,   // steps one to one over an onset, or passes through
        ownSide, // only its own side of each onset
        attack   // the one frame over an onset, the frames stretching: up to its held span after it
    };
    // What a frame does, decided from its tag, the onsets near it and the frames before it.
    struct FramePlan
    {
        FrameKind kind = FrameKind::sustained;
        WindowCut cut = WindowCut::whole;
        bool stretching = false;  // the analysis step is not the hop: only the frame nearest an onset holds it
        long long heldSpan = 0;   // then, of the input after the attack, what that frame holds
        bool holdsOnset = false;  // steps one to one over an onset
        bool shortWindow = false; // sees only the middle of its window (pitched down, over an onset)
        bool restart = false;     // its phases start again from the input's
    };
    FramePlan planFrame (long long centre, const FrameTag& tag) const noexcept;
    void windowInput (long long centre, WindowCut cut, bool shortWindow = false, long long heldSpan = 0) noexcept;
    void analyse (long long centre) noexcept;
    void passThrough() noexcept;
    bool lockPhases (bool restart, double analysisHop) noexcept;
    void measureInputPhases() noexcept;
    void startFromInput() noexcept;
    void sustainPhases() noexcept;
    void analyseEnvelopeFrame (long long centre) noexcept;
    void findEnvelope() noexcept;
    void synthesise (float pitch) noexcept;
    bool windowCut() const noexcept { return analysisWindow != window || seenFirst > 0 || seenEnd < N; }
    void noteWindow (long long start) noexcept;
    void restoreCoverage (long long start) noexcept;
    void measureInputPower() noexcept;
    double inputPowerOver (double first, double end) const noexcept;
    void shapeBody (long long start) noexcept;
    void holdAttack (long long attack, long long at) noexcept;
    void shapeBeforeAttacks (long long start) noexcept;
    double inputPeakAt (double position) const noexcept;
    void resample() noexcept;
    struct Mapping
    {
        double inputPosition; // negative before the first input frame
        float pitch;
        double idealPosition; // where the stretch alone would be, without the one-to-one steps
    };
    Mapping mappingAt (double stretched) const noexcept;
    bool outputHasRoom() const noexcept;

    VarnelCore& core;
    int N = 0, half = 0, hop = 0, bins = 0, channels = 0;
    int stretchedSize = 0;
    RingIndex stretchedRing;
    int onsetBlock = 0;
    int onsetReach = 0; // frames with an onset this near their centre step one to one
    int onsetSpan = 0;  // of the shorter window of frames over an onset, pitched down
    int lockSpan = 0;   // the frames stretching: input after an attack that the frame over it holds, unpitched and not sped up
    int attackSpan = 0; // and that the frames after it leave to that frame
    int heldLateness = 0; // pitched down, how late the end of what that frame holds may come out
    int bodyReach = 0;  // input after an attack whose envelope the stretched body keeps
    int cepstralOrder = 0;
    int envelopeSize = 0;
    float windowScale = 0.0f;

    // ---- tables
    float* window = nullptr;
    float* kernel = nullptr; // resampler: (phases + 1) rows of 2 * kernelHalfWidth taps
    HartleyTransform* transform = nullptr;
    HartleyTransform* envelopeTransform = nullptr;
    float* envelopeWindow = nullptr;

    // ---- per channel
    float* frame[VarnelCore::maxChannels] {};
    float* spectrumRe[VarnelCore::maxChannels] {};
    float* spectrumIm[VarnelCore::maxChannels] {};
    float* stretched[VarnelCore::maxChannels] {};
    float nyquist[VarnelCore::maxChannels] {}; // the real bin at half the rate, rotated to the output

    // ---- windows cut or shortened at an onset: the last windowed frame's samples
    // [seenFirst, seenEnd) hold input under analysisWindow, and missing[] is the part of the
    // frames' summed window products (analysis by synthesis) such windows took from each
    // stretched sample (a ring like the stretched signal)
    int seenFirst = 0, seenEnd = 0;
    long long heldAttack = -1; // the attack the last frame over an onset held, with the frames stretching
    long long heldAttackAt = 0; // and where it fell in the stretched signal
    long long heldEndAt = 0;    // and where what that frame held ends there
    const float* analysisWindow = nullptr; // the window the last frame was analysed with
    float* onsetWindow = nullptr;          // onsetSpan samples long, in the middle of the frame
    float* missing = nullptr;
    // ---- per stretched sample (a ring like the stretched signal), the summed squares of what
    // the frames gave it and of the weights frames that agree would have given it: their ratio is
    // the input's power there, however far the frames' phases agree
    float* framePowers = nullptr; // without the noise's gain
    float* givenPowers = nullptr; // with it
    float* coherentWeights = nullptr;

    // ---- the input's power per powerBlock frames (a ring: the queue and as far back as a frame's
    // window reaches at the largest stretch), and the gains the body's envelope gave the last hop
    static constexpr int powerBlock = 16;
    static constexpr RingIndex powerRing { 16384 };
    float* inputPower = nullptr;
    float* inputPeaks = nullptr; // the same, held at its peaks and falling by at most peakFall a block
    float peakFall = 0.0f;
    long long poweredUpTo = 0;
    static constexpr int shapeSegments = 4; // per hop, each given the input's power after an attack
    float shapeGains[shapeSegments] {};
    float shapeGainBefore = 1.0f; // the last segment's of the hop before it

    // ---- the attacks held with the frames stretching and the pitch lowered whose stretched signal
    // before them is not final yet, oldest first: where each hit has risen (an input frame), where
    // that fell in the stretched signal, and how many times longer the resampler plays it
    static constexpr int maxHeldAttacks = 4;
    long long heldInputs[maxHeldAttacks] {};
    long long heldPlaces[maxHeldAttacks] {};
    double heldPaces[maxHeldAttacks] {};
    int heldCount = 0;
    int beforeAttackReach = 0; // of stretched signal before a held attack that keeps the input's envelope

    // ---- the channels' sum, per bin
    float* magnitude = nullptr;
    float* previousRe = nullptr; // unit phasor of the previous analysis
    float* previousIm = nullptr;
    float* outputRe = nullptr;   // unit phasor last synthesised
    float* outputIm = nullptr;
    float* rotationRe = nullptr; // output over input, applied to every channel
    float* rotationIm = nullptr;
    float* advanceRe = nullptr;  // phase advance per synthesis hop, as a unit phasor
    float* advanceIm = nullptr;
    float* inputRe = nullptr;    // unit phasor of this analysis
    float* inputIm = nullptr;
    float* envelopeMagnitude = nullptr; // of the envelope's shorter frame
    float* envelope = nullptr;   // log magnitude of the true envelope, on that frame's bins
    float* cepstrum = nullptr;
    float* formantGain = nullptr;
    float* noiseGain = nullptr; // given back to the bins of noise whose phases were scattered

    // ---- onsets found ahead, oldest first
    static constexpr int maxOnsets = 64;
    long long onsets[maxOnsets] {};  // the blocks they were found in
    long long attacks[maxOnsets] {}; // the attack in each block, whose place the frame over it holds
    long long anchors[maxOnsets] {}; // where the frames put each onset on time
    int onsetCount = 0;
    long long detectedUpTo = 0;
    double blockEnergies[8] {};
    int blockEnergyCount = 0;
    float previousSample[VarnelCore::maxChannels] {};

    // ---- spans of input that are not live (filler), oldest first; the last may still be open
    static constexpr int maxSilentSpans = 32;
    long long silentStart[maxSilentSpans] {};
    long long silentEnd[maxSilentSpans] {};
    int silentCount = 0;
    bool silentSpanOpen = false;
    long long livenessUpTo = 0;
    long long liveEnd = 0; // after the last live input frame

    // ---- frames: input centre and pitch of each synthesised frame, by frame number; the
    // resampler reads them rather than the input, which may be gone by then
    static constexpr int frameRingSize = 256;
    static constexpr RingIndex frameRing { frameRingSize };
    double frameCentre[frameRingSize] {};
    double frameIdeal[frameRingSize] {}; // and where the stretch alone would have put it
    float framePitch[frameRingSize] {};
    long long framesMade = 0;
    long long consumed = 0;       // input frame at the core's read position
    double nextCentre = 0.0;      // input centre of the next frame
    double idealCentre = 0.0;     // where the stretch alone would have put it
    long long analysedCentre = 0; // the last analysed input centre
    // What the frames so far leave for the next one.
    enum class History
    {
        none,        // nothing analysed yet
        inputPhases, // analysed, every bin's output phase its input's (no rotation)
        passed,      // the last frame passed through: phases the input's, advances unmeasured
        ownPhases    // analysed or sustained, the phases rotated from the input's
    };
    History history = History::none;
    bool overOnset = false; // the last frame stepped one to one over an onset
    bool stretching = false; // the last frame's plan's
    double resampled = 0.0;       // stretched position of the next output frame
    long long clearedUpTo = 0;    // stretched signal cleared below this, for the frames to come

    PhaseIntegrator phases;
    LevelRestorer level; // of the stretched signal
};
