#include "vst/VstEntry.h"

#include "core/Platform.h"

namespace
{
// Made once per process, whichever thread calls first (the runtime serialises the initialisation
// of a local static), and destroyed when the library is unloaded or the process ends. An exit
// handler registered with atexit would instead outlive a library the host has already unloaded,
// and exit would then call into unmapped code.
IRecursiveLock& CreationLock()
{
  static IRecursiveLock lock;
  return lock;
}
} // namespace

AEffect* CreateEffectInstance(audioMasterCallback host, EffectFactory factory)
{
  IScopedLock creation(CreationLock());
  IEffectVST* plug = factory ? factory(host) : nullptr;
  AEffect* effect = nullptr;
  if (plug)
  {
    plug->EnsureOnePreset();
    effect = plug->Effect();
    if (effect->numPrograms < 1)
      effect->numPrograms = 1;
  }
  return effect;
}
