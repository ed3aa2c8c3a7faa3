#pragma once
// Loading a plug-in library and finding its entry point, the one platform-specific part of the
// test host.

#include "VstAbi.h"

#include <string>

class PluginLibrary
{
public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library; on failure Error() says why.
  bool Load(const std::string& path);
  // The exported function of that name, or null.
  VstPluginMainProc Entry(const char* name) const;
  void Unload();
  const std::string& Error() const { return mError; }

private:
  void* mHandle = nullptr;
  std::string mError;
};

// Paths given on the command line are Unix paths under Wine as well; the Windows builds map an
// absolute one onto Wine's Z: drive, which holds the Unix root.
std::string HostPath(const std::string& path);
