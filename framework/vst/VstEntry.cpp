#include "vst/VstEntry.h"

#include <cstdlib>

#include "core/Platform.h"

namespace
{
IRecursiveLock* gCreationLock = nullptr;

void DeleteCreationLock()
{
  delete gCreationLock;
  gCreationLock = nullptr;
}

// Made once per process, whichever thread calls first (the initialisation of a local static is
// serialised by the runtime); deleted at process exit.
IRecursiveLock* CreationLock()
{
  static const bool created = [] {
    gCreationLock = new IRecursiveLock;
    std::atexit(DeleteCreationLock);
    return true;
  }();
  (void)created;
  return gCreationLock;
}
} // namespace

AEffect* CreateEffectInstance(audioMasterCallback host, EffectFactory factory)
{
  IRecursiveLock* lock = CreationLock();
  if (lock)
    lock->Enter();
  IEffectVST* plug = factory ? factory(host) : nullptr;
  AEffect* effect = nullptr;
  if (plug)
  {
    plug->EnsureOnePreset();
    effect = plug->Effect();
    if (effect->numPrograms < 1)
      effect->numPrograms = 1;
  }
  if (lock)
    lock->Leave();
  return effect;
}
