// The VST3 module's entry points: GetPluginFactory with the load and unload hooks of each platform
// (ModuleHandle.cpp records the module handle before a host can call them).

#include "OrvanneVst3.h"
#include "core/ProductFactory.h"
#include "vst3/IFactoryVST3.h"

#ifdef _WIN32
#define ORV_VST3_EXPORT
#else
#define ORV_VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace
{
// Lives as long as the module; hosts release their reference but never destroy it.
IFactoryVST3& Factory()
{
  static IFactoryVST3 factory(orvanne_vst3::kClassDef, CreateProduct, CreateProductEditor);
  return factory;
}
} // namespace

// Without arguments the plain C convention and the documented one of 32-bit Windows are the same
// code, so every host's call fits; the def file exports the names undecorated.
extern "C" ORV_VST3_EXPORT Vst3PluginFactory* GetPluginFactory()
{
  IFactoryVST3& factory = Factory();
  factory.addRef();
  return &factory;
}

// Nothing to set up or tear down per load: the module's state is made when first used.
#ifdef _WIN32
extern "C" bool InitDll() { return true; }
extern "C" bool ExitDll() { return true; }
#else
extern "C" ORV_VST3_EXPORT bool ModuleEntry(void*) { return true; }
extern "C" ORV_VST3_EXPORT bool ModuleExit() { return true; }
#endif
