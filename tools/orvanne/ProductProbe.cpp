/*
 * Adapts a scratch product to the probe interface by forwarding to its parameters; an index
 * without a parameter reads as an empty name and ignores a set.
 */
#include "ProductProbe.h"

std::string ProductProbe::ParamName(int index)
{
  const IParameter* param = mProduct.Param(index);
  return param ? param->NameText() : "";
}

std::string ProductProbe::ParamDisplay(int index)
{
  char text[IParameter::kTextSize];
  mProduct.DisplayText(index, text);
  return text;
}

float ProductProbe::GetParam(int index) { return static_cast<float>(mProduct.NormalisedValue(index)); }

void ProductProbe::SetParam(int index, float normalised)
{
  if (IParameter* param = mProduct.Param(index))
    param->SetFromNormalized(normalised);
}
