/*
 * Keeps one top-level window on an X connection of its own: Open creates, names, pins and maps it,
 * and CloseRequested then drains the event queue to learn whether it should go. A close request
 * only sets a flag, which stays set until a later Open has connected; the window and connection
 * last until Close. The calls that send requests for the window do so under an X11ErrorTrap, so a
 * failed one is recorded instead of ending the process.
 */
#include "x11/X11TopWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "x11/X11ErrorTrap.h"

X11TopWindow::~X11TopWindow() { Close(); }

bool X11TopWindow::Open(const char* title, const char* instance, const char* className, int width,
                        int height)
{
  if (mDisplay || width <= 0 || height <= 0)
    return false;
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    return false;
  // Lives outside the block because the trap must end before Close: its destructor still uses the
  // connection that Close shuts.
  bool ok;
  {
    X11ErrorTrap trap(mDisplay);
    const int screen = DefaultScreen(mDisplay);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(mDisplay, screen);
    // Brings the DestroyNotify that CloseRequested looks for; client messages from the window
    // manager need no mask.
    attributes.event_mask = StructureNotifyMask;
    mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &attributes);
    if (mWindow)
    {
      // Xlib's hint calls take non-const texts; they only read them.
      XClassHint hint;
      hint.res_name = const_cast<char*>(instance);
      hint.res_class = const_cast<char*>(className);
      XSetClassHint(mDisplay, mWindow, &hint);
      FixSize(width, height);
      SetTitle(title);
      mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
      XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);
      XMapWindow(mDisplay, mWindow);
    }
    // XCreateWindow hands out an id before the server has judged the request, so only the sync in
    // Failed shows whether the window is real.
    ok = mWindow && !trap.Failed();
  }
  if (!ok)
    Close();
  mCloseRequested = false;
  return ok;
}

void X11TopWindow::Close()
{
  if (!mDisplay)
    return;
  {
    X11ErrorTrap trap(mDisplay);
    if (mWindow)
      XDestroyWindow(mDisplay, mWindow);
  }
  mWindow = 0;
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void X11TopWindow::SetTitle(const char* title)
{
  if (!mDisplay || !mWindow || !title)
    return;
  X11ErrorTrap trap(mDisplay);
  // WM_NAME for every window manager, _NET_WM_NAME in UTF-8 for the current ones.
  XStoreName(mDisplay, mWindow, title);
  const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
  XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  XFlush(mDisplay);
}

void X11TopWindow::Resize(int width, int height)
{
  if (!mDisplay || !mWindow || width <= 0 || height <= 0)
    return;
  X11ErrorTrap trap(mDisplay);
  // The limits change first, so the new size already fits them when the resize arrives.
  FixSize(width, height);
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(mDisplay);
}

void X11TopWindow::FixSize(int width, int height)
{
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  hints->flags = PMinSize | PMaxSize;
  // Equal limits leave the window manager no room: 800 x 600 becomes both the smallest and the
  // largest size.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(mDisplay, mWindow, hints);
  XFree(hints);
}

bool X11TopWindow::CloseRequested()
{
  if (!mDisplay)
    return mCloseRequested;
  X11ErrorTrap trap(mDisplay);
  while (XPending(mDisplay))
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    if (event.type == ClientMessage && event.xclient.window == mWindow &&
        static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow)
      mCloseRequested = true;
    else if (event.type == DestroyNotify && event.xdestroywindow.window == mWindow)
    {
      // With the id cleared, Close does not destroy the window again and SetTitle and Resize do
      // nothing; the connection stays open until Close.
      mWindow = 0;
      mCloseRequested = true;
    }
  }
  return mCloseRequested;
}
