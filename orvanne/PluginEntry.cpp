// The library's entry points: VSTPluginMain and its older alias main (ModuleHandle.cpp records
// the module handle before a host can call either).

#include "core/ProductFactory.h"
#include "vst/VstEntry.h"

#ifdef _WIN32
// Exported undecorated through Orvanne.def; "main" is the def file's name for OrvanneMain, since
// C++ reserves the name main for the program entry.
extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host)
{
  return CreateEffectInstance(host, CreateProduct, CreateProductEditor);
}

extern "C" AEffect* VSTCALLBACK OrvanneMain(audioMasterCallback host)
{
  return VSTPluginMain(host);
}
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
  return CreateEffectInstance(host, CreateProduct, CreateProductEditor);
}

// Exported as "main"; the assembler name keeps C++ from treating it as the program entry.
extern "C" __attribute__((visibility("default"))) AEffect* OrvanneMain(audioMasterCallback host) __asm__("main");
extern "C" AEffect* OrvanneMain(audioMasterCallback host)
{
  return VSTPluginMain(host);
}
#endif
