// The library's entry points: VSTPluginMain and its older alias main, and the load hook that
// records the module handle before a host can call either.

#include "core/Platform.h"
#include "core/ProductFactory.h"
#include "vst/VstEntry.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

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

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
  platform::SetModuleHandle(instance);
  return TRUE;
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

namespace
{
// Runs when the shared object is loaded, before dlopen returns to the host.
__attribute__((constructor)) void RecordModuleHandle()
{
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&RecordModuleHandle), &info))
    platform::SetModuleHandle(info.dli_fbase);
}
} // namespace
#endif
