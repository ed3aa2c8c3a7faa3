#pragma once
// The linked product as a probe for --preset and --set: its parameters' names and display texts
// and its programs' names, read from a scratch instance of its own.

#include <string>

#include "ParamSettings.h"
#include "core/IEffectBase.h"

class ProductProbe final : public SettingsProbe
{
public:
  // `scratch` is not the instance that plays: probing moves its parameters.
  explicit ProductProbe(IEffectBase& scratch) : mProduct(scratch) {}

  int ParamCount() const override { return mProduct.ParamCount(); }
  std::string ParamName(int index) override;
  std::string ParamDisplay(int index) override;
  float GetParam(int index) override;
  void SetParam(int index, float normalised) override;
  int ProgramCount() const override { return mProduct.PresetCount(); }
  std::string ProgramName(int index) override { return mProduct.PresetName(index); }

private:
  IEffectBase& mProduct;
};
