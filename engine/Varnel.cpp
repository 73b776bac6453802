/*
 * Public entry points and the Varnel methods wrapping an owned VarnelCore. Each call first checks
 * that an engine exists, then validates its arguments in a fixed order before touching the core,
 * so a refused call changes nothing. createVarnelInMode allocates the shell and then builds the
 * engine through buildEngine. changeSampleRate uses the same path, so a rebuilt engine keeps its
 * channels, quality and mode. Setters convert semitones or percents into the ratios the core
 * reads.
 */
#include "Varnel.h"
#include "VarnelCore.h"

#include <cmath>
#include <cstring>
#include <new>

static_assert (varnelQueueFrames == VarnelCore::queueSize, "the public queue bound is the core's queue");

namespace
{
constexpr float semitoneToLog = 0.057762265f; // ln 2 / 12

float semitonesToRatio (float semitones)
{
    // This computes two to the power semitones over twelve. For example, +12 gives 2 and -12 gives
    // 0.5.
    return std::exp (semitones * semitoneToLog);
}

bool isInRange (float value, float low, float high)
{
    return value >= low && value <= high; // false for NaN
}

// A setter with memory ignores a repeated value (NaN counts as repeated) before checking it.
bool isRepeated (float value, float memory)
{
    // Because NaN counts as repeated, a NaN argument returns success without reaching the range
    // check.
    return value == memory || std::isnan (value);
}

int buildEngine (VarnelCore*& core, int sampleRate, int numChannels, int highQuality, int mode)
{
    // The checks run in the order rate, channels, mode. On any failure the core pointer is left as
    // it was, which is null in both callers.
    if (! isSupportedSampleRate (sampleRate))
        return varnelIncompatibleSampleRate;
    if (! isSupportedChannelCount (numChannels))
        return varnelIncorrectChannels;
    if (mode != varnelClassicMode && mode != varnelFineMode)
        return varnelValueOutOfRange;
    // Any failure inside create, whether an allocation or a build step, is reported as out of
    // memory.
    core = VarnelCore::create (sampleRate, numChannels, highQuality, mode == varnelFineMode);
    return core != nullptr ? varnelOk : varnelOutOfMemory;
}
} // namespace

Varnel::~Varnel()
{
    VarnelCore::destroy (core);
}

int createVarnel (Varnel** handle, int sampleRate, int numChannels, int highQuality)
{
    return createVarnelInMode (handle, sampleRate, numChannels, highQuality, varnelClassicMode);
}

int createVarnelInMode (Varnel** handle, int sampleRate, int numChannels, int highQuality, int mode)
{
    if (handle == nullptr)
        return varnelInstanceDoesNotExist;
    *handle = new (std::nothrow) Varnel();
    if (*handle == nullptr)
        return varnelOutOfMemory;
    // On a build failure the shell stays in *handle with a null core, so the caller must still
    // pass it to destroyVarnel.
    return buildEngine ((*handle)->core, sampleRate, numChannels, highQuality, mode);
}

int destroyVarnel (Varnel** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return varnelInstanceDoesNotExist;
    // This is read before the delete, because the instance is gone afterwards.
    const bool hadEngine = (*handle)->core != nullptr;
    delete *handle;
    *handle = nullptr;
    return hadEngine ? varnelOk : varnelInstanceDoesNotExist;
}

const char* getVarnelErrorText (int code)
{
    // A single static buffer serves every call. At most 31 characters are copied, and an unknown
    // code gives empty text.
    static char text[32];
    const char* message = "";
    switch (code)
    {
        case varnelIncorrectChannels:       message = "Incorrect number of channels."; break;
        case varnelOutOfMemory:             message = "Out of memory."; break;
        case varnelInstanceDoesNotExist:    message = "Instance does not exist."; break;
        case varnelIncompatibleSampleRate:  message = "Incompatible sample rate."; break;
        case varnelNotInitialised:          message = "Not initialised."; break;
        case varnelValueOutOfRange:         message = "Value out of range."; break;
        case varnelTooManyFramesRequested:  message = "Too Many Frames Requested."; break;
        case varnelNullInput:               message = "Null buffer pointer."; break;
        default: break;
    }
    std::strncpy (text, message, sizeof (text) - 1);
    text[sizeof (text) - 1] = '\0';
    return text;
}

int getVarnelVersion()
{
    return 0x50604;
}

