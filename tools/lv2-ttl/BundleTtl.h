#pragma once
// Writes an LV2 bundle's Turtle files (manifest, plug-in and UI description, presets) from a
// plain description of the plug-in, using only the lv2plug.in vocabularies and the schemas they
// build on, so that the data validates against what lv2-dev installs.

#include <string>
#include <vector>

struct TtlScalePoint
{
  int value;
  std::string label;
};

struct TtlControlPort
{
  std::string symbol;
  std::string name;
  double defaultValue;
  double minimum;
  double maximum;
  // An enumerated port is an integer port whose values are its scale points.
  bool enumerated;
  std::vector<TtlScalePoint> scalePoints;
  // A toggled port is off at 0 and on at 1.
  bool toggled = false;
  // What the host uses the port for (an lv2: name such as "enabled"); empty for none.
  std::string designation = {};
  // An output the plug-in writes (lv2:OutputPort), of whole numbers, that tells the latency
  // (lv2:reportsLatency).
  bool output = false;
  bool integer = false;
  bool reportsLatency = false;
  // Hosts should not automate it (pprops:notAutomatic).
  bool notAutomatic = false;
};

struct TtlAudioPort
{
  std::string symbol;
  std::string name;
};

struct TtlPreset
{
  std::string name;
  // One value per control port, in port order.
  std::vector<double> values;
};

struct TtlBundle
{
  std::string pluginUri;
  std::string uiUri;
  std::string name;
  std::string dspBinary;
  // The file PluginTtl's text goes to, named by the manifest.
  std::string pluginFile;
  std::string uiBinary;
  int minorVersion;
  int microVersion;
  std::vector<TtlControlPort> controls;
  std::vector<TtlAudioPort> inputs;
  std::vector<TtlAudioPort> outputs;
  // Control inputs after the audio ports; presets never set them.
  std::vector<TtlControlPort> extraControls;
  std::vector<TtlPreset> presets;
};

std::string ManifestTtl(const TtlBundle& bundle);
std::string PluginTtl(const TtlBundle& bundle);
std::string PresetsTtl(const TtlBundle& bundle);
// The preset's permanent URI, made from its name ("Dirty" -> <plugin>#preset-dirty).
std::string PresetUri(const TtlBundle& bundle, const TtlPreset& preset);
