/*
 * Completes the raster editor without a window: presented regions and value-entry requests are
 * only counted and remembered, and the window calls return null.
 */
#include "graphics/IHeadlessEditor.h"

IHeadlessEditor::IHeadlessEditor(IParameterAccess* params, int width, int height, int frameRate)
    : IRasterEditor(params, width, height, frameRate)
{
}

IHeadlessEditor::~IHeadlessEditor() = default;

bool IHeadlessEditor::PresentRegion(const IBounds& region)
{
  ++mPresentCount;
  mLastPresented = region;
  return true;
}

bool IHeadlessEditor::DrawTextInBounds(const ITextStyle&, const char*, const IBounds&)
{
  return false;
}

void IHeadlessEditor::OpenValueEntry(IControl* control, IParameter* parameter)
{
  // Counts a request even when its pointers are null; just the latest control and parameter are
  // kept.
  ++mValueEntryCount;
  mValueEntryControl = control;
  mValueEntryParameter = parameter;
}

void* IHeadlessEditor::OpenEditorWindow(void*)
{
  return nullptr;
}

void IHeadlessEditor::CloseEditorWindow() {}

void* IHeadlessEditor::WindowHandle() const
{
  return nullptr;
}

