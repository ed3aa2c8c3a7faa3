/*
 * Keeps a client-side image, a server-side pixmap and a window in step. Create makes the window,
 * then the picture behind it, and maps it last; Resize replaces the picture but keeps the window.
 * Present converts pixels into the image, sends that rectangle to the pixmap and clears the same
 * part of the window so that it shows. The masks, shifts and bit counts that CreateImage takes
 * from the visual steer the conversion.
 */
#include "x11/X11Canvas.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "x11/X11ErrorTrap.h"

namespace
{
int LowestBit(uint32_t mask)
{
  // An empty mask gives 0; 0xFF00 gives 8.
  int shift = 0;
  while (mask && !(mask & 1u))
    mask >>= 1, ++shift;
  return shift;
}

int BitCount(uint32_t mask)
{
  int n = 0;
  // Each pass clears the lowest set bit, so the loop runs once per set bit.
  for (; mask; mask &= mask - 1)
    ++n;
  return n;
}
} // namespace

bool X11Canvas::Create(Display* display, Window parent, const XWindowAttributes& like, int x, int y,
                       int width, int height, long eventMask)
{
  mDisplay = display;
  mWidth = width;
  mHeight = height;
  mVisual = like.visual;
  mDepth = like.depth;
  X11ErrorTrap trap(display);
  // The picture becomes the background before the window is mapped (CreatePicture).
  XSetWindowAttributes set = {};
  set.background_pixmap = None;
  set.border_pixel = 0;
  set.colormap = like.colormap;
  set.event_mask = eventMask;
  unsigned long fields = CWBackPixmap | CWBorderPixel | CWEventMask | (like.colormap ? CWColormap : 0);
  mWindow = XCreateWindow(display, parent, x, y, width, height, 0, like.depth, InputOutput,
                          like.visual, fields, &set);
  // X errors arrive later than the call that caused them, so the id from XCreateWindow does not
  // prove that the window exists; the trap has to be asked.
  if (trap.Failed())
    return false;
  if (!CreatePicture(parent))
    return false;
  XMapWindow(display, mWindow);
  return !trap.Failed();
}

bool X11Canvas::CreatePicture(Drawable like)
{
  mPixmap = XCreatePixmap(mDisplay, like, mWidth, mHeight, mDepth);
  XSetWindowBackgroundPixmap(mDisplay, mWindow, mPixmap);
  mGc = XCreateGC(mDisplay, mPixmap, 0, nullptr);
  if (!CreateImage())
    return false;
  // The picture starts black, as the surface does before its first draw.
  XSetForeground(mDisplay, mGc, VisualPixel(0));
  XFillRectangle(mDisplay, mPixmap, mGc, 0, 0, mWidth, mHeight);
  return true;
}

bool X11Canvas::Resize(int width, int height)
{
  if (!mDisplay || !mWindow)
    return false;
  X11ErrorTrap trap(mDisplay);
  ReleasePicture();
  mWidth = width;
  mHeight = height;
  XResizeWindow(mDisplay, mWindow, width, height);
  const bool made = CreatePicture(mWindow);
  XClearWindow(mDisplay, mWindow);
  return made && !trap.Failed();
}

bool X11Canvas::CreateImage()
{
  const Visual* v = mVisual;
  mMasks[0] = static_cast<uint32_t>(v->red_mask);
  mMasks[1] = static_cast<uint32_t>(v->green_mask);
  mMasks[2] = static_cast<uint32_t>(v->blue_mask);
  for (int i = 0; i < 3; ++i)
  {
    // On a 5-6-5 visual the red mask 0xF800 gives shift 11 and 5 bits.
    mShifts[i] = LowestBit(mMasks[i]);
    mBits[i] = BitCount(mMasks[i]);
  }
  const uint32_t colourBits = mMasks[0] | mMasks[1] | mMasks[2];
  // At depth 32 with 8:8:8 colours this is 0xFF000000; left at zero, those bits could make the
  // window transparent under a compositor. Other depths need none.
  mOpaque = mDepth == 32 ? ~colourBits : 0;

  if (XShmQueryExtension(mDisplay))
  {
    mImage = XShmCreateImage(mDisplay, mVisual, mDepth, ZPixmap, nullptr, &mShm, mWidth, mHeight);
    if (mImage)
    {
      mShm.shmid = shmget(IPC_PRIVATE, size_t(mImage->bytes_per_line) * mHeight, IPC_CREAT | 0600);
      if (mShm.shmid >= 0)
      {
        void* at = shmat(mShm.shmid, nullptr, 0);
        mShm.shmaddr = mImage->data = at == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(at);
        if (mShm.shmaddr)
        {
          mShm.readOnly = False;
          // A remote or restricted server refuses the attach with an error, not a result.
          X11ErrorTrap trap(mDisplay);
          XShmAttach(mDisplay, &mShm);
          mShmAttached = !trap.Failed();
        }
        // Marked for removal now: the segment goes when both sides have detached, even if we
        // never get to detach ourselves.
        shmctl(mShm.shmid, IPC_RMID, nullptr);
      }
      // A failure at any step above ends here: the segment is detached and the image dropped, so
      // that the plain XImage below takes over.
      if (!mShmAttached)
      {
        if (mShm.shmaddr)
          shmdt(mShm.shmaddr);
        mShm = {};
        mImage->data = nullptr;
        XDestroyImage(mImage);
        mImage = nullptr;
      }
    }
  }
  if (!mImage)
  {
    // The final 0 lets Xlib work out bytes_per_line from the width and the 32-bit padding; the
    // allocation below relies on it.
    mImage = XCreateImage(mDisplay, mVisual, mDepth, ZPixmap, 0, nullptr, mWidth, mHeight, 32, 0);
    if (!mImage)
      return false;
    mImage->data = static_cast<char*>(calloc(size_t(mImage->bytes_per_line), size_t(mHeight)));
    if (!mImage->data)
      return false;
  }
  mDirectPixels = mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst &&
                  mMasks[0] == 0xFF0000u && mMasks[1] == 0xFF00u && mMasks[2] == 0xFFu;
  return true;
}

