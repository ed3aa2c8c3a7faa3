/*
 * Keeps the UI's own copy of the parameters and maps between parameter indices and host ports.
 * Edits from the panel change the copy and go out through the write function; values from the host
 * change only the copy, so they do not echo back.
 */
#include "lv2/ILV2UIParams.h"

#include <cmath>
#include <cstdint>

ILV2UIParams::ILV2UIParams(const ParamDef* defs, int count, const std::vector<uint32_t>& ports,
                           const ILV2UIFeatures& features)
  : mPorts(ports), mFeatures(features)
{
  for (int i = 0; i < count; ++i)
  {
    mParams.push_back(std::make_unique<IParameter>());
    mParams.back()->Define(defs[i]);
  }
}

IParameter* ILV2UIParams::Param(int index) const
{
  return index >= 0 && index < ParamCount() ? mParams[static_cast<size_t>(index)].get() : nullptr;
}

void ILV2UIParams::BeginHostGesture(int index)
{
  if (mFeatures.touch && HasPort(index))
    mFeatures.touch->touch(mFeatures.touch->handle, mPorts[static_cast<size_t>(index)], true);
}

void ILV2UIParams::SetParameterFromGUI(int index, double normalised)
{
  IParameter* param = Param(index);
  if (!param)
    return;
  param->SetFromNormalized(normalised);
  // Read back after storing, so the host gets the value the parameter now holds, in its own units,
  // instead of the normalised position.
  const float value = static_cast<float>(param->Value());
  if (mFeatures.write && HasPort(index))
    mFeatures.write(mFeatures.controller, mPorts[static_cast<size_t>(index)], sizeof value, 0, &value);
}

void ILV2UIParams::EndHostGesture(int index)
{
  if (mFeatures.touch && HasPort(index))
    mFeatures.touch->touch(mFeatures.touch->handle, mPorts[static_cast<size_t>(index)], false);
}

void ILV2UIParams::UpdateEditorRect(int width, int height)
{
  if (mFeatures.resize)
    mFeatures.resize->ui_resize(mFeatures.resize->handle, width, height);
}

bool ILV2UIParams::TakeHostValue(int index, float value)
{
  IParameter* param = Param(index);
  if (!param || std::isnan(value))
    return false;
  param->SetFromNormalized(param->ToNormalized(static_cast<double>(value)));
  return true;
}

bool ILV2UIParams::HasPort(int index) const
{
  return Param(index) && static_cast<size_t>(index) < mPorts.size() && mPorts[static_cast<size_t>(index)] != UINT32_MAX;
}

int ILV2UIParams::ParamOfPort(uint32_t port) const
{
  // Ports need not equal indices: with ports 0, 1 and 5, port 5 gives parameter 2.
  for (size_t i = 0; i < mPorts.size(); ++i)
    if (mPorts[i] == port)
      return static_cast<int>(i);
  return -1;
}

void ILV2UIParams::TakeHostEnabled(float value)
{
  // At 0 the panel shows bypass, at 0.5 it does not. NaN needs its own test, since the negated
  // comparison would turn it into bypassed.
  if (!std::isnan(value))
    mBypassed = !(value > 0.0f);
}
