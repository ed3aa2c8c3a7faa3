/*
 * Turns pointer travel into a value change and picks the film-strip frame that shows a value. The
 * two halves meet only in the stored value: a drag updates it and marks the control dirty, and
 * rendering reads it back.
 */
#include "controls/IKnobControl.h"

#include "graphics/IGraphicsBase.h"

namespace
{
constexpr double kFineGearingScale = 0.1;
}

IKnobControl::IKnobControl(IParameterAccess* params, const IBounds& rect, int paramIndex,
                           KnobDirection direction, double gearing)
    : IControl(params, rect, paramIndex, IBlendMode(BlendAlpha, 1.0f)), mDirection(direction),
      mGearing(gearing)
{
}

void IKnobControl::HandleDrag(int, int, int dx, int dy, const IMouseState& state)
{
  // On a knob 40 pixels high with gearing 4, dragging up 16 pixels adds 16 / 40 / 4 = 0.1. With
  // shift or control held g is 0.4, and the same drag adds 1.0.
  double g = mGearing;
  if (state.control || state.shift)
    g *= kFineGearingScale;
  const IBounds& r = GetRect();
  // top - bottom is minus the height, so dragging up (negative dy) turns the value up.
  const double step = mDirection == KnobDirection::Vertical ? double(dy) / double(r.top - r.bottom) / g
                                                            : double(dx) / double(r.right - r.left) / g;
  SetValue(Value() + step);
  MarkDirty(true);
}

IKnobMultiControl::IKnobMultiControl(IParameterAccess* params, int x, int y, int paramIndex,
                                     const IBitmapRef& bitmap, KnobDirection direction,
                                     double gearing)
    : IKnobControl(params, IBounds(x, y, x + bitmap.width, y + bitmap.FrameHeight()), paramIndex,
                   direction, gearing),
      mBitmap(bitmap)
{
}

bool IKnobMultiControl::Render(IGraphicsBase& graphics)
{
  const int frame = FrameForValue(Value(), mBitmap.frames);
  return graphics.DrawFrame(mBitmap, GetRect(), frame, &Blend());
}
