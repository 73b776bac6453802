#pragma once
#include "Varnel.h"
#include "VarnelCore.h"

// Reaches the state behind a Varnel handle, so tests can check what the interface hides.
struct VarnelInspector
{
    static VarnelCore* core (Varnel* varnel) { return varnel->core; }
};

// Owns a handle for the length of a test.
class ScopedVarnel
{
public:
    ScopedVarnel (int sampleRate, int numChannels, int highQuality = 1, int mode = varnelClassicMode)
        : result (createVarnelInMode (&handle, sampleRate, numChannels, highQuality, mode)) {}
    ~ScopedVarnel() { destroyVarnel (&handle); }
    ScopedVarnel (const ScopedVarnel&) = delete;
    ScopedVarnel& operator= (const ScopedVarnel&) = delete;

    Varnel* operator->() const { return handle; }
    Varnel* get() const { return handle; }
    VarnelCore& core() const { return *VarnelInspector::core (handle); }

    Varnel* handle = nullptr;
    int result;
};
