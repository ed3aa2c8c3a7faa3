// The load hook every plug-in library of the product carries: it records the module handle
// before a host can call an entry point, so the editor finds its artwork in the module.

#include "core/Platform.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
  platform::SetModuleHandle(instance);
  return TRUE;
}
#else
#include <dlfcn.h>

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
