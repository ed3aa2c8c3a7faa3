#pragma once
// Loading a plug-in library and finding its exported functions, the one platform-specific part
// of the hosts (vsthost, vst3host, orvanne-render).

#include "VstAbi.h"

#include <string>

class PluginModule
{
public:
  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Loads the library, unloading any held before; on failure Error() says why, without the path
  // (empty when the system gave no reason).
  bool Load(const std::string& path);
  // The exported symbol of that name, or null.
  void* Symbol(const char* name) const;
  // The exported VST 2 entry function of that name, or null.
  VstPluginMainProc Entry(const char* name) const
  {
    return reinterpret_cast<VstPluginMainProc>(Symbol(name));
  }
  // VSTPluginMain, or the older name main where that is missing.
  VstPluginMainProc MainEntry() const;
  void Unload();
  const std::string& Error() const { return mError; }
  // The system's handle of the loaded library (what a VST3 module's ModuleEntry is given).
  void* Handle() const { return mHandle; }

private:
  void* mHandle = nullptr;
  std::string mError;
};

// Paths given on the command line are Unix paths under Wine as well; the Windows builds map an
// absolute one onto Wine's Z: drive, which holds the Unix root.
std::string HostPath(const std::string& path);
