#pragma once
// A scoped X error handler for one connection. Xlib's default handler exits the process, which
// here is the host: every stretch of our X calls that can fail (a host window that is gone, a
// shared-memory attach the server refuses) runs inside a trap and ends with XSync before the trap
// goes, so no error of ours can arrive after it. Errors of other connections seen meanwhile (a
// host's own, on another thread) go to the handler that was installed before.
//
// The handler is process-wide in Xlib: the first live trap installs it, the last one puts the
// previous handler back, and traps of several editors on several threads run side by side.

#include <X11/Xlib.h>

class X11ErrorTrap
{
public:
  explicit X11ErrorTrap(Display* display);
  // Syncs the connection when requests are outstanding, then puts the previous handler back.
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Syncs and answers whether any request of this connection failed since the trap was set (or
  // since the last Clear).
  bool Failed();
  // The error code of the first failure (BadWindow, BadAccess, ...), 0 for none.
  int FirstError() const { return mFirstError; }
  void Clear() { mFirstError = 0; }

private:
  static int Handle(Display* display, XErrorEvent* error);

  Display* mDisplay;
  X11ErrorTrap* mNext = nullptr;
  int mFirstError = 0;
};
