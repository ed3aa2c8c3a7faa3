#include "Snapshot.h"

#include "OrvanneModel.h"
#include "OutputFile.h"
#include "Paths.h"
#include "PluginHost.h"
#include "Report.h"
#include "Settings.h"
#include "controls/IControl.h"
#include "graphics/EditorScale.h"
#include "graphics/IGraphicsBase.h"
#include "orvanne/editor/EditorLayout.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"
#include "vst/VstEntry.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int kSnapshotOk = 0;
constexpr int kSnapshotFailed = 1;

// The middle of the maker's logo painted in the panel's lower left corner, at 100 %; a click there
// opens the information panel.
constexpr int kLogoX = 39;
constexpr int kLogoY = 297;

// The panel the linked-in entry point built last. The program is single-threaded and takes the
// panel right after creating the instance it belongs to.
IGraphicsBase* gLastPanel = nullptr;

// What the panel shows of the plug-in, without its sound. The settings reach it through the same
// calls the program sends a loaded plug-in; the panel sees it only as IParameterAccess.
IEffectBase* MakePanelModel()
{
  return new (std::nothrow) OrvanneModel;
}

IEditorView* MakePanel(IParameterAccess* params)
{
  gLastPanel = BuildOrvanneEditor(params);
  return gLastPanel;
}

AEffect* VSTCALLBACK LinkedOrvanneMain(audioMasterCallback host)
{
  return CreateEffectInstance(host, MakePanelModel, MakePanel);
}

void DrawWholePanel(IGraphicsBase& editor)
{
  editor.MarkAllDirty();
  editor.DrawRegion(IBounds(0, 0, editor.Width(), editor.Height()));
}

// A left click as the window would deliver it.
void Click(IGraphicsBase& editor, int x, int y)
{
  const IMouseState left{true, false, false, false, false};
  editor.PointerDown(x, y, left);
  editor.PointerUp(x, y, left);
}

// The picture is always PNG, so a name that promises another format (panel.jpg) is refused rather
// than filled with PNG bytes; a name without an extension is taken as it is.
bool CheckPictureName(const std::string& path)
{
  const std::string name = BaseName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || strcasecmp(name.c_str() + dot, ".png") == 0)
    return true;
  return Fail("unsupported picture format '%s' (--snapshot writes PNG: use .png)", name.c_str());
}

bool EncodeSurface(IGraphicsBase& editor, std::vector<unsigned char>& png)
{
  const uint32_t* surface = editor.SurfacePixels();
  RasterMemoryBitmap picture(editor.Width(), editor.Height());
  if (!surface || !picture.Pixels())
    return Fail("the editor has no picture to write");
  std::memcpy(picture.Pixels(), surface, sizeof(uint32_t) * editor.Width() * editor.Height());
  // The surface's alpha is what blending left there, not transparency: the file is opaque RGB.
  RasterBytes bytes;
  if (!raster::EncodePng(picture, raster::PngAlpha::Drop, bytes))
    return Fail("cannot encode the panel as PNG");
  png.assign(bytes.Data(), bytes.Data() + bytes.Size());
  return true;
}
} // namespace

int RunSnapshot(const Options& options)
{
  PluginLibrary library;
  library.UseLinkedEntry(LinkedOrvanneMain, "the built-in Orvanne");

  ResolvedSettings settings;
  ResolveStatus resolved = ResolveSettings(library, options, settings);
  if (resolved != kResolved)
    return resolved;
  if (!CheckPictureName(options.snapshot) || !CheckOutputPath(options.snapshot, {}, options.force))
    return kSnapshotFailed;

  gLastPanel = nullptr;
  std::unique_ptr<PluginInstance> instance(library.NewInstance());
  if (!instance)
    return kSnapshotFailed;
  IGraphicsBase* editor = gLastPanel;
  if (!editor)
  {
    Fail("the plug-in has no editor");
    return kSnapshotFailed;
  }
  ApplySettings(*instance, settings);
  // Asked for as a host would, so that no player's default from a settings file changes the
  // picture.
  editor->SetHostScale(options.scalePercent / 100.0);

  // Drawn once first, as when the window opens: the information panel then listens only on the
  // logo, as it does on screen.
  DrawWholePanel(*editor);
  if (options.about)
  {
    Click(*editor, ScaledPixels(kLogoX, options.scalePercent), ScaledPixels(kLogoY, options.scalePercent));
    // Added last, the information panel is the top control.
    IControl* overlay = editor->Control(editor->ControlCount() - 1);
    if (!overlay || overlay->Value() < 0.5)
    {
      Fail("a click on the logo did not open the information panel");
      return kSnapshotFailed;
    }
  }
  DrawWholePanel(*editor);

  std::vector<unsigned char> png;
  if (!EncodeSurface(*editor, png) || !WriteWholeFile(options.snapshot, png))
    return kSnapshotFailed;
  return kSnapshotOk;
}
