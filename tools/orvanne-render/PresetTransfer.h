#pragma once
// Program and bank files in and out of a plug-in, the way hosts move them: parameter files
// through setParameter and the program calls, opaque ones through effSetChunk and effGetChunk
// with the program or bank scope.

#include "PresetFile.h"

#include <string>

class PluginInstance;

PresetTarget TargetOf(PluginInstance& instance);

// Decodes `bytes` of the file `path` for `instance` and, when they fit, applies them to it; a
// chunk the plug-in refuses fails here. `instance` is a scratch one: on failure it may hold a
// part of the file. Prints the reason on failure.
bool LoadPresetFile(PluginInstance& instance, const std::vector<uint8_t>& bytes, bool bank, const std::string& path,
                    PresetFile& out);

// False when the plug-in refuses the file's chunk.
bool ApplyPresetFile(PluginInstance& instance, const PresetFile& file);

// The current program (`bank` false) or every program of `instance`, in the form its flags call
// for. Selecting each program to read it moves the instance's current program and values.
// Prints the reason when the plug-in hands over no chunk.
bool CapturePresetFile(PluginInstance& instance, bool bank, PresetFile& file);
