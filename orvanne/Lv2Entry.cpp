// The LV2 library's entry point: the descriptor of urn:bellwright:orvanne.

#include "OrvanneLv2.h"
#include "core/ProductFactory.h"
#include "lv2/IEffectLV2.h"

namespace
{
// Built at compile time with static storage, so the descriptor handed out below stays valid while
// the library is loaded.
constexpr ILV2PluginEntry kEntry = IEffectLV2::Entry(orvanne_lv2::kPluginUri, CreateProduct,
                                                     orvanne_lv2::kExtraPorts,
                                                     orvanne_lv2::kExtraPortCount);
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  // A host counts up from 0 until it gets null, so index 1 ends the list.
  return index == 0 ? &kEntry.descriptor : nullptr;
}
