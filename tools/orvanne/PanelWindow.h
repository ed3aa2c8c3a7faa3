#pragma once
// The program's window: the product's panel (the X11 editor the plug-in shows in a host) inside a
// top-level window of the panel's size. It lives on the main thread.
//
// The product's EditorOpened and EditorClosing hooks are not called: the product belongs to the
// audio thread while the window is open, and the panel reaches it only through IJackParams.

#include "x11/X11TopWindow.h"

class IEditorView;
class IJackParams;

class PanelWindow
{
public:
  PanelWindow() = default;
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  // `editor` (the product's, attached) must outlive the window; `params` is the path its edits
  // take. False when no window can be made (no display).
  bool Open(IEditorView& editor, IJackParams& params, const char* title);
  void Close();
  void SetTitle(const char* title) { mFrame.SetTitle(title); }
  // The panel's events and redraw, the frame's events and a size the panel asked for; answers
  // false once the user has closed the window.
  bool Idle();

private:
  IEditorView* mEditor = nullptr;
  IJackParams* mParams = nullptr;
  X11TopWindow mFrame;
};
