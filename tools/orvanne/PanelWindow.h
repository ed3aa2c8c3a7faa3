#pragma once
// The program's window: the product's panel (the X11 editor the plug-in shows in a host) inside a
// top-level window of the panel's size. It lives on the main thread.
//
// The window owns the panel, not the product: a program change from MIDI runs on the audio thread,
// where the product would show the new values in an editor it owned, and the panel takes a lock
// to show them. The window shows the product's values itself on each round instead, except where
// an edit of the panel's own is still on its way. The product's EditorOpened and EditorClosing
// hooks are not called, for the same reason.

#include <memory>
#include <vector>

#include "x11/X11TopWindow.h"

class IEditorView;
class IEffectBase;
class IJackParams;

class PanelWindow
{
public:
  PanelWindow() = default;
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  // Builds the product's panel over `params` (the path its edits take), at the size the player
  // chose for it, and opens it. False when no window can be made (no display).
  bool Open(IEffectBase& product, IJackParams& params, const char* title);
  void Close();
  void SetTitle(const char* title) { mFrame.SetTitle(title); }
  // The product's values, the panel's events and redraw, the frame's events and a size the panel
  // asked for; answers false once the user has closed the window.
  bool Idle();

private:
  void ShowProductValues(bool all);

  std::unique_ptr<IEditorView> mEditor;
  IJackParams* mParams = nullptr;
  std::vector<double> mShown; // the normalised values last shown
  X11TopWindow mFrame;
};
