#pragma once
#include "Varnel.h"

// The engine's processing modes (see createVarnelInMode). Both engines of a prepared sample, A
// and B, are always made in the same one.
enum class EngineMode
{
    classic = varnelClassicMode,
    fine = varnelFineMode
};
