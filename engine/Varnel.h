#pragma once

// Public interface of the Varnel engine: a real-time pitch, formant and speed processor for
// interleaved float frames (1 to 8 channels). All counts are in frames. Failures come back as
// negative result codes; the engine never throws and allocates nothing after creation.

class VarnelCore;

constexpr int varnelOk = 0;
constexpr int varnelIncorrectChannels = -10000;
constexpr int varnelOutOfMemory = -9999;
constexpr int varnelInstanceDoesNotExist = -9998;
constexpr int varnelIncompatibleSampleRate = -9997;
constexpr int varnelNotInitialised = -9996;
constexpr int varnelValueOutOfRange = -9995;
constexpr int varnelTooManyFramesRequested = -9994;
constexpr int varnelNullInput = -9993;

// Directions of writeInput.
constexpr int varnelForward = 0;
constexpr int varnelReversed = 1;
constexpr int varnelReversedToForward = 2;
constexpr int varnelForwardToReversed = 3;

// The virtual operations keep this order: programs built against this header call them by slot.
class Varnel final
{
public:
    virtual int changeSampleRate (int rate);
    virtual int reset();
    virtual int process();
    virtual int flush();
    virtual int framesAvailable();
    virtual int framesNeeded();
    virtual int readOutput (float* dest, int frames);
    virtual int writeInput (const float* src, int frames, int direction);
    virtual int setPitchSemitones (float semitones);
    virtual int setPitchPercent (float percent);
    virtual int setFormantSemitones (float semitones);
    virtual int setFormantPercent (float percent);
    virtual int setSpeedPercent (float percent);
    virtual int getNumChannels();
    virtual void setFreeze (bool on);

    Varnel (const Varnel&) = delete;
    Varnel& operator= (const Varnel&) = delete;

private:
    // Only createVarnel and destroyVarnel make and free instances; no virtual destructor, so
    // that the operation table holds exactly the operations above.
    Varnel() noexcept = default;
    ~Varnel();

    friend int createVarnel (Varnel**, int, int, int);
    friend int destroyVarnel (Varnel**);
    friend struct VarnelInspector; // read access to the state for tests and diagnostics

    VarnelCore* core = nullptr; // owned; null when no engine exists
};

// Creates an instance for the sample rate (32000..196000 Hz) and channel count (1..8);
// highQuality nonzero selects four-fold overlap, zero two-fold. On -9997 and -10000 *handle
// holds an instance without an engine; on -9999 too, unless even that could not be allocated.
int createVarnel (Varnel** handle, int sampleRate, int numChannels, int highQuality);

// Releases the instance and sets *handle to null. Returns -9998 for a null handle or an
// instance without an engine (such an instance is freed all the same).
int destroyVarnel (Varnel** handle);

// Text of a result code, in a buffer that the next call overwrites.
const char* getVarnelErrorText (int code);

int getVarnelVersion();
