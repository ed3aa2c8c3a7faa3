#pragma once
// The product as the plug-in's entry point makes it: the amp inside its VST adaptor, with its
// panel attached. The host ends it with effClose when the fixture goes.

#include "core/IEffectBase.h"
#include "core/ProductFactory.h"
#include "graphics/IGraphicsBase.h"
#include "vst/VstEntry.h"

// A host that answers nothing but its version: enough for the plug-in to open and process.
inline VstIntPtr VSTCALLBACK QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

class ProductPlugin
{
public:
  explicit ProductPlugin(audioMasterCallback host)
    : mEffect(CreateEffectInstance(host, CreateProduct, CreateProductEditor)),
      mPlug(static_cast<IEffectVST*>(mEffect->object)->Product())
  {
  }
  ~ProductPlugin() { mEffect->dispatcher(mEffect, effClose, 0, 0, nullptr, 0.0f); }
  ProductPlugin(const ProductPlugin&) = delete;
  ProductPlugin& operator=(const ProductPlugin&) = delete;

  AEffect* Effect() const { return mEffect; }
  // What a host does before its first audio callback: open, set the rate and block size, resume.
  void Resume(float sampleRate, int blockSize)
  {
    mEffect->dispatcher(mEffect, effOpen, 0, 0, nullptr, 0.0f);
    mEffect->dispatcher(mEffect, effSetSampleRate, 0, 0, nullptr, sampleRate);
    mEffect->dispatcher(mEffect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    mEffect->dispatcher(mEffect, effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  IEffectBase* Plug() const { return mPlug; }
  // The product's editor is the panel the editor layout built.
  IGraphicsBase* Editor() const { return static_cast<IGraphicsBase*>(mPlug->Editor()); }
  IParameter* Param(int index) const { return mPlug->Param(index); }

private:
  AEffect* mEffect;
  IEffectBase* mPlug;
};
