/*
 * Turns pointer gestures, typed entries and values from the plug-in into one clamped value plus
 * redraw flags. User changes store the value and then call MarkDirty(true), which clamps, flags
 * and sends it; plug-in values end in MarkDirty(false), so they are not echoed back. The draw pass
 * later calls MarkClean.
 */
#include "controls/IControl.h"

#include "core/IParameterAccess.h"
#include "graphics/IGraphicsBase.h"

namespace
{
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;
constexpr float kDimmedWeight = 0.25f;
} // namespace

IControl::IControl(IParameterAccess* params, const IBounds& rect, int paramIndex, const IBlendMode& blend)
    : mParams(params), mRect(rect), mTargetRect(rect), mParamIdx(paramIndex), mBlend(blend)
{
}

IControl::~IControl() = default;

void IControl::HandlePress(int, int, const IMouseState& state)
{
  if (state.right)
    RequestValueEntry();
}

void IControl::HandleRelease(int, int, const IMouseState&) {}

void IControl::HandleDrag(int, int, int, int, const IMouseState&) {}

void IControl::HandleDoubleClick(int, int, const IMouseState&)
{
  // Still -1 until MirrorValue has stored a first value, so there is nothing to restore.
  const double def = mDefaultValue.load();
  if (def < 0.0)
    return;
  mValue.store(def);
  MarkDirty(true);
}

void IControl::HandleWheel(int, int, const IMouseState& state, int clicks)
{
  const double step = (state.control || state.shift) ? kFineWheelStep : kWheelStep;
  // May leave the range for a moment: 0.995 plus one click is 1.005, which MarkDirty cuts to 1.0
  // under the default clamp.
  mValue.store(mValue.load() + double(clicks) * step);
  MarkDirty(true);
}

void IControl::HandleKey(int, int, int) {}

void IControl::HandleHover(int, int, const IMouseState&) {}

void IControl::HandleLeave() {}

void IControl::MirrorValue(double value)
{
  // The first value goes on to a redraw even when it equals the initial 0.0; later repeats are
  // dropped.
  if (mDefaultValue.load() < 0.0)
    mDefaultValue.store(value);
  else if (value == mValue.load())
    return;
  mValue.store(value);
  // Request first, mark second: a clean between the two then still leaves the control dirty.
  RequestRedraw();
  MarkDirty(false);
}

void IControl::SetHidden(bool hidden)
{
  mHidden = hidden;
  RequestRedraw();
  MarkDirty(false);
}

void IControl::SetDimmed(bool dimmed)
{
  mDimmed = dimmed;
  mBlend.weight = dimmed ? kDimmedWeight : 1.0f;
  MarkDirty(false);
}

bool IControl::HitTest(int x, int y) const
{
  return mTargetRect.Contains(x, y);
}

void IControl::MarkDirty(bool push)
{
  // Only an out-of-range value is replaced, so a value stored meanwhile by the other thread is
  // never overwritten with a stale one.
  double v = mValue.load();
  for (;;)
  {
    double clamped = v;
    if (v < mClampLow)
      clamped = mClampLow;
    else if (v > mClampHigh)
      clamped = mClampHigh;
    // A failed exchange reloads v, so the loop clamps the newer value instead.
    if (clamped == v || mValue.compare_exchange_weak(v, clamped))
    {
      v = clamped;
      break;
    }
  }
  mFlags.fetch_or(kDirty);
  MarkChanged();
  if (push && mParams && mParamIdx >= 0)
    mParams->SetParameterFromGUI(mParamIdx, v);
}

void IControl::MarkClean()
{
  uint32_t flags = mFlags.load();
  // A requested redraw lasts two passes: flags 3 become 1, then 0. A failed exchange reloads
  // flags, so a request arriving meanwhile is kept.
  while (!mFlags.compare_exchange_weak(flags, (flags & kRedrawRequested) ? kDirty : 0u))
  {
  }
}

bool IControl::NeedsRedraw() const
{
  return (mFlags.load() & kDirty) != 0;
}

void IControl::SpareHook() {}

void IControl::RequestValueEntry()
{
  if (mParamIdx < 0 || !mParams || !mGraphics)
    return;
  mGraphics->OpenValueEntry(this, mParams->Param(mParamIdx));
  RequestRedraw();
}

void IControl::ApplyEnteredValue(double value)
{
  if (value == mValue.load())
    return;
  mValue.store(value);
  RequestRedraw();
  MarkDirty(true);
}

void IControl::SetClamp(double low, double high)
{
  // The current value is not touched; the new limits apply at the next MarkDirty.
  mClampLow = low;
  mClampHigh = high;
}

int IControl::FrameForValue(double v, int frames)
{
  if (frames <= 1)
    return 1;
  // Rounds to the nearest frame: with 5 frames, 0.6 gives int(2.9) + 1 = 3 and 0.65 gives int(3.1)
  // + 1 = 4. Values outside 0 to 1 end on the first or last frame.
  int n = int(double(frames - 1) * v + 0.5) + 1;
  if (n < 1)
    n = 1;
  else if (n > frames)
    n = frames;
  return n;
}
