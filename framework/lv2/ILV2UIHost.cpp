#include "lv2/ILV2UIHost.h"

#include "core/IEffectBase.h"
#include "core/IParameter.h"

void ILV2UIHost::BeginHostGesture(int index)
{
  if (mFeatures.touch)
    mFeatures.touch->touch(mFeatures.touch->handle, static_cast<uint32_t>(index), true);
}

void ILV2UIHost::ReportParamToHost(int index, double /*normalised*/)
{
  const IParameter* param = mPlug.Param(index);
  if (!param || !mFeatures.write)
    return;
  const float value = static_cast<float>(param->Value());
  mFeatures.write(mFeatures.controller, static_cast<uint32_t>(index), sizeof value, 0, &value);
}

void ILV2UIHost::EndHostGesture(int index)
{
  if (mFeatures.touch)
    mFeatures.touch->touch(mFeatures.touch->handle, static_cast<uint32_t>(index), false);
}

// As a VST host that gives no time information: none known.
void ILV2UIHost::HostTimeSignature(int& numerator, int& denominator)
{
  numerator = 0;
  denominator = 0;
}

HostKind ILV2UIHost::QueryHost() { return mPlug.GetHostKind(); }

// The UI asks for the panel's size once its window exists.
void ILV2UIHost::EditorAttached(IEditorView*) {}

void ILV2UIHost::UpdateEditorRect(int width, int height)
{
  if (mFeatures.resize)
    mFeatures.resize->ui_resize(mFeatures.resize->handle, width, height);
}
