/*
 * Hands the shared tables to the plug-in core: identity and counts through the base constructor,
 * then parameters, saved settings and programs in the body.
 */
#include "OrvanneModel.h"

#include <OrvVersion.h>

OrvanneModel::OrvanneModel()
    : IEffectBase(orvanne_params::kParamCount, orvanne_params::kChannelIO, orvanne_params::kPresetCount,
                  orvanne_params::kEffectName, orvanne_params::kProductName, orvanne_params::kMakerName,
                  ORV_VERSION_PACKED, orvanne_params::kUniqueId, orvanne_params::kMakerId, 0, false, false,
                  false)
{
  // This count and the constructor's are both the enum's last entry, so they grow together.
  DefineParams(orvanne_params::kParams, orvanne_params::kParamCount);
  DeclareParamSetting(orvanne_params::kQuality, orvanne_params::kQualityTag);
  // The size the player chose for this instance's panel, saved with its state.
  DeclareEditorScaleSetting(orvanne_params::FourCC("scal"));
  AddPresets(orvanne_params::kPresets, orvanne_params::kPresetCount);
}
