#pragma once
// One element of the editor panel: a rectangle showing a normalised value, usually bound to a
// plug-in parameter, that draws itself into the graphics context and reacts to the pointer.
//
// Threads: the value, the default and the redraw flags are also written by MirrorValue, which the
// plug-in calls on whatever thread the host changes parameters on (under the plug-in lock), while
// the UI thread draws and cleans the control without that lock. They are therefore atomics, and
// the two redraw flags live in one word so that cleaning ("dirty := redraw requested") is a single
// atomic step. MirrorValue stores the value first, then requests the redraw, then marks dirty:
// whichever way that interleaves with a draw pass, a value that the draw may have missed leaves
// the control dirty afterwards and is painted on the next redraw.

#include <atomic>
#include <cstdint>

#include "controls/ISubject.h"
#include "graphics/IBounds.h"

class IParameterAccess;
class IGraphicsBase;

class IControl : public ISubject
{
public:
  IControl(IParameterAccess* params, const IBounds& rect, int paramIndex, const IBlendMode& blend);
  ~IControl() override;

  // Right button: open value entry for the bound parameter; otherwise nothing.
  virtual void HandlePress(int x, int y, const IMouseState& state);
  virtual void HandleRelease(int x, int y, const IMouseState& state);
  virtual void HandleDrag(int x, int y, int dx, int dy, const IMouseState& state);
  // Restores the first value the plug-in showed, if it ever showed one.
  virtual void HandleDoubleClick(int x, int y, const IMouseState& state);
  // 0.01 per click, 0.001 with shift or control held.
  virtual void HandleWheel(int x, int y, const IMouseState& state, int clicks);
  virtual void HandleKey(int x, int y, int key);
  virtual void HandleHover(int x, int y, const IMouseState& state);
  virtual void HandleLeave();
  virtual bool Render(IGraphicsBase& graphics) = 0;
  // A value coming from the plug-in; never sent back to it. The first one becomes the default.
  virtual void MirrorValue(double value);
  virtual void SetHidden(bool hidden);
  // A dimmed control is drawn at weight 0.25 and ignores the pointer.
  virtual void SetDimmed(bool dimmed);
  virtual bool HitTest(int x, int y) const;
  // Clamps the value and marks the control for redraw; with push, sends it to the plug-in.
  virtual void MarkDirty(bool push);
  // Called by the draw pass for every control: a pending redraw request keeps it dirty once more.
  virtual void MarkClean();
  virtual bool NeedsRedraw() const;
  virtual void SpareHook();

  // Opens the value-entry box for the bound parameter (nothing when unbound).
  void RequestValueEntry();
  // A normalised value the user typed or picked; an unchanged value is not sent.
  void ApplyEnteredValue(double value);

  IParameterAccess* Params() const { return mParams; }
  // The editor holding the control; set when it is added there.
  IGraphicsBase* Graphics() const { return mGraphics; }
  void SetGraphics(IGraphicsBase* graphics) { mGraphics = graphics; }
  const IBounds& GetRect() const { return mRect; }
  const IBounds& GetTargetRect() const { return mTargetRect; }
  int ParamIdx() const { return mParamIdx; }
  double Value() const { return mValue.load(); }
  // Sets the value without marking anything; a following MarkDirty clamps and publishes it.
  void SetValue(double value) { mValue.store(value); }
  // Below 0 when the plug-in has not shown a value yet.
  double DefaultValue() const { return mDefaultValue.load(); }
  double ClampLow() const { return mClampLow; }
  double ClampHigh() const { return mClampHigh; }
  void SetClamp(double low, double high);
  bool IsHidden() const { return mHidden; }
  bool IsDimmed() const { return mDimmed; }
  bool RedrawRequested() const { return (mFlags.load() & kRedrawRequested) != 0; }
  const IBlendMode& Blend() const { return mBlend; }

protected:
  void SetTargetRect(const IBounds& target) { mTargetRect = target; }
  void RequestRedraw() { mFlags.fetch_or(kRedrawRequested); }

  // Frame (1-based) of an N-frame strip that shows value v: 0 shows frame 1, 1 shows frame N.
  static int FrameForValue(double v, int frames);

private:
  static constexpr uint32_t kDirty = 1;
  static constexpr uint32_t kRedrawRequested = 2;

  IParameterAccess* mParams;
  IGraphicsBase* mGraphics = nullptr;
  IBounds mRect;
  IBounds mTargetRect;
  int mParamIdx;
  std::atomic<double> mValue{0.0};
  std::atomic<double> mDefaultValue{-1.0};
  double mClampLow = 0.0;
  double mClampHigh = 1.0;
  std::atomic<uint32_t> mFlags{kDirty};
  bool mHidden = false;
  bool mDimmed = false;
  IBlendMode mBlend;
};