int Varnel::changeSampleRate (int rate)
{
    if (core == nullptr)
        return varnelOk;
    // Channels, quality and mode are captured before the core is destroyed, since its fields
    // vanish with it.
    const int numChannels = core->numChannels;
    const int highQuality = core->qualityFlag;
    const int mode = core->fine != nullptr ? varnelFineMode : varnelClassicMode;
    // Released first, so a rejected rate leaves no engine rather than a stale one.
    VarnelCore::destroy (core);
    core = nullptr;
    return buildEngine (core, rate, numChannels, highQuality, mode);
}

int Varnel::reset()
{
    if (core == nullptr)
        return varnelNotInitialised;
    core->reset();
    return varnelOk;
}

int Varnel::process()
{
    return core != nullptr ? core->process() : varnelNotInitialised;
}

int Varnel::flush()
{
    return core != nullptr ? core->flush() : varnelNotInitialised;
}

int Varnel::framesAvailable()
{
    return core != nullptr ? core->outputAvailable : varnelNotInitialised;
}

int Varnel::framesNeeded()
{
    return core != nullptr ? core->framesNeeded() : varnelNotInitialised;
}

int Varnel::readOutput (float* dest, int frames)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (frames < 0)
        return varnelValueOutOfRange;
    // The checks run in the order count sign, availability, destination, so a null dest with zero
    // frames is accepted.
    if (frames > core->outputAvailable)
        return varnelTooManyFramesRequested;
    if (dest == nullptr && frames > 0)
        return varnelNullInput;
    core->readOutput (dest, frames);
    return varnelOk;
}

int Varnel::writeInput (const float* src, int frames, int direction)
{
    if (core == nullptr)
        return varnelNotInitialised;
    // The source is checked even for zero frames, unlike the destination in readOutput.
    if (src == nullptr)
        return varnelNullInput;
    if (frames < 0 || direction < varnelForward || direction > varnelForwardToReversed)
        return varnelValueOutOfRange;
    // The room left is the queue size minus the input already pending.
    if (frames > VarnelCore::queueSize - core->pendingInput)
        return varnelTooManyFramesRequested;
    core->writeInput (src, frames, direction);
    return varnelOk;
}

int Varnel::setPitchSemitones (float semitones)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (isRepeated (semitones, core->pitchSemitoneMemory))
        return varnelOk;
    if (! isInRange (semitones, -24.0f, 24.0f))
        return varnelValueOutOfRange;
    core->pitchSemitoneMemory = semitones;
    core->pitch = semitonesToRatio (semitones);
    return varnelOk;
}

int Varnel::setPitchPercent (float percent)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (! isInRange (percent, 25.0f, 400.0f))
        return varnelValueOutOfRange;
    // The percent setters keep no memory and instead mark the semitone memory stale. A later
    // semitone call repeating the earlier value is therefore applied again rather than skipped.
    core->pitch = percent * 0.01f;
    core->pitchSemitoneMemory = VarnelCore::staleMemory;
    return varnelOk;
}

int Varnel::setFormantSemitones (float semitones)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (isRepeated (semitones, core->formantSemitoneMemory))
        return varnelOk;
    if (! isInRange (semitones, -24.0f, 24.0f))
        return varnelValueOutOfRange;
    core->formantSemitoneMemory = semitones;
    // The reciprocal of the ratio is stored. For example, +12 semitones gives 0.5, and 0 semitones
    // gives 1, which turns formant shifting off in synthesise.
    core->formantReciprocal = 1.0f / semitonesToRatio (semitones);
    return varnelOk;
}

int Varnel::setFormantPercent (float percent)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (! isInRange (percent, 25.0f, 400.0f))
        return varnelValueOutOfRange;
    core->formantReciprocal = 1.0f / (percent * 0.01f);
    core->formantSemitoneMemory = VarnelCore::staleMemory;
    return varnelOk;
}

int Varnel::setSpeedPercent (float percent)
{
    if (core == nullptr)
        return varnelNotInitialised;
    if (isRepeated (percent, core->speedPercentMemory))
        return varnelOk;
    if (! isInRange (percent, varnelLowestSpeedPercent, varnelHighestSpeedPercent))
        return varnelValueOutOfRange;
    core->speedPercentMemory = percent;
    // For example, 100 percent gives a speed of 1 and 6.25 percent gives 0.0625.
    core->speed = percent * 0.01f;
    return varnelOk;
}

int Varnel::getNumChannels()
{
    return core != nullptr ? core->numChannels : varnelNotInitialised;
}

void Varnel::setFreeze (bool on)
{
    // There is no result code and no check here. The next process or flush reads the flag.
    if (core != nullptr)
        core->frozen = on;
}
