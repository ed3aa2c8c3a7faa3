/*
 * Draws pictures whose rectangle is taken from the bitmap and whose frame is chosen from the
 * control's value at draw time. A press only changes the value and marks the control; the next
 * Render makes it visible. The overlay and the bypass picture also record in Render what they
 * showed, and later pointer or redraw checks rely on that.
 */
#include "controls/IBitmapControl.h"

#include "core/IParameterAccess.h"
#include "graphics/IGraphicsBase.h"

namespace
{
// Above 1.0 by a margin, so a value that reaches 1 through rounding survives until the next click.
constexpr double kSwitchWrap = 1.001;

IBounds StripRect(int x, int y, const IBitmapRef& bitmap)
{
  return IBounds(x, y, x + bitmap.width, y + bitmap.FrameHeight());
}
} // namespace

IBitmapControl::IBitmapControl(IParameterAccess* params, int x, int y, int paramIndex,
                               const IBitmapRef& bitmap, int blendKind)
    : IControl(params, StripRect(x, y, bitmap), paramIndex, IBlendMode(blendKind, 1.0f)),
      mBitmap(bitmap)
{
}

bool IBitmapControl::Render(IGraphicsBase& graphics)
{
  const int frame = FrameForValue(Value(), mBitmap.frames);
  return graphics.DrawFrame(mBitmap, GetRect(), frame, &Blend());
}

void ISwitchControl::HandlePress(int, int, const IMouseState& state)
{
  // The value is read after the value-entry request: an entry box that answers at once has
  // already applied its value, and that is the one pushed.
  if (state.right)
    RequestValueEntry();
  double v = Value();
  // With three frames the step is 0.5, so clicks give 0.5, 1, then 1.5, which wraps to 0. A
  // single-frame bitmap steps by 1 and so toggles between 0 and 1, avoiding a division by zero.
  if (!state.right)
    v += mBitmap.frames > 1 ? 1.0 / double(mBitmap.frames - 1) : 1.0;
  if (v > kSwitchWrap)
    v = 0.0;
  SetValue(v);
  MarkDirty(true);
}

IBitmapOverlayControl::IBitmapOverlayControl(IParameterAccess* params, int x, int y,
                                             const IBitmapRef& bitmap, const IBounds& hiddenTarget,
                                             int blendKind)
    : ISwitchControl(params, x, y, -1, bitmap, blendKind), mHiddenTarget(hiddenTarget)
{
}

bool IBitmapOverlayControl::Render(IGraphicsBase& graphics)
{
  if (Value() < 0.5)
  {
    // Drawing nothing still counts as success, but the target must move first or the overlay could
    // not be opened again.
    SetTargetRect(mHiddenTarget);
    return true;
  }
  SetTargetRect(GetRect());
  return IBitmapControl::Render(graphics);
}

IBypassPictureControl::IBypassPictureControl(IParameterAccess* params, int x, int y,
                                             const IBitmapRef& bitmap, int blendKind)
    : IBitmapControl(params, x, y, -1, bitmap, blendKind)
{
}

bool IBypassPictureControl::Render(IGraphicsBase& graphics)
{
  const bool bypassed = Params()->Bypassed();
  // The same reading is stored and drawn from, so a bypass change during the draw shows up as a
  // mismatch in NeedsRedraw and is painted next time.
  mShownBypassed.store(bypassed);
  return !bypassed || graphics.DrawFrame(mBitmap, GetRect(), 0, &Blend());
}

bool IBypassPictureControl::NeedsRedraw() const
{
  return IBitmapControl::NeedsRedraw() || Params()->Bypassed() != mShownBypassed.load();
}

bool IBypassPictureControl::HitTest(int, int) const
{
  return false;
}
