/*
 * Keeps a panel's ordered list of controls, routes pointer, key and parameter events into it and
 * paints the parts that need redrawing. A size offer goes through Offer into mPendingPercent and
 * reaches RebuildAt at once when there is no window, otherwise through ApplyPendingScale.
 * RebuildAt empties the old list, lets the builder fill a new one and swaps it in. List order is
 * stacking order, and mCaptured is an index into that list, so it must be cleared whenever the
 * list is emptied. mControlsLock covers list changes and mirrored values, while mScaleLock covers
 * only the choice of size.
 */
#include "graphics/IGraphicsBase.h"

#include "controls/IBitmapControl.h"
#include "controls/IControl.h"
#include "core/IParameterAccess.h"
#include "core/IParameter.h"
#include "core/UserSettings.h"

#include <cmath>
#include <vector>

// A rate of zero or less is replaced because IdleIntervalMs divides by it; the default of 24 gives
// 1000 / 24 = 41 ms.
IGraphicsBase::IGraphicsBase(IParameterAccess* params, int width, int height, int frameRate)
    : mBaseWidth(width), mBaseHeight(height), mParams(params), mWidth(width), mHeight(height),
      mFrameRate(frameRate > 0 ? frameRate : kDefaultFrameRate)
{
}

IGraphicsBase::~IGraphicsBase()
{
  mControls.Empty(true);
}

void IGraphicsBase::ResetCapture()
{
  // With -1 here ControlAt goes back to hit testing instead of answering the captured index.
  mCaptured = -1;
  mLastX = -1;
  mLastY = -1;
}

int IGraphicsBase::AddControl(IControl* control)
{
  if (control)
    control->SetGraphics(this);
  IScopedLock hold(mControlsLock);
  mAddTo->Add(control);
  // The index counts within the list being filled and survives the swap in RebuildAt, but a later
  // SetBackground inserts at 0 and moves it up by one.
  return mAddTo->Count() - 1;
}

void IGraphicsBase::SetBackground(int id, const char* name)
{
  // Loading may decode a picture, so it is done before the lock is taken.
  const IBitmapRef ref = LoadFilmStrip(id, name, 1);
  IControl* background = new IBitmapControl(mParams, 0, 0, -1, ref, BlendOpaque);
  background->SetGraphics(this);
  IScopedLock hold(mControlsLock);
  mAddTo->Insert(0, background);
  mHasBackground = true;
}

void IGraphicsBase::OpenScaleMenu(int, int) {}

namespace
{
// The player's default size in the settings file, in percent.
constexpr const char* kScaleSettingKey = "scale";
} // namespace

EditorScale IGraphicsBase::Scale() const
{
  IScopedLock hold(mScaleLock);
  return mScale;
}

void IGraphicsBase::BuildPanel(PanelBuilder builder)
{
  mBuilder = builder;
  const int percent = Scale().Percent();
  // Pending and built size agree after this, so the next ApplyPendingScale does not build the same
  // panel again.
  mPendingPercent.store(percent);
  RebuildAt(percent);
}

void IGraphicsBase::AskForScale()
{
  // Only the latest size is kept: offers leading to 150 and then 200 before one tick cause a
  // single rebuild, at 200.
  mPendingPercent.store(Scale().Percent());
  if (!HasWindow())
    ApplyPendingScale();
}

void IGraphicsBase::Offer(bool (EditorScale::*offer)(int), int percent)
{
  bool changed;
  {
    // The lock ends with this block, because AskForScale may rebuild the whole panel before it
    // returns.
    IScopedLock hold(mScaleLock);
    changed = (mScale.*offer)(percent);
  }
  if (changed)
    AskForScale();
}

void IGraphicsBase::OfferScreenScale(int percent) { Offer(&EditorScale::OfferScreen, percent); }

void IGraphicsBase::OfferPlayerScale(int percent) { Offer(&EditorScale::OfferPlayer, percent); }

