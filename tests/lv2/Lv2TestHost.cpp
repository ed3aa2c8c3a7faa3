/*
 * Drives one plug-in through two plug-in interfaces, so that tests can feed both the same samples
 * and compare the results. LilvBundle finds the plug-in and supplies the features an Lv2Instance
 * is created with, so it must outlive that instance. VstInstance starts the VST library through
 * its dispatcher. Both instances process a stretch of caller-owned Stereo buffers at an offset
 * without checking bounds, and need Valid() to be true first. FirstDifference then compares two
 * results.
 */
#include "Lv2TestHost.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

struct PresetTarget
{
  const LilvPlugin* plugin;
  LilvWorld* world;
  Controls* controls;
};

// lilv calls this for each port value in a preset. An unknown symbol becomes UINT32_MAX, which
// fails the same range check that skips ports beyond the first five, such as quality at 10.
void SetPresetValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t /*type*/)
{
  PresetTarget& target = *static_cast<PresetTarget*>(user);
  LilvNode* name = lilv_new_string(target.world, symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(target.plugin, name);
  lilv_node_free(name);
  const uint32_t index = port ? lilv_port_get_index(target.plugin, port) : UINT32_MAX;
  if (index < kControlCount && size == sizeof(float))
    std::memcpy(&(*target.controls)[index], value, sizeof(float));
}
} // namespace

// The rate must be above zero, since time is i / rate. The envelope restarts every half second,
// falling from 1 to about 0.22.
Stereo TestSignal(int frames, double rate)
{
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  uint32_t noise = 12345u;
  const double kTwoPi = 6.283185307179586;
  for (int i = 0; i < frames; ++i)
  {
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits give a value from 0 up to 1, so the noise stays within 0.01 of zero.
    const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
    const double t = i / rate;
    const double decay = std::exp(-3.0 * std::fmod(t, 0.5));
    s.left[i] = static_cast<float>(0.6 * decay * std::sin(kTwoPi * 110.0 * t) + n);
    s.right[i] = static_cast<float>(0.4 * decay * std::sin(kTwoPi * 164.8 * t + 0.3) - n);
  }
  return s;
}

LilvBundle::LilvBundle() : mWorld(lilv_world_new())
{
  LilvNode* bundle = lilv_new_file_uri(mWorld, nullptr, ORV_LV2_BUNDLE);
  lilv_world_load_bundle(mWorld, bundle);
  lilv_node_free(bundle);
  LilvNode* uri = lilv_new_uri(mWorld, kPluginUri);
  mPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), uri);
  lilv_node_free(uri);
}

LilvBundle::~LilvBundle() { lilv_world_free(mWorld); }

// An id is the URI's position plus one, because LV2 reserves 0 for no URID: the first URI gets 1,
// the second 2. Entries are only appended, so an id stays valid.
LV2_URID LilvBundle::Map(LV2_URID_Map_Handle handle, const char* uri)
{
  std::vector<std::string>& uris = static_cast<LilvBundle*>(handle)->mUris;
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri)
      return static_cast<LV2_URID>(i + 1);
  uris.push_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

// Ports the preset leaves out keep the caller's values, so prefilling with NaN exposes them.
bool LilvBundle::PresetControls(const char* presetUri, Controls& controls) const
{
  LilvNode* preset = lilv_new_uri(mWorld, presetUri);
  lilv_world_load_resource(mWorld, preset);
  LilvState* state = lilv_state_new_from_world(mWorld, &mMap, preset);
  lilv_node_free(preset);
  if (!state)
    return false;
  PresetTarget target{mPlugin, mWorld, &controls};
  lilv_state_restore(state, nullptr, SetPresetValue, &target, 0, nullptr);
  lilv_state_free(state);
  return true;
}

Lv2Instance::Lv2Instance(const LilvBundle& bundle, double rate)
  : mInstance(bundle.Plugin() ? lilv_plugin_instantiate(bundle.Plugin(), rate, bundle.Features()) : nullptr)
{
  if (!mInstance)
    return;
  // The ports keep pointers into this object, so later changes to the members reach the plug-in
  // without reconnecting.
  for (int i = 0; i < kControlCount; ++i)
    lilv_instance_connect_port(mInstance, i, &controls[i]);
  lilv_instance_connect_port(mInstance, kEnabledPort, &enabled);
  lilv_instance_connect_port(mInstance, kQualityPort, &quality);
  lilv_instance_connect_port(mInstance, kLatencyPort, &latency);
  lilv_instance_activate(mInstance);
}

Lv2Instance::~Lv2Instance()
{
  if (!mInstance)
    return;
  lilv_instance_deactivate(mInstance);
  lilv_instance_free(mInstance);
}

void Lv2Instance::Run(Stereo& in, Stereo& out, int offset, int frames)
{
  lilv_instance_connect_port(mInstance, 5, in.left.data() + offset);
  lilv_instance_connect_port(mInstance, 6, in.right.data() + offset);
  lilv_instance_connect_port(mInstance, 7, out.left.data() + offset);
  lilv_instance_connect_port(mInstance, 8, out.right.data() + offset);
  lilv_instance_run(mInstance, static_cast<uint32_t>(frames));
}

void Lv2Instance::Reactivate()
{
  lilv_instance_deactivate(mInstance);
  lilv_instance_activate(mInstance);
}

VstInstance::VstInstance(double rate, int maxBlock)
{
  if (!mModule.Load(ORV_PLUGIN_PATH) || !mModule.MainEntry())
    return;
  mEffect = mModule.MainEntry()(SilentHost);
  if (!mEffect)
    return;
  // Rate and block size are set before effMainsChanged turns processing on. The rate travels in
  // the float argument, the block size in the integer one.
  mEffect->dispatcher(mEffect, effOpen, 0, 0, nullptr, 0.0f);
  mEffect->dispatcher(mEffect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  mEffect->dispatcher(mEffect, effSetBlockSize, 0, maxBlock, nullptr, 0.0f);
  mEffect->dispatcher(mEffect, effMainsChanged, 0, 1, nullptr, 0.0f);
}

VstInstance::~VstInstance()
{
  if (!mEffect)
    return;
  // Processing stops before the effect closes; mModule is destroyed only after this body.
  mEffect->dispatcher(mEffect, effMainsChanged, 0, 0, nullptr, 0.0f);
  mEffect->dispatcher(mEffect, effClose, 0, 0, nullptr, 0.0f);
}

void VstInstance::SetParameter(int index, float value) { mEffect->setParameter(mEffect, index, value); }

void VstInstance::SetProgram(int index) { mEffect->dispatcher(mEffect, effSetProgram, 0, index, nullptr, 0.0f); }

float VstInstance::GetParameter(int index) { return mEffect->getParameter(mEffect, index); }

int VstInstance::InitialDelay() const { return mEffect->initialDelay; }

void VstInstance::Run(Stereo& in, Stereo& out, int offset, int frames)
{
  float* inputs[2] = {in.left.data() + offset, in.right.data() + offset};
  float* outputs[2] = {out.left.data() + offset, out.right.data() + offset};
  mEffect->processReplacing(mEffect, inputs, outputs, frames);
}

// Compares bits, so 0.0f and -0.0f differ while identical NaNs match. Unequal lengths return 0,
// which counts as a difference, and two empty signals return -1.
int FirstDifference(const Stereo& a, const Stereo& b)
{
  const size_t n = a.left.size();
  if (b.left.size() != n || a.right.size() != n || b.right.size() != n)
    return 0;
  for (size_t i = 0; i < n; ++i)
    if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
        std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
      return static_cast<int>(i);
  return -1;
}
