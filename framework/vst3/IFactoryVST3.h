#pragma once
// The VST3 module's factory: it describes the one class the module holds and makes its
// instances, each a product owned by an IEffectVST3 adaptor. The entry file keeps one factory
// for the life of the module and hands it out from GetPluginFactory.

#include "core/ProductFactory.h"
#include "vst3/Vst3Abi.h"
#include "vst3/Vst3ModuleInfo.h"

// The product's editor over `params`, or null.
typedef IEditorView* (*Vst3EditorFactory)(IParameterAccess* params);

class IFactoryVST3 final : public Vst3PluginFactory3
{
public:
  // `def` and the texts it points to must outlive the factory (literals do). `makeProduct` and
  // `buildEditor` return null rather than throw; without `buildEditor` instances have no editor.
  IFactoryVST3(const IVST3ClassDef& def, IEffectFactory makeProduct, Vst3EditorFactory buildEditor);

  // The factory lives as long as the module: counting references changes nothing.
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override;
  uint32_t VST3_CALL addRef() override { return 1; }
  uint32_t VST3_CALL release() override { return 1; }

  Vst3Result VST3_CALL getFactoryInfo(Vst3FactoryInfo* info) override;
  int32_t VST3_CALL countClasses() override { return 1; }
  Vst3Result VST3_CALL getClassInfo(int32_t index, Vst3ClassInfo* info) override;
  // A new instance of the class, as the interface `iid` names; `cid` must be the class's ID.
  Vst3Result VST3_CALL createInstance(Vst3IdString cid, Vst3IdString iid, void** object) override;
  Vst3Result VST3_CALL getClassInfo2(int32_t index, Vst3ClassInfo2* info) override;
  Vst3Result VST3_CALL getClassInfoUnicode(int32_t index, Vst3ClassInfoW* info) override;
  Vst3Result VST3_CALL setHostContext(Vst3Unknown* context) override;

  Vst3Uid ClassId() const;
  const IVST3ClassDef& Definition() const { return mDef; }

private:
  const IVST3ClassDef& mDef;
  IEffectFactory mMakeProduct;
  Vst3EditorFactory mBuildEditor;
};
