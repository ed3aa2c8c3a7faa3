// lv2-ttl OUTDIR: writes Orvanne.lv2's manifest.ttl, orvanne.ttl and presets.ttl into
// OUTDIR from the plug-in's parameter and program tables, so that the bundle's names,
// ranges, defaults, texts and presets are the VST build's.

#include <cstdio>
#include <string>

#include "BundleTtl.h"
#include "OrvVersion.h"
#include "OrvanneLv2.h"
#include "OrvanneParams.h"

namespace
{
// The port of a parameter: its range, its texts as an enumeration, and whether hosts may
// automate it (a setting of the instance, which programs do not hold, they may not).
TtlControlPort ParamPort(const ParamDef& def)
{
  TtlControlPort port{def.symbol, def.name, def.defaultValue, def.min, def.max, def.kind == Enumerated, {}};
  for (int v = 0; v < def.valueTextCount; ++v)
    port.scalePoints.push_back({v, def.valueTexts[v]});
  port.notAutomatic = &def == &orvanne_params::kParams[orvanne_params::kQuality];
  return port;
}

TtlBundle DescribeOrvanne()
{
  TtlBundle bundle;
  bundle.pluginUri = orvanne_lv2::kPluginUri;
  bundle.uiUri = orvanne_lv2::kUiUri;
  bundle.dspBinary = orvanne_lv2::kDspBinary;
  bundle.uiBinary = orvanne_lv2::kUiBinary;
  bundle.pluginFile = "orvanne.ttl";
  // The major version is in the URI; hosts prefer the newer minor and micro of two copies, and
  // read a minor of 0 or an odd one as a development version. So release m.n.p is minor 2(n+1),
  // micro p: even, never 0, and growing with every release (1.0.x was written as 0.x).
  bundle.minorVersion = 2 * (ORV_VERSION_MINOR + 1);
  bundle.microVersion = ORV_VERSION_PATCH;

  bundle.name = orvanne_lv2::kPluginName;
  for (int i = 0; i < orvanne_lv2::kLeadingParams; ++i)
    bundle.controls.push_back(ParamPort(orvanne_params::kParams[i]));
  for (const orvanne_lv2::PortName& port : orvanne_lv2::kAudioInputs)
    bundle.inputs.push_back({port.symbol, port.name});
  for (const orvanne_lv2::PortName& port : orvanne_lv2::kAudioOutputs)
    bundle.outputs.push_back({port.symbol, port.name});
  for (const ILV2ExtraPort& extra : orvanne_lv2::kExtraPorts)
  {
    TtlControlPort port{extra.symbol, extra.name, extra.defaultValue, extra.minimum, extra.maximum, false, {}};
    switch (extra.role)
    {
    case ILV2PortRole::Enabled:
      port.toggled = true;
      port.designation = "enabled";
      break;
    case ILV2PortRole::Parameter:
      port = ParamPort(orvanne_params::kParams[extra.param]);
      port.symbol = extra.symbol;
      port.name = extra.name;
      break;
    case ILV2PortRole::Latency:
      port.output = true;
      port.integer = true;
      port.designation = "latency";
      port.reportsLatency = true;
      break;
    }
    bundle.extraControls.push_back(port);
  }

  // The factory programs, each name once: the VST build repeats "Init" to fill its slots.
  for (const PresetDef& def : orvanne_params::kPresets)
  {
    bool seen = false;
    for (const TtlPreset& preset : bundle.presets)
      seen = seen || preset.name == def.name;
    if (!seen)
      bundle.presets.push_back({def.name, std::vector<double>(def.values, def.values + orvanne_lv2::kLeadingParams)});
  }
  return bundle;
}

bool WriteFile(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
  {
    std::fprintf(stderr, "lv2-ttl: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok)
  {
    std::fprintf(stderr, "lv2-ttl: writing %s failed\n", path.c_str());
    return false;
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: lv2-ttl OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const TtlBundle bundle = DescribeOrvanne();
  const bool ok = WriteFile(dir + "/manifest.ttl", ManifestTtl(bundle)) &&
                  WriteFile(dir + "/" + bundle.pluginFile, PluginTtl(bundle)) &&
                  WriteFile(dir + "/presets.ttl", PresetsTtl(bundle));
  return ok ? 0 : 1;
}
