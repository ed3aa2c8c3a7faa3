/*
 * Connects the raster editor to an X11Window that is created on open and deleted on close. While
 * it exists, painting, idling, resizing and the entry box and menu are forwarded to it; while it
 * does not, those calls skip the window, and the handle and descriptor queries answer null and -1.
 * Text goes straight to the raster surface, so drawing needs no window.
 */
#include "x11/IX11Editor.h"

#include <cstdint>

#include "raster/RasterBitmap.h"
#include "x11/X11Window.h"

IX11Editor::IX11Editor(IParameterAccess* params, int width, int height, int frameRate)
  : IRasterEditor(params, width, height, frameRate)
{
}

// The window was given this editor and mText, so it goes before either is destroyed.
IX11Editor::~IX11Editor() { CloseEditorWindow(); }

void* IX11Editor::OpenEditorWindow(void* parent)
{
  // Reopening without a close gives one window, as on Windows; the panel is the same size.
  CloseEditorWindow();
  const unsigned long parentId = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
  mWindow = new X11Window(*this, mText);
  if (!mWindow->Open(parentId))
  {
    delete mWindow;
    mWindow = nullptr;
    return nullptr;
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow->Handle()));
}

void IX11Editor::CloseEditorWindow()
{
  if (!mWindow)
    return;
  mWindow->Close();
  delete mWindow;
  mWindow = nullptr;
}

void* IX11Editor::WindowHandle() const
{
  return mWindow ? reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow->Handle())) : nullptr;
}

void IX11Editor::IdleEditorWindow()
{
  if (mWindow)
    mWindow->Idle();
}

int IX11Editor::WindowEventDescriptor() const { return mWindow ? mWindow->ConnectionDescriptor() : -1; }

bool IX11Editor::PresentRegion(const IBounds& region)
{
  if (mWindow)
    mWindow->Present(region);
  return true;
}

bool IX11Editor::DrawTextInBounds(const ITextStyle& style, const char* text, const IBounds& bounds)
{
  // Null text counts as drawn; a missing surface is a failure.
  if (!text)
    return true;
  RasterSurface* surface = Surface();
  if (!surface)
    return false;
  return mText.Draw(*surface, IBounds(0, 0, surface->Width(), surface->Height()), style, text,
                    bounds);
}

void IX11Editor::OpenValueEntry(IControl* control, IParameter* parameter)
{
  if (mWindow)
    mWindow->OpenValueEntry(control, parameter);
}

void IX11Editor::OpenScaleMenu(int x, int y)
{
  if (mWindow)
    mWindow->OpenScaleMenu(x, y);
}

void IX11Editor::ResizeEditor(int width, int height)
{
  // The base class goes first: the window's Resize takes no size, so the editor must already have
  // the new one.
  IRasterEditor::ResizeEditor(width, height);
  if (mWindow)
    mWindow->Resize();
}

