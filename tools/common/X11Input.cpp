/*
 * Sends pointer, button and key events through XTEST and reads back pixels and child windows. The
 * input functions queue fake events and end with XSync, so the server has processed them on
 * return; text goes through the single key function one character at a time. The two queries run
 * inside an error trap, because Xlib's default handler ends the process on an error such as a
 * window that has gone.
 */
#include "X11Input.h"

#include "x11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cctype>

namespace
{
// How far a channel mask must be shifted down: 0xFF0000 gives 16. The test for zero keeps an empty
// mask from looping forever; it gives 0.
int LowestBit(unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1ul))
    mask >>= 1, ++shift;
  return shift;
}
} // namespace

bool X11HasTest(Display* display)
{
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event, &error, &major, &minor);
}

void X11MovePointer(Display* display, Window window, int x, int y)
{
  Window child;
  int rx = 0, ry = 0;
  const int screen = DefaultScreen(display);
  // XTEST motion takes root window coordinates, so the window's own are translated first.
  XTranslateCoordinates(display, window, RootWindow(display, screen), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(display, screen, rx, ry, CurrentTime);
  XSync(display, False);
}

void X11Button(Display* display, unsigned int button, bool down)
{
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  XSync(display, False);
}

void X11DoubleClick(Display* display, Window window, int x, int y)
{
  X11MovePointer(display, window, x, y);
  // No XSync between the clicks: waiting for the server's reply there would let a slow client
  // stretch the gap.
  for (int i = 0; i < 2; ++i)
  {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  }
  XSync(display, False);
}

bool X11Key(Display* display, KeySym key)
{
  const KeyCode code = XKeysymToKeycode(display, key);
  if (!code)
    return false;
  // Shift when the keysym is the key's second level (capitals, most punctuation).
  const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != key &&
                     XkbKeycodeToKeysym(display, code, 0, 1) == key;
  const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
  // Shift goes down before the key and up after it, so no modifier is left held. On a layout with
  // a on the first level and A on the second, only A takes this path.
  if (shift)
    XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shift)
    XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
  XSync(display, False);
  return true;
}

bool X11Type(Display* display, const char* text)
{
  for (const char* p = text; *p; ++p)
  {
    // Through unsigned char, since isprint is undefined for negative values. A false return leaves
    // the characters before this one already typed.
    const unsigned char c = static_cast<unsigned char>(*p);
    // Latin-1 keysyms equal the character codes for printable ASCII.
    if (!isprint(c) || !X11Key(display, static_cast<KeySym>(c)))
      return false;
  }
  return true;
}

bool X11ReadPixels(Display* display, Window window, int width, int height, uint32_t* rgb)
{
  XImage* image;
  {
    // A window that is gone is an answer, not a reason to exit.
    X11ErrorTrap trap(display);
    image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  }
  if (!image)
    return false;
  const int rs = LowestBit(image->red_mask), gs = LowestBit(image->green_mask),
            bs = LowestBit(image->blue_mask);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      // Each channel is moved to its place in 0x00RRGGBB whatever the server's order: with a red
      // mask of 0xFF and a blue one of 0xFF0000, pixel 0x112233 becomes 0x332211.
      const unsigned long p = XGetPixel(image, x, y);
      rgb[size_t(y) * width + x] = uint32_t(((p & image->red_mask) >> rs) << 16 |
                                            ((p & image->green_mask) >> gs) << 8 |
                                            ((p & image->blue_mask) >> bs));
    }
  XDestroyImage(image);
  return true;
}

int X11ChildCount(Display* display, Window window)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Status ok;
  {
    X11ErrorTrap trap(display);
    ok = XQueryTree(display, window, &root, &parent, &children, &n);
  }
  // Xlib allocates the child list and the caller must free it; it is null for a window without
  // children.
  if (children)
    XFree(children);
  return ok ? static_cast<int>(n) : -1;
}
