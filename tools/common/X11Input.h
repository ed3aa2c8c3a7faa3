#pragma once
// Driving and reading a real X11 window as a user would (native builds): pointer, buttons and
// keys through the XTEST extension, which the server treats as real input, and the pixels a
// window shows. Shared by vsthost's editor mode and the X11 editor tests. Every call flushes its
// requests, so the server has the input once it returns.

#include <X11/Xlib.h>

#include <cstdint>

// Whether the server offers XTEST.
bool X11HasTest(Display* display);
// Moves the pointer to (x, y) of `window`.
void X11MovePointer(Display* display, Window window, int x, int y);
// Button 1 left, 3 right, 4 and 5 the wheel's notches.
void X11Button(Display* display, unsigned int button, bool down);
// Moves to (x, y) of `window` and clicks button 1 twice in one batch of requests: the server
// stamps the four events within a few milliseconds however loaded the machine is, so a
// double-click time is never outrun.
void X11DoubleClick(Display* display, Window window, int x, int y);
// Presses and releases the key of `key`, with Shift held when the keysym needs it. False when
// the keyboard has no key for it.
bool X11Key(Display* display, KeySym key);
// Types the printable ASCII characters of `text` one key at a time; false at the first one the
// keyboard cannot produce.
bool X11Type(Display* display, const char* text);

// The `width` x `height` pixels at the window's top left as 0x00RRGGBB, rows top-down, children
// included. False when the window cannot be read (not viewable, or gone); `rgb` is then untouched.
bool X11ReadPixels(Display* display, Window window, int width, int height, uint32_t* rgb);
// Direct children of `window`; -1 when it cannot be queried.
int X11ChildCount(Display* display, Window window);