void X11Canvas::Destroy(bool windowExists)
{
  if (!mDisplay)
    return;
  X11ErrorTrap trap(mDisplay);
  if (mWindow && windowExists)
    XDestroyWindow(mDisplay, mWindow);
  mWindow = 0;
  ReleasePicture();
}

void X11Canvas::ReleasePicture()
{
  if (mImage)
  {
    if (mShmAttached)
    {
      // The server must have processed the detach before our side lets go of the segment, hence
      // the XSync between the two.
      XShmDetach(mDisplay, &mShm);
      XSync(mDisplay, False);
      shmdt(mShm.shmaddr);
      mImage->data = nullptr;
    }
    XDestroyImage(mImage); // frees our calloc'ed pixels too
    mImage = nullptr;
  }
  mShm = {};
  mShmAttached = false;
  if (mGc)
    XFreeGC(mDisplay, mGc);
  mGc = nullptr;
  if (mPixmap)
    XFreePixmap(mDisplay, mPixmap);
  mPixmap = 0;
}

uint32_t X11Canvas::VisualPixel(uint32_t argb) const
{
  const uint32_t c[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
  uint32_t p = mOpaque;
  for (int i = 0; i < 3; ++i)
  {
    // Scales 8 bits to the channel's width by dropping low bits or adding zeros. On 5-6-5,
    // 0xFFFF8000 gives red 255 >> 3 = 31, green 128 >> 2 = 32 and blue 0, which combine to 0xF800
    // | 0x400 = 0xFC00.
    const uint32_t v = mBits[i] >= 8 ? c[i] << (mBits[i] - 8) : c[i] >> (8 - mBits[i]);
    p |= (v << mShifts[i]) & mMasks[i];
  }
  return p;
}

void X11Canvas::Present(const uint32_t* pixels, int span, const IBounds& region)
{
  const IBounds r = region.Intersection(IBounds(0, 0, mWidth, mHeight));
  // Empty rectangles must stop here: XClearArea takes a zero width or height to mean "up to the
  // window's edge".
  if (!mImage || !pixels || r.Empty() || r.Width() <= 0 || r.Height() <= 0)
    return;
  for (int y = r.top; y < r.bottom; ++y)
  {
    // `span` counts pixels, while the image's bytes_per_line counts bytes.
    const uint32_t* src = pixels + size_t(y) * span + r.left;
    if (mDirectPixels)
    {
      uint32_t* dst = reinterpret_cast<uint32_t*>(mImage->data + size_t(y) * mImage->bytes_per_line) + r.left;
      const uint32_t opaque = mOpaque;
      for (int x = 0; x < r.Width(); ++x)
        dst[x] = (src[x] & 0xFFFFFFu) | opaque;
    }
    else
    {
      for (int x = 0; x < r.Width(); ++x)
        XPutPixel(mImage, r.left + x, y, VisualPixel(src[x]));
    }
  }
  if (mShmAttached)
  {
    XShmPutImage(mDisplay, mPixmap, mGc, mImage, r.left, r.top, r.left, r.top, r.Width(),
                 r.Height(), False);
    // The server reads the segment asynchronously; it must be done before we write it again.
    XSync(mDisplay, False);
  }
  else
  {
    XPutImage(mDisplay, mPixmap, mGc, mImage, r.left, r.top, r.left, r.top, r.Width(), r.Height());
  }
  // Clearing copies the pixmap into the window; False asks for no Expose events. It has to follow
  // the transfer, or the old picture would show.
  XClearArea(mDisplay, mWindow, r.left, r.top, r.Width(), r.Height(), False);
}
