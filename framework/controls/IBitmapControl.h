#pragma once
// Picture controls: a film strip showing the frame that matches the value (the background is
// one), a switch stepping to the next frame on each click, an overlay panel that a click on
// its button shows and any click on the panel hides, and a picture shown while the host has the
// plug-in bypassed.

#include <atomic>

#include "controls/IControl.h"

class IBitmapControl : public IControl
{
public:
  // The rectangle is (x, y) plus the bitmap's width and frame height; blend weight 1.0.
  IBitmapControl(IParameterAccess* params, int x, int y, int paramIndex, const IBitmapRef& bitmap,
                 int blendKind = BlendAlpha);

  bool Render(IGraphicsBase& graphics) override;

  const IBitmapRef& Bitmap() const { return mBitmap; }

protected:
  IBitmapRef mBitmap;
};

class ISwitchControl : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;

  // Left click: one frame further, wrapping to 0 past the last. Right click: value entry. Either
  // way the value is pushed to the plug-in.
  void HandlePress(int x, int y, const IMouseState& state) override;
};

class IBitmapOverlayControl : public ISwitchControl
{
public:
  // Unbound; hiddenTarget is where the pointer opens the overlay while it is hidden.
  IBitmapOverlayControl(IParameterAccess* params, int x, int y, const IBitmapRef& bitmap,
                        const IBounds& hiddenTarget, int blendKind = BlendAlpha);

  // Hidden below 0.5. The pointer target follows what was last drawn: the hidden target while
  // hidden, the whole panel while shown (so that any click on it closes it).
  bool Render(IGraphicsBase& graphics) override;

  const IBounds& HiddenTarget() const { return mHiddenTarget; }

private:
  IBounds mHiddenTarget;
};

class IBypassPictureControl : public IBitmapControl
{
public:
  // Unbound, at (x, y); shows the bitmap's first frame while params->Bypassed(), nothing (what
  // lies under it) otherwise.
  IBypassPictureControl(IParameterAccess* params, int x, int y, const IBitmapRef& bitmap,
                        int blendKind = BlendAlpha);

  bool Render(IGraphicsBase& graphics) override;
  // The bypass is no value the plug-in mirrors: each tick asks whether it still matches what
  // was drawn.
  bool NeedsRedraw() const override;
  // It shows a state and takes no pointer.
  bool HitTest(int x, int y) const override;

private:
  std::atomic<bool> mShownBypassed{false};
};
