#pragma once
// One X window that shows pixels of ours: a child window whose background is a server-side pixmap
// holding the last picture presented. The server repaints every exposed part from it by itself,
// so the window looks right after the host hides and shows it again even when the host never
// idles the editor. Presenting copies a rectangle of 0xAARRGGBB pixels into the pixmap, through
// shared memory where the server offers it (XShm) and XPutImage otherwise, and clears that part
// of the window to the new background.
//
// All calls on the thread that owns the connection, inside an X11ErrorTrap.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "graphics/IBounds.h"

class X11Canvas
{
public:
  X11Canvas() = default;
  ~X11Canvas() = default;
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  // A mapped child of `parent` at (x, y), width x height, with the visual, depth and colormap of
  // `like` (the parent's attributes). False when any part cannot be made; the failed parts are
  // released again by Destroy, which the caller runs either way.
  bool Create(Display* display, Window parent, const XWindowAttributes& like, int x, int y,
              int width, int height, long eventMask);
  // Releases the image, the shared memory, the pixmap and the graphics context, and destroys the
  // window unless the server already has (its parent went first).
  void Destroy(bool windowExists);
  // The window at a new size, with a new black picture behind it; false when a part could not
  // be made (the window then shows nothing new until the next Resize).
  bool Resize(int width, int height);

  // Shows the part `r` of `pixels` (row span `span`, the canvas's own coordinates); clipped to
  // the canvas.
  void Present(const uint32_t* pixels, int span, const IBounds& r);

  Window Handle() const { return mWindow; }
  bool UsesSharedMemory() const { return mShmAttached; }

private:
  bool CreateImage();
  bool CreatePicture(Drawable like);
  void ReleasePicture();
  uint32_t VisualPixel(uint32_t argb) const;

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Pixmap mPixmap = 0;
  GC mGc = nullptr;
  XImage* mImage = nullptr;
  XShmSegmentInfo mShm = {};
  bool mShmAttached = false;
  bool mDirectPixels = false; // 32-bit little-endian 8:8:8 pixels: a plain copy
  int mWidth = 0;
  int mHeight = 0;
  uint32_t mMasks[3] = {};
  int mShifts[3] = {};
  int mBits[3] = {};
  uint32_t mOpaque = 0; // the bits a 32-bit visual keeps for alpha, set in every pixel
  Visual* mVisual = nullptr;
  int mDepth = 0;
};
