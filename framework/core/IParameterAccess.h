#pragma once
// What an editor and its controls see of the plug-in: the parameters (definitions and current
// values), the three steps of a user's gesture and the editor's size. In the plug-in the core
// implements it; a user interface that runs apart from the processing (an LV2 UI) implements it
// over its own channel to the plug-in.

#include "IParameter.h"

class IParameterAccess
{
public:
  virtual int ParamCount() const = 0;
  // Null outside 0..ParamCount() - 1.
  virtual IParameter* Param(int index) const = 0;
  // A gesture: begin, any number of values the editor produced (normalised), end.
  virtual void BeginHostGesture(int index) = 0;
  virtual void SetParameterFromGUI(int index, double normalised) = 0;
  virtual void EndHostGesture(int index) = 0;
  // The editor changed its size.
  virtual void UpdateEditorRect(int width, int height) = 0;
  // Whether the host has the plug-in bypassed (a state of the host's, not a parameter).
  virtual bool Bypassed() const { return false; }
  // The player chose the editor's size in percent (from the editor's own menu).
  virtual void EditorScaleChosen(int /*percent*/) {}

  // The current value as the host sees it, 0..1; 0 for an index without a parameter.
  double NormalisedValue(int index) const
  {
    const IParameter* param = Param(index);
    return param ? param->ToNormalized() : 0.0;
  }
  // The current value as text; `out` holds IParameter::kTextSize bytes ("" without a parameter).
  void DisplayText(int index, char* out) const
  {
    const IParameter* param = Param(index);
    if (param)
      param->FormatValue(param->Value(), false, out);
    else
      out[0] = '\0';
  }

protected:
  ~IParameterAccess() = default;
};
