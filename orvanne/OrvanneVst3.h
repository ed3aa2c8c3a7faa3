#pragma once
// Orvanne's identity as a VST3 module. Hosts keep the class ID in their projects and find the
// plug-in again by it, so it never changes, whatever the plug-in comes to be called.

#include <OrvVersion.h>

#include <cstdint>

#include "OrvanneParams.h"
#include "vst3/Vst3ModuleInfo.h"

namespace orvanne_vst3
{
inline constexpr const char* kModuleName = "Orvanne";
inline constexpr const char* kBundleName = "Orvanne.vst3";

// The class ID's four words: the VST 2 build's maker ID 'Bwrt' and unique ID 'bwov', which tie it
// to the VST 2 plug-in it is the counterpart of, then 'Orva' 'nne3', the product's name and the
// format's number, so that no other Bellwright class arrives at the same words by the same rule.
// All sixteen bytes are ASCII: the ID reads "BwrtbwovOrvanne3".
inline constexpr IVST3ClassDef kClassDef = {
    {static_cast<uint32_t>(orvanne_params::kMakerId), static_cast<uint32_t>(orvanne_params::kUniqueId),
     static_cast<uint32_t>(orvanne_params::FourCC("Orva")), static_cast<uint32_t>(orvanne_params::FourCC("nne3"))},
    orvanne_params::kEffectName,
    orvanne_params::kMakerName,
    ORV_VERSION_STRING,
    "Fx|Distortion"};
} // namespace orvanne_vst3
