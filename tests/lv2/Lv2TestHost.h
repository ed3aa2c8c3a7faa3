#pragma once
// The two hosts the LV2 tests compare: the bundle through lilv, as an LV2 host loads it, and the
// built VST library through its effect record, as a VST host drives it.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <array>
#include <string>
#include <vector>

#include "PluginModule.h"

constexpr char kPluginUri[] = "urn:bellwright:orvanne";
constexpr int kControlCount = 5;
constexpr int kEnabledPort = 9;
constexpr int kQualityPort = 10;
constexpr int kLatencyPort = 11;
using Controls = std::array<float, kControlCount>;

struct Stereo
{
  std::vector<float> left, right;
};

// A deterministic stereo guitar-like signal: two detuned partials and a little noise per side.
Stereo TestSignal(int frames, double rate);

// A lilv world holding only the bundle under test, with the URID map presets need.
class LilvBundle
{
public:
  LilvBundle();
  ~LilvBundle();
  LilvBundle(const LilvBundle&) = delete;
  LilvBundle& operator=(const LilvBundle&) = delete;

  LilvWorld* World() const { return mWorld; }
  const LilvPlugin* Plugin() const { return mPlugin; }
  const LV2_Feature* const* Features() const { return mFeatures; }
  // The values a preset sets, by port index, or false when lilv cannot load it.
  bool PresetControls(const char* presetUri, Controls& controls) const;

private:
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri);

  LilvWorld* mWorld;
  const LilvPlugin* mPlugin = nullptr;
  std::vector<std::string> mUris;
  mutable LV2_URID_Map mMap = {this, Map};
  LV2_Feature mMapFeature = {LV2_URID__map, &mMap};
  const LV2_Feature* mFeatures[2] = {&mMapFeature, nullptr};
};

// One LV2 instance with its control ports connected to `controls`, which the caller changes
// between runs as a host does.
class Lv2Instance
{
public:
  Lv2Instance(const LilvBundle& bundle, double rate);
  ~Lv2Instance();
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  bool Valid() const { return mInstance != nullptr; }
  // Runs `frames` frames from `in` at `offset` into `out`; in-place when they are the same.
  void Run(Stereo& in, Stereo& out, int offset, int frames);
  // Deactivates and activates again, as a host flushing the instance does.
  void Reactivate();

  Controls controls = {};
  // The lv2:enabled port; at 0 the host has the plug-in bypassed.
  float enabled = 1.0f;
  // The quality port (0 Normal, 1 High, 2 Best) and the latency the plug-in writes.
  float quality = 0.0f;
  float latency = -1.0f;

private:
  LilvInstance* mInstance;
};

// The VST library opened and started as a host does, at `rate` with blocks up to `maxBlock`.
class VstInstance
{
public:
  VstInstance(double rate, int maxBlock);
  ~VstInstance();
  VstInstance(const VstInstance&) = delete;
  VstInstance& operator=(const VstInstance&) = delete;

  bool Valid() const { return mEffect != nullptr; }
  void SetParameter(int index, float value);
  void SetProgram(int index);
  float GetParameter(int index);
  int InitialDelay() const;
  void Run(Stereo& in, Stereo& out, int offset, int frames);

private:
  PluginModule mModule;
  AEffect* mEffect = nullptr;
};

// Index of the first sample where the two differ in either channel, or -1.
int FirstDifference(const Stereo& a, const Stereo& b);
