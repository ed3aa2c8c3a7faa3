#pragma once
// The class a VST3 module holds, as hosts learn it before they make an instance: from the
// factory's class information, or without loading the module at all from the bundle's
// Contents/Resources/moduleinfo.json, which is written from the same definition.

#include <cstdint>
#include <string>

struct IVST3ClassDef
{
  // The class ID as the four words it is written as; VST3_UID lays them out per platform.
  uint32_t classIdWords[4];
  const char* name;
  const char* vendor;
  // "major.minor.patch"
  const char* version;
  // '|'-separated, e.g. "Fx|Distortion".
  const char* subCategories;
};

// The interface version the declarations in Vst3Abi.h follow, reported as the class's SDK version.
constexpr const char* kVst3InterfaceVersion = "VST 3.7.0";

// The class ID as hosts write it in text: the four words in hexadecimal, capitals, no separators.
std::string Vst3ClassIdText(const IVST3ClassDef& def);

// The module description of a module named `moduleName` holding the one class `def`, as JSON.
std::string Vst3ModuleInfoJson(const char* moduleName, const IVST3ClassDef& def);