void IGraphicsBase::SetHostScale(double factor) { Offer(&EditorScale::OfferHost, SnapScalePercent(factor)); }

void IGraphicsBase::ChooseScaleFromMenu(int percent)
{
  // A refused percent is dropped entirely: the panel, the plug-in and the settings file all keep
  // what they had.
  if (!IsScalePercent(percent))
    return;
  OfferPlayerScale(percent);
  if (mParams)
    mParams->EditorScaleChosen(percent);
  if (mSettingsFolder)
    UserSettings(mSettingsFolder).Write(kScaleSettingKey, percent);
}

void IGraphicsBase::UseSettingsFolder(const char* folder)
{
  mSettingsFolder = folder;
  int percent = 0;
  // With a null folder or a failed read nothing is offered, so the initial 0 does not reach the
  // size choice.
  if (folder && UserSettings(folder).Read(kScaleSettingKey, percent))
    Offer(&EditorScale::OfferPlayerDefault, percent);
}

bool IGraphicsBase::ApplyPendingScale()
{
  const int percent = mPendingPercent.load();
  // A choice that went away and came back before the tick equals the built size and costs no
  // rebuild.
  if (!IsScalePercent(percent) || percent == mBuiltPercent)
    return false;
  RebuildAt(percent);
  return true;
}

void IGraphicsBase::RebuildAt(int percent)
{
  // The new controls take over what the old ones showed: the default a double click restores,
  // then the value, unless the host mirrored a newer one while the panel was built.
  const int paramCount = mParams ? mParams->ParamCount() : 0;
  const size_t params = size_t(paramCount > 0 ? paramCount : 0);
  // A negative default marks a parameter that no old control showed; the loop after the swap skips
  // it.
  std::vector<double> defaults(params, -1.0);
  std::vector<double> values(params, 0.0);
  std::vector<double> mirrored(params, std::nan(""));
  {
    IScopedLock hold(mControlsLock);
    for (int i = 0; i < mControls.Count(); ++i)
    {
      const IControl* control = mControls.Get(i);
      const int param = control->ParamIdx();
      // When several controls show one parameter, the first in the list supplies both numbers,
      // since its default ends the negative marker.
      if (param >= 0 && param < paramCount && defaults[size_t(param)] < 0.0)
      {
        defaults[size_t(param)] = control->DefaultValue();
        values[size_t(param)] = control->Value();
      }
    }
    // This gives the member one NaN slot per parameter, and its new size is what makes
    // ShowParamValue start recording.
    mMirroredMeanwhile.swap(mirrored);
  }
  mBuiltPercent = percent;
  const int width = ScaledPixels(mBaseWidth, percent), height = ScaledPixels(mBaseHeight, percent);
  // ResizeEditor also destroys the old controls, so it is needed even at an unchanged size
  // whenever the list is not empty.
  if (width != mWidth || height != mHeight || mControls.Count() > 0)
    ResizeEditor(width, height);
  // The artwork is decoded and the controls are made without the lock, which the host's
  // parameter changes wait for, on its audio thread too; they are swapped in under it.
  PtrArray<IControl> built;
  mAddTo = &built;
  mHasBackground = false;
  if (mBuilder)
  {
    // The artwork size has to change before the builder runs, because the builder loads its
    // bitmaps under that size.
    ArtworkSizeChanged(percent);
    mBuilder(*this, percent);
  }
  // mAddTo must leave the local list before that list goes out of scope.
  mAddTo = &mControls;
  {
    IScopedLock hold(mControlsLock);
    mControls.Swap(built);
    // Recording has to stop before the calls below, or showing the default would overwrite the
    // newer value just collected. The local vector now holds what arrived during the build.
    mMirroredMeanwhile.swap(mirrored);
    for (int i = 0; i < paramCount; ++i)
    {
      const size_t p = size_t(i);
      if (defaults[p] < 0.0)
        continue;
      ShowParamValue(i, defaults[p], true);
      // If the old control showed 0.3 and the host sent 0.7 during the build, the new one ends at
      // 0.7; with NaN in the slot it ends at 0.3.
      ShowParamValue(i, std::isnan(mirrored[p]) ? values[p] : mirrored[p], true);
    }
    MarkAllDirty();
  }
}

