#include "orvanne/editor/EditorLayout.h"

#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"
#include "core/IParameterAccess.h"
#include "core/Platform.h"
#include "core/ProductFactory.h"
#include "graphics/EditorFactory.h"
#include "graphics/EditorScale.h"
#include "graphics/IGraphicsRaster.h"

#ifndef _WIN32
// Defined by the source generated from the artwork (see EmbedResources.cmake); calling it keeps
// the embedded images in every library that links the editor.
int OrvanneEmbeddedResources();
#endif

namespace
{
using namespace orvanne_editor;

// Positions in units of the 100 % panel.
constexpr int kSwitchX = 139;
constexpr int kSwitchY = 35;
constexpr int kQualityX = 21;
constexpr int kQualityY = 47;
constexpr int kKnobX = 177;
constexpr int kKnobSpacing = 40;
constexpr int kKnobY = 29;
constexpr double kKnobGearing = 4.0;
constexpr int kAboutX = 19;
constexpr int kAboutY = 97;
// The maker's logo painted on the background; a click on it opens the information panel.
constexpr IBounds kLogo(24, 282, 54, 312);
// The lit "On" lamp is painted on the background; the unlit one covers it while bypassed.
constexpr int kLampX = 370;
constexpr int kLampY = 39;

struct Art
{
  int id;
  const char* names[kScaleCount];
};

constexpr Art kSwitchArt = {kSwitchId, {"img/orvanne_switch.png", "img/orvanne_switch@1.5x.png", "img/orvanne_switch@2x.png"}};
constexpr Art kKnobArt = {kKnobId, {"img/orvanne_knob.png", "img/orvanne_knob@1.5x.png", "img/orvanne_knob@2x.png"}};
constexpr Art kBackgroundArt = {kBackgroundId, {"img/background.png", "img/background@1.5x.png", "img/background@2x.png"}};
constexpr Art kQualityArt = {kQualityId, {"img/orvanne_quality.png", "img/orvanne_quality@1.5x.png", "img/orvanne_quality@2x.png"}};
constexpr Art kAboutArt = {kAboutId, {"img/orvanne_about.png", "img/orvanne_about@1.5x.png", "img/orvanne_about@2x.png"}};
constexpr Art kLampOffArt = {kLampOffId, {"img/orvanne_lamp_off.png", "img/orvanne_lamp_off@1.5x.png", "img/orvanne_lamp_off@2x.png"}};

// Which of an Art's names `percent` loads; the 100 % one for a size that is none of them.
int ArtIndex(int percent)
{
  const int i = ScaleIndex(percent);
  return i < 0 ? 0 : i;
}

IBitmapRef Load(IGraphicsBase& editor, const Art& art, int percent, int frames)
{
  const int i = ArtIndex(percent);
  return editor.LoadFilmStrip(art.id + kArtIdStep * i, art.names[i], frames);
}

void AddOrvanneControls(IGraphicsBase& editor, int percent)
{
  IParameterAccess* params = editor.Params();
  const auto at = [percent](int units) { return ScaledPixels(units, percent); };
  const int i = ArtIndex(percent);
  editor.SetBackground(kBackgroundArt.id + kArtIdStep * i, kBackgroundArt.names[i]);

  const IBitmapRef lever = Load(editor, kSwitchArt, percent, kSwitchFrames);
  editor.AddControl(new ISwitchControl(params, at(kSwitchX), at(kSwitchY), kChannelParam, lever, BlendAlpha));

  // A knob's full range takes the same pointer travel at every size: the knob and the travel
  // both grow with the panel.
  const IBitmapRef knob = Load(editor, kKnobArt, percent, kKnobFrames);
  for (int k = 0; k < kKnobCount; ++k)
    editor.AddControl(new IKnobMultiControl(params, at(kKnobX + kKnobSpacing * k), at(kKnobY), k,
                                            knob, KnobDirection::Vertical, kKnobGearing));

  const IBitmapRef lampOff = Load(editor, kLampOffArt, percent, 1);
  editor.AddControl(new IBypassPictureControl(params, at(kLampX), at(kLampY), lampOff, BlendOpaque));

  const IBitmapRef selector = Load(editor, kQualityArt, percent, kQualityFrames);
  editor.AddControl(new ISwitchControl(params, at(kQualityX), at(kQualityY), kQualityParam, selector, BlendAlpha));

  // Last, so that the information panel lies over everything while it is shown.
  const IBitmapRef about = Load(editor, kAboutArt, percent, 1);
  const IBounds logo(at(kLogo.left), at(kLogo.top), at(kLogo.right), at(kLogo.bottom));
  editor.AddControl(new IBitmapOverlayControl(params, at(kAboutX), at(kAboutY), about, logo, BlendAlpha));
}
} // namespace

IGraphicsBase* BuildOrvanneEditor(IParameterAccess* params)
{
#ifndef _WIN32
  OrvanneEmbeddedResources();
#endif
  // Frame rate 0: the editor's default applies.
  IGraphicsRaster* editor = CreatePlatformEditor(params, kWidth, kHeight, 0, platform::ModuleHandle());
  // Before the first build, so that only the player's size is loaded.
  editor->UseSettingsFolder(kSettingsFolder);
  editor->BuildPanel(AddOrvanneControls);
  return editor;
}

IEditorView* CreateProductEditor(IParameterAccess* params)
{
  return BuildOrvanneEditor(params);
}
