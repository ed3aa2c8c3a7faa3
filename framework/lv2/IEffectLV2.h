#pragma once
// The LV2 adaptor of the plug-in core: one instance per host instantiation, owning the product
// made by the entry's factory. Ports follow the core's own order: one control input per
// parameter in index order (but for the last ones, which an extra port carries), then the audio
// inputs, then the audio outputs, then the entry's extra control ports (ILV2Ports.h). The adaptor knows no product; the product knows no LV2.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <vector>

#include "core/IEffectBase.h"
#include "core/ProductFactory.h"
#include "lv2/ILV2Ports.h"

// What a library's lv2_descriptor hands out. The descriptor comes first, so the host's pointer
// to it leads back to the factory without any global state.
struct ILV2PluginEntry
{
  LV2_Descriptor descriptor;
  IEffectFactory create;
  const ILV2ExtraPort* extraPorts;
  int extraPortCount;
};

class IEffectLV2
{
public:
  // The frames the core processes at once; longer runs are processed in slices of this size.
  static constexpr int kSliceFrames = 4096;

  // Takes ownership of `product`, which must not be null.
  IEffectLV2(IEffectBase* product, double sampleRate, const ILV2ExtraPort* extraPorts = nullptr,
             int extraPortCount = 0);
  ~IEffectLV2();
  IEffectLV2(const IEffectLV2&) = delete;
  IEffectLV2& operator=(const IEffectLV2&) = delete;

  // `uri` and the extra ports must live as long as the library (literals and constexpr data do).
  static constexpr ILV2PluginEntry Entry(const char* uri, IEffectFactory create,
                                         const ILV2ExtraPort* extraPorts = nullptr,
                                         int extraPortCount = 0)
  {
    return ILV2PluginEntry{{uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup,
                            ExtensionData},
                           create, extraPorts, extraPortCount};
  }

  void Connect(uint32_t port, void* data);
  void Process(uint32_t frames);
  IEffectBase& Product() { return *mProduct; }

private:
  static LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate,
                                const char* bundlePath, const LV2_Feature* const* features);
  static void ConnectPort(LV2_Handle instance, uint32_t port, void* data);
  static void Activate(LV2_Handle instance);
  static void Run(LV2_Handle instance, uint32_t frames);
  static void Deactivate(LV2_Handle instance);
  static void Cleanup(LV2_Handle instance);
  static const void* ExtensionData(const char* uri);

  // Hands every control value that changed since the last run to the parameter it drives, and
  // every extra port's to what its role drives; then the outputs (the latency) get their values.
  void ApplyControlPorts();
  void ApplyExtraPorts();
  void WriteOutputPorts();
  void ApplyHostValue(int index, float value);

  IEffectBase* mProduct;
  std::vector<const float*> mControls;
  std::vector<float> mLastControls;
  std::vector<float*> mInputs;
  std::vector<float*> mOutputs;
  const ILV2ExtraPort* mExtraPorts;
  std::vector<float*> mExtras;
  std::vector<float> mLastExtras;
};
