// The LV2 UI library's entry point: the descriptor of urn:bellwright:orvanne#ui, the VST
// editor's panel over the plug-in's ports.

#include "OrvanneLv2.h"
#include "OrvanneParams.h"
#include "core/ProductFactory.h"
#include "lv2/IEditorLV2.h"

namespace
{
constexpr ILV2UIEntry kEntry =
    IEditorLV2::Entry(orvanne_lv2::kUiUri, orvanne_lv2::kPluginUri, orvanne_params::kParams,
                      orvanne_params::kParamCount, CreateProductEditor,
                      PortWithRole(orvanne_lv2::kExtraPorts, orvanne_lv2::kExtraPortCount,
                                   orvanne_lv2::kFirstExtraPort, ILV2PortRole::Enabled),
                      orvanne_lv2::kExtraPorts, orvanne_lv2::kExtraPortCount, orvanne_lv2::kFirstExtraPort);
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  return index == 0 ? &kEntry.descriptor : nullptr;
}
