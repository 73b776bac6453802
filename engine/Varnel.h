#pragma once

// Public interface of the Varnel engine: a real-time pitch, formant and speed processor for
// interleaved float frames (1 to 8 channels). All counts are in frames. Failures come back as
// negative result codes; the engine never throws and allocates nothing after creation.

class VarnelCore;

// Result codes. A call refused with -9995, -9994 or -9993 leaves the engine exactly as it was.
constexpr int varnelOk = 0;
constexpr int varnelIncorrectChannels = -10000;     // createVarnel: channels outside 1..8
constexpr int varnelOutOfMemory = -9999;            // createVarnel, changeSampleRate: an allocation failed
constexpr int varnelInstanceDoesNotExist = -9998;   // createVarnel with a null handle; destroyVarnel
constexpr int varnelIncompatibleSampleRate = -9997; // createVarnel, changeSampleRate: rate outside 32000..196000
constexpr int varnelNotInitialised = -9996;         // every int-returning operation of an instance without an engine
constexpr int varnelValueOutOfRange = -9995;        // setters outside their range; negative counts; unknown directions
constexpr int varnelTooManyFramesRequested = -9994; // reading more than is available; writing more than the queue holds
constexpr int varnelNullInput = -9993;              // writeInput without a source; readOutput of frames without a destination

// Directions of writeInput; any other code is refused.
constexpr int varnelForward = 0;
constexpr int varnelReversed = 1;
constexpr int varnelReversedToForward = 2;
constexpr int varnelForwardToReversed = 3;

// Engine modes of createVarnelInMode. Classic is the phase vocoder the engine has always had;
// fine keeps partials coherent, attacks sharp and formants true, at a higher cost per frame.
constexpr int varnelClassicMode = 0;
constexpr int varnelFineMode = 1;

// Rates and channel counts createVarnel accepts.
constexpr int varnelLowestSampleRate = 32000;
constexpr int varnelHighestSampleRate = 196000;
constexpr int varnelMaxChannels = 8;

// Each queue (pending input, output waiting to be read) holds at most this many frames.
// framesAvailable() and framesNeeded() never exceed it.
constexpr int varnelQueueFrames = 65536;

// Speeds accepted by setSpeedPercent. At the lowest speed one hop of input (at most 2048 frames)
// stretches to at most 32768 output frames, half the output queue, so that the player's pattern
// (write framesNeeded(), process, read) never fills the queue; and a hop of input takes at most
// 64 cycles (speed over pitch is at least 1/64), so every call's work is bounded.
constexpr float varnelLowestSpeedPercent = 6.25f;
constexpr float varnelHighestSpeedPercent = 800.0f;

// Input samples are made safe where they enter the engine: NaN and infinities become 0 and
// magnitudes above this are clamped to it, so that every output sample is finite and a bad sample
// disturbs only the output near it (within the bass band's frame of 2N frames, mostly within N).
// Audio within the bound passes bit for bit.
// +36 dBFS leaves room for any real float audio's overs; 8 channels' energy sums of 8192-point frames stay below 5e12.
constexpr float varnelLargestInputMagnitude = 64.0f;

// The virtual operations keep this order: programs built against this header call them by slot.
//
// Bounds of the operations, all checked (the checks come in the order listed):
// - process() runs cycles while enough input is pending and the output queue has room for a
//   whole cycle's output (4 hops + 4 frames); frozen, it sustains one hop per call while there is
//   such room. Either way the output queue never overflows: read output to let processing go on.
// - flush() pushes the pending input through with silent filler as far as the output queue's
//   room allows; when it runs out of room, read and flush again. Frozen, it does nothing.
// - framesNeeded() is at most the room left in the input queue, so writing what it asks for is
//   always accepted.
// - readOutput (dest, frames): frames < 0 gives -9995, frames > framesAvailable() -9994, a null
//   dest with frames > 0 -9993.
// - writeInput (src, frames, direction): a null src gives -9993, frames < 0 or a direction other
//   than 0..3 -9995, more frames than the input queue has room for -9994.
// - Setters: pitch and formant -24..24 semitones or 25..400 percent, speed from
//   varnelLowestSpeedPercent to varnelHighestSpeedPercent; else -9995. The semitone setters and
//   setSpeedPercent return 0 at once for the value they last applied and for NaN.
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

    friend int createVarnelInMode (Varnel**, int, int, int, int);
    friend int destroyVarnel (Varnel**);
    friend struct VarnelInspector; // read access to the state for tests and diagnostics

    VarnelCore* core = nullptr; // owned; null when no engine exists
};

// Creates an instance for the sample rate (32000..196000 Hz) and channel count (1..8);
// highQuality nonzero selects four-fold overlap, zero two-fold. On -9997 and -10000 *handle
// holds an instance without an engine; on -9999 too, unless even that could not be allocated.
int createVarnel (Varnel** handle, int sampleRate, int numChannels, int highQuality);

// createVarnel in an engine mode (varnelClassicMode or varnelFineMode); createVarnel makes the
// classic mode. Another mode gives -9995, with *handle holding an instance without an engine.
// changeSampleRate keeps the mode.
int createVarnelInMode (Varnel** handle, int sampleRate, int numChannels, int highQuality, int mode);

// Releases the instance and sets *handle to null. Returns -9998 for a null handle or an
// instance without an engine (such an instance is freed all the same).
int destroyVarnel (Varnel** handle);

// Text of a result code, in a buffer that the next call overwrites.
const char* getVarnelErrorText (int code);

int getVarnelVersion();
