#pragma once
// The editor on X11 hosts (Linux): the drawing layer with an X11Window inside the window the host
// passes. Opening needs a display and an existing parent, otherwise it answers null and the
// editor stays usable for drawing. Open, idle and close come from the host's user-interface
// thread (IdleEditorWindow handles the window's events and paints what is dirty). Text is drawn
// with FreeType; the dialogs and links that Windows offers are not available here.

#include "graphics/IRasterEditor.h"
#include "x11/FreeTypeText.h"

class X11Window;

class IX11Editor : public IRasterEditor
{
public:
  IX11Editor(IParameterAccess* params, int width, int height, int frameRate);
  ~IX11Editor() override;

  bool PresentRegion(const IBounds& region) override;
  bool DrawTextInBounds(const ITextStyle& style, const char* text, const IBounds& bounds) override;
  void OpenValueEntry(IControl* control, IParameter* parameter) override;
  void OpenScaleMenu(int x, int y) override;
  // The window follows.
  void ResizeEditor(int width, int height) override;
  // `parent` carries the host's X11 Window id; the answer is our window's id, or null.
  void* OpenEditorWindow(void* parent) override;
  void CloseEditorWindow() override;
  void* WindowHandle() const override;
  bool SupportsWindow() const override { return true; }
  void IdleEditorWindow() override;
  // The window's own display connection.
  int WindowEventDescriptor() const override;

  // Null while closed.
  X11Window* NativeWindow() const { return mWindow; }

private:
  X11Window* mWindow = nullptr;
  FreeTypeText mText;
};
