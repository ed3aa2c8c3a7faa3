#pragma once
// The product's plug-in class behind the recording host, for the tests that run on the test
// effect and on the product alike. Only where the amp library is linked in (ORV_TEST_PRODUCT).

#include "OrvanneAmp.h"
#include "VstTestSupport.h"

inline AEffect* CreateProductEffect()
{
  return CreateEffectInstance(RecordingHost::Callback,
                              [](audioMasterCallback host) -> IEffectVST* { return new OrvanneAmp(host); });
}
