#pragma once
// A parameter and a program as plain data, so that a product's definitions exist before any
// plug-in object does: the core defines its parameters and fills its programs from them, and tools
// that describe the plug-in (metadata generators, the snapshot) read them without building the DSP.

#include "IParameter.h"

struct ParamDef
{
  const char* name;
  // Lower-case identifier that stays the same across releases; formats that address parameters by
  // name (saved sessions, presets) use it.
  const char* symbol;
  IParamKind kind;
  double defaultValue;
  double min;
  double max;
  double step;
  const char* label;
  // Enumerated parameters: the text of value 0, 1, ... (one per value); null otherwise.
  const char* const* valueTexts;
  int valueTextCount;
};

struct PresetDef
{
  const char* name;
  // One value per parameter in index order, in the parameter's own units.
  const double* values;
};
