/*
 * Describes one plug-in class to the host and builds its instances. The class records are filled
 * on request from one definition, and the ID they announce is the one createInstance accepts,
 * since both come from ClassId(). Creation makes the product, wraps it in an adaptor that owns it,
 * attaches an editor if there is a builder, and hands out the interface the host asked for.
 */
#include "vst3/IFactoryVST3.h"

#include <cstring>
#include <new>

#include "core/IEffectBase.h"
#include "core/Platform.h"
#include "core/TextCopy.h"
#include "vst3/IEffectVST3.h"
#include "vst3/Vst3Text.h"

namespace
{
// Made once per process, whichever thread calls first, and destroyed with the module (see the
// VST 2 entry's creation lock).
IRecursiveLock& CreationLock()
{
  static IRecursiveLock lock;
  return lock;
}

// The fields all three class records begin with.
template <typename Record>
void FillClassHead(Record& info, const Vst3Uid& cid)
{
  // Zeroed first, so fields a caller does not set afterwards read as zero.
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.cid, cid.bytes, sizeof info.cid);
  info.cardinality = Vst3ClassInfo::kManyInstances;
  CopyBounded(info.category, sizeof info.category, kVst3AudioEffectClass);
}
} // namespace

// Either function may be null: without `makeProduct` createInstance reports out of memory, without
// `buildEditor` no editor is attached.
IFactoryVST3::IFactoryVST3(const IVST3ClassDef& def, IEffectFactory makeProduct, Vst3EditorFactory buildEditor)
  : mDef(def), mMakeProduct(makeProduct), mBuildEditor(buildEditor)
{
}

Vst3Uid IFactoryVST3::ClassId() const
{
  return VST3_UID(mDef.classIdWords[0], mDef.classIdWords[1], mDef.classIdWords[2], mDef.classIdWords[3]);
}

Vst3Result VST3_CALL IFactoryVST3::queryInterface(const Vst3Tuid iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  *object = nullptr;
  if (!(Vst3Unknown::kIid.Matches(iid) || Vst3PluginFactory::kIid.Matches(iid) ||
        Vst3PluginFactory2::kIid.Matches(iid) || Vst3PluginFactory3::kIid.Matches(iid)))
    return kVst3NoInterface;
  *object = this;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IFactoryVST3::getFactoryInfo(Vst3FactoryInfo* info)
{
  if (!info)
    return kVst3InvalidArgument;
  std::memset(info, 0, sizeof *info);
  CopyBounded(info->vendor, sizeof info->vendor, mDef.vendor);
  info->flags = Vst3FactoryInfo::kUnicode;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IFactoryVST3::getClassInfo(int32_t index, Vst3ClassInfo* info)
{
  // There is a single class, so index 0 is the one valid index; 1 or -1 is refused with the record
  // untouched.
  if (index != 0 || !info)
    return kVst3InvalidArgument;
  FillClassHead(*info, ClassId());
  CopyBounded(info->name, sizeof info->name, mDef.name);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IFactoryVST3::getClassInfo2(int32_t index, Vst3ClassInfo2* info)
{
  if (index != 0 || !info)
    return kVst3InvalidArgument;
  FillClassHead(*info, ClassId());
  CopyBounded(info->name, sizeof info->name, mDef.name);
  // Not distributable: the controller is the component itself.
  info->classFlags = 0;
  CopyBounded(info->subCategories, sizeof info->subCategories, mDef.subCategories);
  CopyBounded(info->vendor, sizeof info->vendor, mDef.vendor);
  CopyBounded(info->version, sizeof info->version, mDef.version);
  CopyBounded(info->sdkVersion, sizeof info->sdkVersion, kVst3InterfaceVersion);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IFactoryVST3::getClassInfoUnicode(int32_t index, Vst3ClassInfoW* info)
{
  if (index != 0 || !info)
    return kVst3InvalidArgument;
  FillClassHead(*info, ClassId());
  // The wide fields are sized in characters, not bytes, hence 64 where the narrow ones use sizeof.
  CopyToUtf16(info->name, 64, mDef.name);
  info->classFlags = 0;
  CopyBounded(info->subCategories, sizeof info->subCategories, mDef.subCategories);
  CopyToUtf16(info->vendor, 64, mDef.vendor);
  CopyToUtf16(info->version, 64, mDef.version);
  CopyToUtf16(info->sdkVersion, 64, kVst3InterfaceVersion);
  return kVst3ResultOk;
}

// The context is accepted but not kept; nothing here needs it.
Vst3Result VST3_CALL IFactoryVST3::setHostContext(Vst3Unknown*) { return kVst3ResultOk; }

Vst3Result VST3_CALL IFactoryVST3::createInstance(Vst3IdString cid, Vst3IdString iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  *object = nullptr;
  if (!ClassId().Matches(cid) || !iid)
    return kVst3InvalidArgument;
  // Held until return, so two threads' creations, editor included, run one after the other.
  IScopedLock creation(CreationLock());
  IEffectBase* product = mMakeProduct ? mMakeProduct() : nullptr;
  if (!product)
    return kVst3OutOfMemory;
  product->EnsureOnePreset();
  IEffectVST3* plug = new (std::nothrow) IEffectVST3(product);
  if (!plug)
  {
    // The adaptor's constructor never ran, so the product still belongs to this function.
    delete product;
    return kVst3OutOfMemory;
  }
  // Built last: attaching shows the values the product defined.
  if (mBuildEditor)
    product->AttachEditor(mBuildEditor(product));
  // The adaptor starts with one reference, the creator's. On success the query adds the host's (1
  // to 2) and release() drops ours (back to 1). If the interface is refused, release() takes 1 to
  // 0 and the instance goes away with its product.
  const Vst3Result result = plug->queryInterface(iid, object);
  plug->release();
  return result;
}
