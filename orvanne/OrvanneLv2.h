#pragma once
// Orvanne's identity as an LV2 bundle. Saved sessions and presets refer to the URIs and the port
// symbols, so they never change, whatever the parameters come to be called.

#include "OrvanneParams.h"
#include "Oversampler.h"
#include "lv2/ILV2Ports.h"

namespace orvanne_lv2
{
constexpr char kPluginUri[] = "urn:bellwright:orvanne";
// The name hosts list, the VST build's effect name.
constexpr char kPluginName[] = "Orvanne";
constexpr char kUiUri[] = "urn:bellwright:orvanne#ui";
constexpr char kBundleName[] = "Orvanne.lv2";
constexpr char kDspBinary[] = "Orvanne_dsp.so";
constexpr char kUiBinary[] = "Orvanne_ui.so";

struct PortName
{
  const char* symbol;
  const char* name;
};

// The control ports come first, one per parameter up to Channel, named by the parameter table's
// symbols; then the audio.
constexpr PortName kAudioInputs[] = {{"in_l", "In L"}, {"in_r", "In R"}};
constexpr PortName kAudioOutputs[] = {{"out_l", "Out L"}, {"out_r", "Out R"}};

// After the audio ports: the host's bypass (Ardour's bypass button drives it), the Quality
// setting (not automated, and no preset sets it) and the latency it brings. Presets leave them.
constexpr const ParamDef& kQualityDef = orvanne_params::kParams[orvanne_params::kQuality];
constexpr ILV2ExtraPort kExtraPorts[] = {
    {"enabled", "Enabled", ILV2PortRole::Enabled, 1.0, 0.0, 1.0},
    {kQualityDef.symbol, kQualityDef.name, ILV2PortRole::Parameter, kQualityDef.defaultValue, kQualityDef.min,
     kQualityDef.max, orvanne_params::kQuality},
    {"latency", "Latency", ILV2PortRole::Latency, 0.0, 0.0, kMaxOversamplerLatency},
};
constexpr int kExtraPortCount = sizeof kExtraPorts / sizeof kExtraPorts[0];
constexpr int kLeadingParams = LeadingParams(orvanne_params::kParamCount, kExtraPorts, kExtraPortCount);
constexpr int kFirstExtraPort = kLeadingParams + sizeof kAudioInputs / sizeof kAudioInputs[0] +
                                sizeof kAudioOutputs / sizeof kAudioOutputs[0];
static_assert(PortWithRole(kExtraPorts, kExtraPortCount, kFirstExtraPort, ILV2PortRole::Enabled) == 9,
              "hosts and sessions know the enabled port as port 9");
static_assert(PortOfParam(orvanne_params::kQuality, kLeadingParams, kExtraPorts, kExtraPortCount,
                          kFirstExtraPort) == 10,
              "hosts and sessions know the quality port as port 10");
static_assert(PortWithRole(kExtraPorts, kExtraPortCount, kFirstExtraPort, ILV2PortRole::Latency) == 11,
              "hosts know the latency port as port 11");
} // namespace orvanne_lv2
