#pragma once
// The top-level window of a program that shows a panel on its own (the standalone amp): a frame
// of the panel's fixed size that the window manager titles and decorates, and that an editor's
// window (X11Window) opens inside as its child. Closing it through the window manager is asked
// of the program, not done: the program decides when to go.
//
// It has a Display connection of its own, used only on the thread that opened it.

#include <X11/Xlib.h>

class X11TopWindow
{
public:
  X11TopWindow() = default;
  ~X11TopWindow();
  X11TopWindow(const X11TopWindow&) = delete;
  X11TopWindow& operator=(const X11TopWindow&) = delete;

  // Connects to the display named by the environment and maps a window of `width` x `height`
  // titled `title`. `instance` and `className` are its WM_CLASS (a desktop entry's
  // StartupWMClass matches the class). False, with nothing left open, when there is no display.
  bool Open(const char* title, const char* instance, const char* className, int width, int height);
  void Close();
  bool IsOpen() const { return mDisplay != nullptr; }
  unsigned long Handle() const { return mWindow; }

  void SetTitle(const char* title);
  // Another fixed size, for a panel that changed its own.
  void Resize(int width, int height);
  // Handles the pending events; answers whether the user asked to close the window (or it is
  // gone) since it opened.
  bool CloseRequested();

private:
  void FixSize(int width, int height);

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Atom mDeleteWindow = 0;
  bool mCloseRequested = false;
};
