#pragma once
// The amp behind the VST adaptor, made as the plug-in's entry point makes it but without the
// editor, which these tests never draw.

#include "DspTestSupport.h"
#include "OrvanneAmp.h"
#include "core/ProductFactory.h"
#include "vst/VstEntry.h"

namespace dsptest
{
inline AEffect* NewAmpEffect()
{
  return CreateEffectInstance(SilentHost, CreateProduct);
}

inline OrvanneAmp* AmpOf(AEffect* effect)
{
  return static_cast<OrvanneAmp*>(static_cast<IEffectVST*>(effect->object)->Product());
}
} // namespace dsptest