bool IGraphicsBase::DrawFrame(const IBitmapRef& bitmap, const IBounds& dest, int frame,
                              const IBlendMode* blend)
{
  int srcY = 0;
  // Frames are stacked vertically and the offset is rounded: in a strip 100 high with 3 frames,
  // frame 2 starts at 33 and frame 3 at 67. Frame 1 or lower starts at 0.
  if (bitmap.frames > 1 && frame > 1)
    srcY = int(double(bitmap.height) * double(frame - 1) / double(bitmap.frames) + 0.5);
  return BlitBitmap(bitmap, dest, 0, srcY, blend);
}

void IGraphicsBase::ShowParamValue(int paramIndex, double value, bool normalised)
{
  IScopedLock hold(mControlsLock);
  if (!normalised)
  {
    IParameter* param = mParams ? mParams->Param(paramIndex) : nullptr;
    if (!param)
      return;
    value = param->ToNormalized(value);
  }
  // Recorded in normalised form even when no control matches, since during a rebuild the shown
  // list is empty.
  if (paramIndex >= 0 && size_t(paramIndex) < mMirroredMeanwhile.size())
    mMirroredMeanwhile[size_t(paramIndex)] = value;
  const int n = mControls.Count();
  for (int i = 0; i < n; ++i)
  {
    IControl* control = mControls.Get(i);
    if (control->ParamIdx() == paramIndex)
      control->MirrorValue(value);
  }
}

void IGraphicsBase::MarkAllDirty()
{
  const int n = mControls.Count();
  for (int i = 0; i < n; ++i)
    mControls.Get(i)->MarkDirty(false);
}

bool IGraphicsBase::CollectDirty(IBounds& region)
{
  bool any = false;
  const int n = mControls.Count();
  for (int i = 0; i < n; ++i)
  {
    IControl* control = mControls.Get(i);
    // Observers are notified on every pass, also for controls that need no redraw.
    control->NotifyObservers();
    if (control->NeedsRedraw())
    {
      region = region.Union(control->GetRect());
      any = true;
    }
  }
  return any;
}

bool IGraphicsBase::DrawRegion(const IBounds& region)
{
  const int n = mControls.Count();
  if (n == 0)
    return true;
  // Set before any control renders, because the blits clip to it.
  mDrawRegion = region;
  for (int i = 0; i < n; ++i)
  {
    IControl* control = mControls.Get(i);
    const IBounds& rect = control->GetRect();
    if (control->IsHidden())
    {
      // Without this a hidden control marked dirty would be collected again on every tick.
      control->MarkClean();
      continue;
    }
    if (region.Meets(rect))
      control->Render(*this);
    else if (rect.Width() > 0 && rect.Height() > 0)
      // Not painted by this pass (a window exposure repaints only part of the panel): a pending
      // redraw must survive until a pass that covers the control. A control without area meets
      // no region, so it is cleaned here or it would ask for a redraw on every tick.
      continue;
    control->MarkClean();
  }
  return PresentRegion(region);
}

int IGraphicsBase::ControlAt(int x, int y) const
{
  if (mCaptured >= 0)
    return mCaptured;
  // Searched from the top of the stack down, the reverse of painting. Hidden and dimmed controls
  // let the point through to whatever lies below.
  for (int i = mControls.Count() - 1; i >= 0; --i)
  {
    const IControl* control = mControls.Get(i);
    if (!control->IsHidden() && !control->IsDimmed() && control->HitTest(x, y))
      return i;
  }
  return -1;
}

