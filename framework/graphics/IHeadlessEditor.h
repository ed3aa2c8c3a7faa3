#pragma once
// The editor where there is no native window to put it in (Linux): the whole model and drawing
// layer, drawn into the off-screen surface only. It opens no window, so the plug-in announces no
// editor to the host; tests and the snapshot tool drive it directly. Requests that would need a
// window (value entry, dialogs, links) do nothing, and value-entry requests are remembered so that
// callers can see them.

#include "graphics/IRasterEditor.h"

class IHeadlessEditor : public IRasterEditor
{
public:
  IHeadlessEditor(IParameterAccess* params, int width, int height, int frameRate);
  ~IHeadlessEditor() override;

  bool PresentRegion(const IBounds& region) override;
  // No text renderer without the window system; draws nothing and answers false.
  bool DrawTextInBounds(const ITextStyle& style, const char* text, const IBounds& bounds) override;
  void OpenValueEntry(IControl* control, IParameter* parameter) override;
  void* OpenEditorWindow(void* parent) override;
  void CloseEditorWindow() override;
  void* WindowHandle() const override;

  int PresentCount() const { return mPresentCount; }
  const IBounds& LastPresented() const { return mLastPresented; }
  int ValueEntryCount() const { return mValueEntryCount; }
  IControl* LastValueEntryControl() const { return mValueEntryControl; }
  IParameter* LastValueEntryParameter() const { return mValueEntryParameter; }

private:
  int mPresentCount = 0;
  IBounds mLastPresented;
  int mValueEntryCount = 0;
  IControl* mValueEntryControl = nullptr;
  IParameter* mValueEntryParameter = nullptr;
};
