#pragma once
// The parameters as an LV2 UI sees them: the definitions from the product's table and the values
// the host last sent, with no plug-in behind them. The editor works on this view; what it
// changes travels through the UI's ports: a value to the host's write_function, a gesture to its
// touch feature when it offers one, a size to its resize feature.

#include <lv2/ui/ui.h>

#include <memory>
#include <vector>

#include "core/IParameterAccess.h"
#include "core/ParamDef.h"

struct ILV2UIFeatures
{
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;   // null when not offered
  const LV2UI_Resize* resize = nullptr; // null when not offered
};

class ILV2UIParams : public IParameterAccess
{
public:
  // `ports[i]` is the port of parameter i (as many as `count`); UINT32_MAX for none, whose value
  // goes nowhere.
  ILV2UIParams(const ParamDef* defs, int count, const std::vector<uint32_t>& ports, const ILV2UIFeatures& features);
  virtual ~ILV2UIParams() = default;

  int ParamCount() const override { return static_cast<int>(mParams.size()); }
  IParameter* Param(int index) const override;
  void BeginHostGesture(int index) override;
  // The port carries the parameter's value in its own units, as the DSP reads it.
  void SetParameterFromGUI(int index, double normalised) override;
  void EndHostGesture(int index) override;
  void UpdateEditorRect(int width, int height) override;

  // A value from the host (port_event) in parameter units, stored as the VST build stores a
  // host's value (clamped, enumerations rounded); NaN is ignored. Answers whether it was taken.
  bool TakeHostValue(int index, float value);
  // The parameter a port carries, or -1.
  int ParamOfPort(uint32_t port) const;
  // The host's lv2:enabled value: bypassed at 0 or below; NaN is ignored.
  void TakeHostEnabled(float value);
  bool Bypassed() const override { return mBypassed; }

private:
  bool HasPort(int index) const;

  bool mBypassed = false;
  std::vector<std::unique_ptr<IParameter>> mParams;
  std::vector<uint32_t> mPorts;
  ILV2UIFeatures mFeatures;
};
