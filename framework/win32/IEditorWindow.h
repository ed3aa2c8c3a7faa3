#pragma once
// The Windows side of the editor: a child window inside the host's window whose timer repaints
// what the graphics context reports dirty, whose messages become the context's pointer and key
// events, and which offers the native value-entry box, the system dialogs, link opening, GDI text
// and the module directories. Window handles appear here as void* so that this header needs no
// system header; they are HWND and HINSTANCE in the implementation.

#include <cstdint>

#include "graphics/IGraphicsRaster.h"
#include "graphics/IValueEntry.h"

class IEditorWindow : public IGraphicsRaster
{
public:
  static constexpr int kEditorTimerId = 2;
  static constexpr int kValueEntryId = 99;
  static constexpr const char* kWindowClassName = "OrvanneWndClass";
  static constexpr const char* kWindowTitle = "Orvanne";

  IEditorWindow(IParameterAccess* params, int width, int height, int frameRate);
  ~IEditorWindow() override;

  bool PresentRegion(const IBounds& region) override;
  // The first call's face, size, style and orientation stay selected for the object's lifetime.
  bool DrawTextInBounds(const ITextStyle& style, const char* text, const IBounds& bounds) override;
  void ResizeEditor(int width, int height) override;
  bool HasWindow() const override { return mWindow != nullptr; }
  void OpenValueEntry(IControl* control, IParameter* parameter) override;
  // The size menu: a list like the value entry's with the three sizes, its corner at (x, y).
  void OpenScaleMenu(int x, int y) override;
  bool ScaleMenuOpen() const { return mValueEntryBox && mMenuOpen; }
  void HostDirectory(GrowBuffer* result) override;
  void PluginDirectory(GrowBuffer* result) override;
  void AskForFile(GrowBuffer* result, int action, const char* directory) override;
  bool AskForColour(IRgba* colour, const char* prompt) override;
  // Opens only http and https links; anything else is refused without running the shell.
  bool OpenLink(const char* url, const char* title, const char* confirmText,
                const char* errorText) override;
  void* OpenEditorWindow(void* parent) override;
  void CloseEditorWindow() override;
  void* WindowHandle() const override { return mWindow; }
  bool SupportsWindow() const override { return true; }

  // The directory (with its trailing backslash) of a module's file; null is the executable.
  // Empty when the name cannot be read or does not fit.
  static void ModuleDirectory(void* module, GrowBuffer* result);

  // Editors currently created through the shared window class (user-interface thread only).
  static int WindowClassUsers();

  void* ValueEntryBox() const { return mValueEntryBox; }
  // What the value-entry box asks of the next timer tick.
  ValueEntryState EntryState() const { return mEntry.State(); }

private:
  struct Procs; // the window procedures, which need the fields below
  class EntryBox; // the box as the shared value-entry state machine sees it

  void CloseValueEntry();
  // Makes the box window (an EDIT or a COMBOBOX) at `at` with the panel's font at its size.
  void* CreateEntryBox(const char* kind, unsigned long style, const IBounds& at, const char* text);
  void RunMenuRequest();

  bool mTextFontSelected = false;
  IRgba mLastTextColour{255, 0, 0, 0};
  void* mWindow = nullptr;
  void* mValueEntryBox = nullptr;
  IValueEntry mEntry;
  bool mMenuOpen = false;
  intptr_t mEntryPreviousProc = 0;
  uint32_t* mCustomColours = nullptr;
  // Fonts we created and release ourselves: the box's, and the text font with the one it
  // replaced in the surface's device context.
  void* mEntryFont = nullptr;
  void* mTextFont = nullptr;
  void* mTextFontDC = nullptr;
  void* mReplacedFont = nullptr;
};
