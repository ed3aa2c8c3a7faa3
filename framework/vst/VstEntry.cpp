#include "vst/VstEntry.h"

#include <new>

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

AEffect* CreateEffectInstance(audioMasterCallback host, IEffectFactory makeProduct, EditorFactory buildEditor)
{
  IScopedLock creation(CreationLock());
  IEffectBase* product = makeProduct ? makeProduct() : nullptr;
  if (!product)
    return nullptr;
  // VST hosts expect at least one program; the record announces the count the product has now.
  product->EnsureOnePreset();
  IEffectVST* plug = new (std::nothrow) IEffectVST(host, product);
  if (!plug)
  {
    delete product;
    return nullptr;
  }
  // Built last: attaching shows the values the product defined.
  if (buildEditor)
    product->AttachEditor(buildEditor(product));
  return plug->Effect();
}
