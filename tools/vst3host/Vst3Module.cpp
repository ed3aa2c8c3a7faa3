/*
 * Turns a module path into a loaded library with its class factory, and takes both down in the
 * opposite order. Load drops whatever was held before, maps the binary, runs its entry and then
 * asks for the factory, since a factory may be requested only from a module that has been entered.
 * mFactory and mEntered record how far that got, so Unload undoes just the steps that succeeded
 * and may be called again, as the destructor does.
 */
#include "Vst3Module.h"

#include <sys/stat.h>

namespace
{
#if defined(_WIN32) && defined(_WIN64)
constexpr const char* kArchFolder = "x86_64-win";
constexpr const char* kBinarySuffix = ".vst3";
#elif defined(_WIN32)
constexpr const char* kArchFolder = "x86-win";
constexpr const char* kBinarySuffix = ".vst3";
#else
constexpr const char* kArchFolder = "x86_64-linux";
constexpr const char* kBinarySuffix = ".so";
#endif

bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(HostPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

std::string Vst3BinaryPath(const std::string& path)
{
  if (!IsFolder(path))
    return path;
  std::string bundle = path;
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of('/') + 1);
  const std::string extension = ".vst3";
  if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
    name.erase(name.size() - extension.size());
  // On Linux the folder "/p/Gain.vst3/" gives "/p/Gain.vst3/Contents/x86_64-linux/Gain.so".
  return bundle + "/Contents/" + kArchFolder + "/" + name + kBinarySuffix;
}

Vst3Module::~Vst3Module()
{
  Unload();
}

bool Vst3Module::Load(const std::string& path)
{
  Unload();
  const std::string binary = Vst3BinaryPath(path);
  if (!mLibrary.Load(binary))
  {
    mError = "cannot load " + binary + (mLibrary.Error().empty() ? "" : ": " + mLibrary.Error());
    return false;
  }
#ifdef _WIN32
  auto entry = reinterpret_cast<Vst3InitDllProc>(mLibrary.Symbol("InitDll"));
  // InitDll is optional: without it the module counts as entered, and Unload still looks for
  // ExitDll.
  mEntered = !entry || entry();
#else
  auto entry = reinterpret_cast<Vst3ModuleEntryProc>(mLibrary.Symbol("ModuleEntry"));
  if (!entry)
  {
    mError = "no ModuleEntry";
    mLibrary.Unload();
    return false;
  }
  mEntered = entry(mLibrary.Handle());
#endif
  if (!mEntered)
  {
    mError = "the module's entry failed";
    mLibrary.Unload();
    return false;
  }
  auto getFactory = reinterpret_cast<Vst3GetFactoryProc>(mLibrary.Symbol("GetPluginFactory"));
  mFactory = getFactory ? getFactory() : nullptr;
  if (!mFactory)
  {
    mError = getFactory ? "GetPluginFactory returned no factory" : "no GetPluginFactory";
    // The entry has run by now, so the full Unload is needed to call the exit as well.
    Unload();
    return false;
  }
  return true;
}

void Vst3Module::Unload()
{
  // The factory's code lives in the library, so it is released before the exit and the unmapping.
  if (mFactory)
    mFactory->release();
  mFactory = nullptr;
  if (mEntered)
  {
#ifdef _WIN32
    auto exit = reinterpret_cast<Vst3ExitDllProc>(mLibrary.Symbol("ExitDll"));
#else
    auto exit = reinterpret_cast<Vst3ModuleExitProc>(mLibrary.Symbol("ModuleExit"));
#endif
    if (exit)
      exit();
  }
  mEntered = false;
  mLibrary.Unload();
}
