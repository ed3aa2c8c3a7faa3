#pragma once
// The host as the plug-in core inside an LV2 UI sees it. The UI's core has the parameters and no
// DSP; their values travel through the UI's ports: a value the editor sets goes to the host's
// write_function, a gesture to its touch feature when it offers one, a size to its resize
// feature. Everything a DSP would ask of a host answers "nothing".

#include <lv2/ui/ui.h>

#include "core/IEffectHost.h"

class IEffectBase;

struct ILV2UIFeatures
{
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;   // null when not offered
  const LV2UI_Resize* resize = nullptr; // null when not offered
};

class ILV2UIHost : public IEffectHost
{
public:
  ILV2UIHost(IEffectBase& plug, const ILV2UIFeatures& features) : mPlug(plug), mFeatures(features) {}
  virtual ~ILV2UIHost() = default;

  void BeginHostGesture(int index) override;
  // The port carries the parameter's value in its own units, as the DSP reads it.
  void ReportParamToHost(int index, double normalised) override;
  void EndHostGesture(int index) override;
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 0.0; }
  void HostTimeSignature(int& numerator, int& denominator) override;
  HostKind QueryHost() override;
  void EditorAttached(IEditorView* editor) override;
  void UpdateEditorRect(int width, int height) override;
  void LatencyChanged(int) override {}
  bool SendMidiToHost(const IMidiMessage&) override { return false; }
  bool SendMidiListToHost(const GrowBuffer&) override { return false; }

private:
  IEffectBase& mPlug;
  ILV2UIFeatures mFeatures;
};