void IGraphicsBase::PointerDown(int x, int y, const IMouseState& state)
{
  // An old capture would make ControlAt answer the previous control wherever this press landed.
  ResetCapture();
  const int i = ControlAt(x, y);
  // The plate itself (the background, or no control at all) offers the panel's sizes.
  if (state.right && (i < 0 || (i == 0 && mHasBackground)))
  {
    OpenScaleMenu(x, y);
    return;
  }
  if (i < 0)
    return;
  mCaptured = i;
  mLastX = x;
  mLastY = y;
  IControl* control = mControls.Get(i);
  control->HandlePress(x, y, state);
  const int param = control->ParamIdx();
  if (param >= 0 && mParams)
    mParams->BeginHostGesture(param);
}

void IGraphicsBase::PointerUp(int x, int y, const IMouseState& state)
{
  // Looked up before the capture is cleared, so the release reaches the pressed control even if
  // the pointer has moved off it.
  const int i = ControlAt(x, y);
  ResetCapture();
  if (i < 0)
    return;
  IControl* control = mControls.Get(i);
  control->HandleRelease(x, y, state);
  const int param = control->ParamIdx();
  if (param >= 0 && mParams)
    mParams->EndHostGesture(param);
}

void IGraphicsBase::PointerDrag(int x, int y, const IMouseState& state)
{
  if (mCaptured < 0)
    return;
  // Movement is measured from the previous event: a press at (10, 10) and a drag to (13, 8) give 3
  // and -2, and the next drag counts from (13, 8).
  const int dx = x - mLastX;
  const int dy = y - mLastY;
  if (dx == 0 && dy == 0)
    return;
  mLastX = x;
  mLastY = y;
  mControls.Get(mCaptured)->HandleDrag(x, y, dx, dy, state);
}

bool IGraphicsBase::PointerDoubleClick(int x, int y, const IMouseState& state)
{
  ResetCapture();
  const int i = ControlAt(x, y);
  if (i >= 0)
    mControls.Get(i)->HandleDoubleClick(x, y, state);
  return false;
}

void IGraphicsBase::PointerWheel(int x, int y, const IMouseState& state, int clicks)
{
  // During a drag this answers the captured control, so the wheel acts on it wherever the pointer
  // is.
  const int i = ControlAt(x, y);
  if (i >= 0)
    mControls.Get(i)->HandleWheel(x, y, state, clicks);
}

bool IGraphicsBase::PointerHover(int, int, const IMouseState&)
{
  return false;
}

void IGraphicsBase::KeyPressed(int x, int y, int key)
{
  const int i = ControlAt(x, y);
  if (i >= 0)
    mControls.Get(i)->HandleKey(x, y, key);
}

void IGraphicsBase::PointerLeft()
{
  const int n = mControls.Count();
  for (int i = 0; i < n; ++i)
    mControls.Get(i)->HandleLeave();
}

void IGraphicsBase::ResizeEditor(int width, int height)
{
  {
    IScopedLock hold(mControlsLock);
    mWidth = width;
    mHeight = height;
    // The captured index would point into a list that is about to be emptied.
    ResetCapture();
    mControls.Empty(true);
    mHasBackground = false;
  }
  // Reported after the lock is released, so parameter changes do not wait for the plug-in's
  // handling of the new size.
  if (mParams)
    mParams->UpdateEditorRect(width, height);
}

bool IGraphicsBase::VerticalRun(const IRgba& colour, int x, int y1, int y2)
{
  const IBlendMode opaque(BlendOpaque, 1.0f);
  return StrokeLine(colour, float(x), float(y1), float(x), float(y2), &opaque, false);
}

bool IGraphicsBase::HorizontalRun(const IRgba& colour, int y, int x1, int x2)
{
  const IBlendMode opaque(BlendOpaque, 1.0f);
  return StrokeLine(colour, float(x1), float(y), float(x2), float(y), &opaque, false);
}
