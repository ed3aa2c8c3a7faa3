#include "PluginModule.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

PluginModule::~PluginModule()
{
  Unload();
}

VstPluginMainProc PluginModule::MainEntry() const
{
  VstPluginMainProc entry = Entry("VSTPluginMain");
  return entry ? entry : Entry("main");
}

#ifdef _WIN32

bool PluginModule::Load(const std::string& path)
{
  Unload();
  mHandle = reinterpret_cast<void*>(LoadLibraryA(HostPath(path).c_str()));
  if (!mHandle)
    mError = "LoadLibraryA failed, error " + std::to_string(GetLastError());
  return mHandle != nullptr;
}

void* PluginModule::Symbol(const char* name) const
{
  if (!mHandle)
    return nullptr;
  FARPROC proc = GetProcAddress(reinterpret_cast<HMODULE>(mHandle), name);
  return reinterpret_cast<void*>(proc);
}

void PluginModule::Unload()
{
  if (mHandle)
    FreeLibrary(reinterpret_cast<HMODULE>(mHandle));
  // Cleared so that the destructor's Unload after an explicit one does not free the library twice.
  mHandle = nullptr;
}

std::string HostPath(const std::string& path)
{
  if (!path.empty() && path[0] == '/')
    return "Z:" + path;
  return path;
}

#else

bool PluginModule::Load(const std::string& path)
{
  // The old library goes first, so a failed load leaves nothing loaded.
  Unload();
  // dlopen looks for a bare file name in the system's library path; a user naming a file means
  // the one in the working directory.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  mHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle)
  {
    // dlerror() usually starts with the file name; callers name the path themselves.
    const char* why = dlerror();
    mError = why ? why : "";
    // For "./a.so" the first 8 characters are compared with "./a.so: " and cut when equal; a
    // shorter or differently worded message stays whole.
    if (mError.compare(0, file.size() + 2, file + ": ") == 0)
      mError.erase(0, file.size() + 2);
  }
  return mHandle != nullptr;
}

void* PluginModule::Symbol(const char* name) const
{
  if (!mHandle)
    return nullptr;
  return dlsym(mHandle, name);
}

void PluginModule::Unload()
{
  if (mHandle)
    dlclose(mHandle);
  mHandle = nullptr;
}

std::string HostPath(const std::string& path)
{
  return path;
}

#endif
