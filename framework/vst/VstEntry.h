#pragma once
// What the library's exported entry points do: create one plug-in instance under the
// process-wide creation lock and hand its effect record to the host.

#include "core/ProductFactory.h"
#include "vst/IEffectVST.h"

// The product's editor over `params`, or null.
typedef IEditorView* (*EditorFactory)(IParameterAccess* params);

// The effect record of a new instance: the product made by `makeProduct`, owned by a VST
// adaptor, with the editor `buildEditor` makes over it attached (none without it). Null when the product or the
// adaptor could not be made; both factories must return null rather than throw.
AEffect* CreateEffectInstance(audioMasterCallback host, IEffectFactory makeProduct,
                              EditorFactory buildEditor = nullptr);
