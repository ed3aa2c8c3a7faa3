#include "orvanne/editor/EditorLayout.h"

#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"
#include "core/IParameterAccess.h"
#include "core/Platform.h"
#include "core/ProductFactory.h"
#include "graphics/EditorFactory.h"
#include "graphics/IGraphicsRaster.h"

#ifndef _WIN32
// Defined by the source generated from the artwork (see EmbedResources.cmake); calling it keeps
// the embedded images in every library that links the editor.
int OrvanneEmbeddedResources();
#endif

namespace
{
using namespace orvanne_editor;

constexpr int kSwitchX = 139;
constexpr int kSwitchY = 35;
constexpr int kKnobX = 177;
constexpr int kKnobSpacing = 40;
constexpr int kKnobY = 29;
constexpr double kKnobGearing = 4.0;
constexpr int kAboutX = 19;
constexpr int kAboutY = 97;
// The maker's logo painted on the background; a click on it opens the information panel.
constexpr IBounds kLogo(24, 282, 54, 312);
} // namespace

IGraphicsBase* BuildOrvanneEditor(IParameterAccess* params)
{
#ifndef _WIN32
  OrvanneEmbeddedResources();
#endif
  // Frame rate 0: the editor's default applies.
  IGraphicsRaster* editor = CreatePlatformEditor(params, kWidth, kHeight, 0, platform::ModuleHandle());

  editor->SetBackground(kBackgroundId, "img/background.png");

  const IBitmapRef lever = editor->LoadFilmStrip(kSwitchId, "img/orvanne_switch.png", kSwitchFrames);
  editor->AddControl(new ISwitchControl(params, kSwitchX, kSwitchY, kChannelParam, lever, BlendAlpha));

  const IBitmapRef knob = editor->LoadFilmStrip(kKnobId, "img/orvanne_knob.png", kKnobFrames);
  for (int i = 0; i < kKnobCount; ++i)
    editor->AddControl(new IKnobMultiControl(params, kKnobX + kKnobSpacing * i, kKnobY, i, knob,
                                             KnobDirection::Vertical, kKnobGearing));

  const IBitmapRef about = editor->LoadFilmStrip(kAboutId, "img/orvanne_about.png", 1);
  editor->AddControl(new IBitmapOverlayControl(params, kAboutX, kAboutY, about, kLogo, BlendAlpha));

  return editor;
}

IEditorView* CreateProductEditor(IParameterAccess* params)
{
  return BuildOrvanneEditor(params);
}
