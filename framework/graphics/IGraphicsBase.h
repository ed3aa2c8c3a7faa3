#pragma once
// The editor's model, independent of any window system and drawing library: the ordered control
// list, redraw tracking, parameter mirroring and pointer routing. The drawing layer
// (IGraphicsRaster) and the window (IEditorWindow, IX11Editor or the headless editor) fill its
// abstract operations. It reaches the plug-in only through IParameterAccess, and the plug-in core
// reaches it only as an IEditorView.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/IEditorView.h"
#include "core/Platform.h"
#include "core/PtrArray.h"
#include "graphics/EditorScale.h"
#include "graphics/IBounds.h"

class GrowBuffer;
class IControl;
class IParameterAccess;
class IParameter;

class IGraphicsBase : public IEditorView
{
public:
  static constexpr int kDefaultFrameRate = 24;

  // Adds the panel's controls, and its background, for the size `percent` (EditorScale.h).
  using PanelBuilder = void (*)(IGraphicsBase& editor, int percent);

  // width and height are the panel's at 100 %. frameRate <= 0 selects the default of 24 redraws
  // per second.
  IGraphicsBase(IParameterAccess* params, int width, int height, int frameRate);
  IGraphicsBase(const IGraphicsBase&) = delete;
  IGraphicsBase& operator=(const IGraphicsBase&) = delete;

  // The virtual operations keep this order; the drawing layer and the window share it.
  void PrepareSurfaces() override = 0;
  virtual bool PresentRegion(const IBounds& region) = 0;
  virtual bool BlitBitmap(const IBitmapRef& bitmap, const IBounds& dest, int srcX, int srcY,
                          const IBlendMode* blend) = 0;
  virtual bool BlitRotated(const IBitmapRef& bitmap, int centreX, int centreY, double angleRadians,
                           int yOffset, const IBlendMode* blend) = 0;
  virtual bool BlitRotatedMasked(const IBitmapRef& base, const IBitmapRef& mask,
                                 const IBitmapRef& top, int x, int y, double angleDegrees,
                                 const IBlendMode* blend) = 0;
  virtual bool PlotPoint(const IRgba& colour, float x, float y, const IBlendMode* blend,
                         bool antialias) = 0;
  virtual bool PokePixel(const IRgba& colour, int x, int y) = 0;
  virtual bool StrokeLine(const IRgba& colour, float x1, float y1, float x2, float y2,
                          const IBlendMode* blend, bool antialias) = 0;
  virtual bool StrokeArc(const IRgba& colour, float cx, float cy, float radius, float angle1,
                         float angle2, const IBlendMode* blend, bool antialias) = 0;
  virtual bool StrokeCircle(const IRgba& colour, float cx, float cy, float radius,
                            const IBlendMode* blend, bool antialias) = 0;
  virtual bool FillBounds(const IRgba& colour, const IBounds& bounds, const IBlendMode* blend) = 0;
  virtual bool DrawTextInBounds(const ITextStyle& style, const char* text,
                                const IBounds& bounds) = 0;
  virtual IRgba ReadPixel(int x, int y) = 0;
  virtual uint32_t* SurfacePixels() = 0;
  // Destroys every control (the plug-in rebuilds its panel) and tells the plug-in the new size.
  // Windows resize with it.
  virtual void ResizeEditor(int width, int height);
  virtual bool HasWindow() const { return WindowHandle() != nullptr; }
  virtual void OpenValueEntry(IControl* control, IParameter* parameter) = 0;
  virtual void HostDirectory(GrowBuffer* result) = 0;
  virtual void PluginDirectory(GrowBuffer* result) = 0;
  // action 1 asks for a file to save to, anything else for an existing file to open.
  virtual void AskForFile(GrowBuffer* result, int action, const char* directory) = 0;
  virtual bool AskForColour(IRgba* colour, const char* prompt) = 0;
  virtual bool OpenLink(const char* url, const char* title, const char* confirmText,
                        const char* errorText) = 0;
  virtual void* ReservedQuery() { return nullptr; }
  // The window handle is an HWND on Windows; null when no window could be (or can be) made.
  void* OpenEditorWindow(void* parent) override = 0;
  void CloseEditorWindow() override = 0;
  virtual void* WindowHandle() const = 0;
  ~IGraphicsBase() override;
  virtual IBitmapRef LoadFilmStrip(int id, const char* name, int frames) = 0;
  virtual IBitmapRef ScaledCopy(const IBitmapRef& source, int width, int height) = 0;
  virtual IBitmapRef CroppedCopy(const IBitmapRef& source, const IBounds& part) = 0;
  // Loads a one-frame picture and puts a control showing it first in the list, whatever was
  // added before, so that it is always drawn below everything else.
  virtual void SetBackground(int id, const char* name);
  virtual bool VerticalRun(const IRgba& colour, int x, int y1, int y2);
  virtual bool HorizontalRun(const IRgba& colour, int y, int x1, int x2);
  virtual void KeepBitmap(const IBitmapRef& bitmap) = 0;
  virtual void DropBitmap(const IBitmapRef& bitmap) = 0;
  // A newly decoded bitmap owned by the caller, or null; supplied by the drawing layer.
  virtual RasterBitmap* LoadImageResource(int id, const char* name) = 0;
  bool SupportsWindow() const override { return false; }
  // Windows that have no timer of their own (X11) handle their events and redraw here.
  void IdleEditorWindow() override {}
  // The size menu (100 %, 150 %, 200 %) at panel point (x, y); a right click on the panel away
  // from the controls asks for it. Windows show it like the value-entry list; the answer comes
  // back through ChooseScaleFromMenu. Nothing here.
  virtual void OpenScaleMenu(int x, int y);

