#pragma once
// Turns the command line's --state, --fxb, --fxp, --preset and --set into what is sent to each instance,
// checking every name and value against the plug-in once, before any file is touched.

#include "CommandLine.h"
#include "ParamSettings.h"
#include "PresetFile.h"

#include <cstdint>
#include <string>
#include <vector>

class PluginLibrary;
class PluginInstance;

struct ResolvedSettings
{
  bool hasState = false;
  std::vector<uint8_t> state; // --state bytes, sent first
  std::vector<PresetFile> presetFiles; // --fxb, then --fxp
  int program = -1;           // --preset, sent next (-1: none)
  std::vector<ResolvedValue> values; // --set, in command-line order
};

// Exit status for the failures below: a bad name or value on the command line is a usage
// error, an unreadable state file is not.
enum ResolveStatus
{
  kResolved = 0,
  kResolveFailed = 1,
  kResolveUsage = 2,
};

ResolveStatus ResolveSettings(PluginLibrary& library, const Options& options, ResolvedSettings& out);

void ApplySettings(PluginInstance& instance, const ResolvedSettings& settings);

// --list: parameters with their ranges or value texts and current values, then the presets.
bool ListPlugin(PluginLibrary& library, const ResolvedSettings& settings);
