#pragma once
// The editor's window on X11: a child of the window the host passes, at the panel's size, with
// the parent's visual, depth and colormap, showing the editor's off-screen surface. It knows the
// editor only as a graphics context (IGraphicsBase): it routes the pointer and keys to it, runs
// its redraw tick and presents what it draws.
//
// Threads: the window opens a Display connection of its own (never the host's) on the thread
// that calls Open, and every X call it makes is on that thread: Open, Idle, Present, value entry
// and Close. Parameter changes from other threads only mark controls dirty; the next Idle paints
// them. It relies on no XInitThreads and sets an X error handler only around its own calls
// (X11ErrorTrap).

#include <X11/Xlib.h>

#include <cstdint>

#include "graphics/IDoubleClick.h"
#include "graphics/IValueEntry.h"
#include "x11/X11Canvas.h"
#include "x11/X11EntryBox.h"

class FreeTypeText;
class IControl;
class IGraphicsBase;
class IParameter;

class X11Window
{
public:
  // `editor` must outlive the window and has its surface prepared; the value-entry box draws its
  // text with the editor's `text`.
  X11Window(IGraphicsBase& editor, FreeTypeText& text);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Connects to the display named by the environment and makes the window inside `parent`,
  // painted with the whole panel before this returns. False, with no connection or window left,
  // when there is no display or `parent` is not a window on it.
  bool Open(unsigned long parent);
  // Destroys what Open made (also after the host destroyed the parent) and closes the connection.
  void Close();
  bool IsOpen() const { return mDisplay != nullptr; }
  // Handles the window's pending events, then the redraw tick. Hosts call it at their own rate;
  // between calls the server keeps showing the last picture.
  void Idle();

  // Copies the region of the editor's surface to the window; the editor's PresentRegion.
  void Present(const IBounds& region);
  // Opens the box over `control`; nothing when one is open or either is null.
  void OpenValueEntry(IControl* control, IParameter* parameter);
  // The size menu: the box's list of the three sizes with its corner at panel point (x, y), kept
  // inside the panel; picking one rebuilds the panel at that size at once.
  void OpenScaleMenu(int x, int y);
  bool ScaleMenuOpen() const { return mMenuOpen && ValueEntryOpen(); }
  // Follows the editor's new size: an open box goes (it belonged to the old controls), the
  // window and its picture take the new size.
  void Resize();

  unsigned long Handle() const { return mCanvas.Handle(); }
  // The connection's file descriptor, readable when events arrive; -1 while closed.
  int ConnectionDescriptor() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }
  bool UsesSharedMemory() const { return mCanvas.UsesSharedMemory(); }
  const IValueEntry& ValueEntry() const { return mEntry; }
  bool ValueEntryOpen() const { return mBox && mBox->IsOpen(); }

private:
  void Dispatch(XEvent& event);
  void OnPress(const XButtonEvent& e);
  void OnRelease(const XButtonEvent& e);
  void OnMotion(const XMotionEvent& e);
  void OnKey(XKeyEvent& e);
  void Tick();
  void RunMenuRequest();
  // Where the box's answers go: the size menu's own request, or the value entry's.
  void SetBoxState(ValueEntryState state);
  void ForgetWindow();

  IGraphicsBase& mEditor;
  Display* mDisplay = nullptr;
  XWindowAttributes mParentAttributes = {};
  X11Canvas mCanvas;
  bool mWindowExists = false;
  FreeTypeText& mText;
  X11EntryBox* mBox = nullptr;
  IValueEntry mEntry;
  IDoubleClick mDoubleClick;
  bool mHovering = false;
  bool mMenuOpen = false;
  ValueEntryState mMenuState = EntryIdle;
};