  // Remembers `builder` and builds the panel with it at the size chosen so far.
  void BuildPanel(PanelBuilder builder);
  // The size the panel is built at now, and who chose the size it is going to.
  int ScalePercent() const { return mBuiltPercent; }
  EditorScale Scale() const;
  // The three ways a size is asked for (EditorScale.h). While a window is open the panel is
  // rebuilt on its next tick (ApplyPendingScale), on the thread that owns the window; without
  // one at once.
  void OfferScreenScale(int percent);
  void OfferPlayerScale(int percent);
  void SetHostScale(double factor) override;
  int PlayerScale() const override { return Scale().PlayerPercent(); }
  void RestorePlayerScale(int percent) override { OfferPlayerScale(percent); }
  // The player picked `percent` in the size menu: applied, reported to the plug-in, which keeps
  // it in the instance's state, and written to the settings file as the player's default.
  void ChooseScaleFromMenu(int percent);
  // The product's folder of per-user settings (UserSettings.h), which must outlive the editor:
  // the player's default size is read from there now and saved there by the menu.
  void UseSettingsFolder(const char* folder);
  // Rebuilds the panel at the size last asked for, if it differs from the one shown; answers
  // whether it did. The window calls it on its tick and paints everything after a rebuild.
  bool ApplyPendingScale();
  // The panel's size at 100 %.
  int BaseWidth() const { return mBaseWidth; }
  int BaseHeight() const { return mBaseHeight; }

  // Takes ownership; answers the control's index.
  int AddControl(IControl* control);
  int ControlCount() const { return mControls.Count(); }
  IControl* Control(int index) const { return mControls.Get(index); }

  // Draws frame `frame` (1-based) of a film strip into dest, clipped to the draw region.
  bool DrawFrame(const IBitmapRef& bitmap, const IBounds& dest, int frame, const IBlendMode* blend);

  void ShowParamValue(int paramIndex, double value, bool normalised) override;

  void MarkAllDirty();
  // Extends region by the rectangles of the controls that need redrawing; clears nothing.
  bool CollectDirty(IBounds& region);
  // Draws every visible control meeting region bottom to top, cleans the controls it drew and the
  // hidden ones, presents. A control with area outside region keeps its redraw pending.
  bool DrawRegion(const IBounds& region);

  int ControlAt(int x, int y) const;

  void PointerDown(int x, int y, const IMouseState& state);
  void PointerUp(int x, int y, const IMouseState& state);
  void PointerDrag(int x, int y, const IMouseState& state);
  // Answers whether the window should capture the pointer: never, a double click starts no drag.
  bool PointerDoubleClick(int x, int y, const IMouseState& state);
  void PointerWheel(int x, int y, const IMouseState& state, int clicks);
  // No control takes hover events, so the window need not track the pointer leaving.
  bool PointerHover(int x, int y, const IMouseState& state);
  void KeyPressed(int x, int y, int key);
  void PointerLeft();

  IParameterAccess* Params() const { return mParams; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  int FrameRate() const { return mFrameRate; }
  int IdleIntervalMs() const override { return 1000 / mFrameRate; }
  // The rectangle being drawn; blits clip to it.
  const IBounds& DrawRegionBounds() const { return mDrawRegion; }
  int CapturedControl() const { return mCaptured; }

protected:
  // The panel is about to be built at `percent` (after the old controls are gone): the drawing
  // layer changes the bitmaps it keeps to that size's.
  virtual void ArtworkSizeChanged(int /*percent*/) {}

private:
  void ResetCapture();
  // One of EditorScale's offers, under the scale's lock; a change is then asked for.
  void Offer(bool (EditorScale::*offer)(int), int percent);
  void AskForScale();
  void RebuildAt(int percent);

  // Held while the control list changes and while values are mirrored into it, which the
  // plug-in does from whatever thread the host sets parameters on, its audio thread among them:
  // never held for long work such as decoding the artwork.
  IRecursiveLock mControlsLock;
  PtrArray<IControl> mControls;
  // Where AddControl and SetBackground put controls: the list shown, or while the panel is being
  // rebuilt the new list, which only the rebuilding thread touches until it replaces the shown one.
  PtrArray<IControl>* mAddTo = &mControls;
  // While the panel is being rebuilt, the last value mirrored meanwhile for each parameter (NaN:
  // none), for the new controls; empty otherwise.
  std::vector<double> mMirroredMeanwhile;
  PanelBuilder mBuilder = nullptr;
  // The host hints from its threads, the screen and the player from the window's: the choice is
  // made under its own lock, never held while the panel is rebuilt.
  mutable IRecursiveLock mScaleLock;
  EditorScale mScale;
  std::atomic<int> mPendingPercent{0};
  int mBuiltPercent = 100;
  int mBaseWidth;
  int mBaseHeight;
  bool mHasBackground = false;
  const char* mSettingsFolder = nullptr;
  IParameterAccess* mParams;
  IBounds mDrawRegion;
  int mWidth;
  int mHeight;
  int mFrameRate;
  int mCaptured = -1;
  int mLastX = 0;
  int mLastY = 0;
};
