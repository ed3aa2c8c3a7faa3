#pragma once
// Knobs: dragging up (or right) turns the value up at a rate set by the knob's size and gearing;
// the multi-frame knob shows the film-strip frame matching its value.

#include "controls/IControl.h"

enum class KnobDirection : int32_t
{
  Vertical = 0,
  Horizontal = 1
};

class IKnobControl : public IControl
{
public:
  // gearing: knob lengths of pointer travel for the whole range.
  IKnobControl(IParameterAccess* params, const IBounds& rect, int paramIndex,
               KnobDirection direction = KnobDirection::Vertical, double gearing = 4.0);

  // Shift or control gears down by ten, so the knob turns ten times faster.
  void HandleDrag(int x, int y, int dx, int dy, const IMouseState& state) override;

  KnobDirection Direction() const { return mDirection; }
  double Gearing() const { return mGearing; }

private:
  KnobDirection mDirection;
  double mGearing;
};

class IKnobMultiControl : public IKnobControl
{
public:
  // The rectangle is (x, y) plus the bitmap's width and frame height.
  IKnobMultiControl(IParameterAccess* params, int x, int y, int paramIndex, const IBitmapRef& bitmap,
                    KnobDirection direction = KnobDirection::Vertical, double gearing = 4.0);

  bool Render(IGraphicsBase& graphics) override;

  const IBitmapRef& Bitmap() const { return mBitmap; }

private:
  IBitmapRef mBitmap;
};
