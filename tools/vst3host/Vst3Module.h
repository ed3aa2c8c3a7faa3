#pragma once
// A VST3 module: the binary inside a bundle (Name.vst3/Contents/<arch>/Name.so or .vst3), loaded
// with the platform's entry and exit calls around its life, and its class factory.

#include "PluginModule.h"
#include "vst3/Vst3Abi.h"

#include <string>

// The binary a host loads for `path`: inside a bundle folder, the one for this build's
// architecture; any other path as it is.
std::string Vst3BinaryPath(const std::string& path);

class Vst3Module
{
public:
  Vst3Module() = default;
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  // Loads the binary for `path`, calls its entry (ModuleEntry with the library's handle, or
  // InitDll) and takes its factory. On failure Error() says why.
  bool Load(const std::string& path);
  // Releases the factory, calls the module's exit and unloads it.
  void Unload();
  Vst3PluginFactory* Factory() const { return mFactory; }
  const std::string& Error() const { return mError; }

private:
  PluginModule mLibrary;
  Vst3PluginFactory* mFactory = nullptr;
  bool mEntered = false;
  std::string mError;
};
