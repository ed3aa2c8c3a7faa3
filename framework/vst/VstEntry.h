#pragma once
// What the library's exported entry points do: create one plug-in instance under the
// process-wide creation lock and hand its effect record to the host.

#include "vst/IEffectVST.h"

typedef IEffectVST* (*EffectFactory)(audioMasterCallback host);

// The effect record of a new instance made by `factory`, or null when it could not be made.
// The factory must return null rather than throw when it cannot allocate.
AEffect* CreateEffectInstance(audioMasterCallback host, EffectFactory factory);
