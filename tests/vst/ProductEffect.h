#pragma once
// The product behind the recording host, made as the plug-in's entry point makes it, for the
// tests that run on the test effect and on the product alike. Only where the amp library is
// linked in (ORV_TEST_PRODUCT).

#include "VstTestSupport.h"
#include "core/ProductFactory.h"

inline AEffect* CreateProductEffect()
{
  return CreateEffectInstance(RecordingHost::Callback, CreateProduct, CreateProductEditor);
}
