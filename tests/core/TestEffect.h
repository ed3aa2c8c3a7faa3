#pragma once
// A plug-in over the core with no host connected: parameter reports and MIDI sent out are
// recorded; the other host-facing operations keep the core's unconnected answers.

#include <utility>
#include <vector>

#include "core/IEffectBase.h"

class TestEffect : public IEffectBase
{
public:
  explicit TestEffect(int nParams = 2, const char* channelIO = "1-1 2-2", int nPresets = 4,
                      const char* name = "Test Effect", int vendorVersion = 0x010203)
    : IEffectBase(nParams, channelIO, nPresets, name, "Test Product", "Test Maker", vendorVersion,
                  0x74657374, 0x54657374, 0, false, true, false)
  {
  }

  void ParamChanged(int index) override
  {
    IScopedLock lock(Lock());
    changed.push_back(index);
  }
  void ReportParamToHost(int index, double normalised) override { reported.emplace_back(index, normalised); }
  bool SendMidiToHost(const IMidiMessage& msg) override
  {
    midiOut.push_back(msg);
    return true;
  }

  std::vector<int> changed;
  std::vector<std::pair<int, double>> reported;
  std::vector<IMidiMessage> midiOut;
};

// Two parameters the way the product defines them: a continuous level and a two-valued switch.
inline void DefineLevelAndChannel(IEffectBase& effect)
{
  effect.Param(0)->DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001);
  effect.Param(1)->DefineEnumerated("Channel", 1, 2);
  effect.Param(1)->AddValueText(0, "Clean");
  effect.Param(1)->AddValueText(1, "Dirty");
}
