#include "PanelWindow.h"

#include "core/IEditorView.h"
#include "jack/IJackParams.h"

PanelWindow::~PanelWindow() { Close(); }

bool PanelWindow::Open(IEditorView& editor, IJackParams& params, const char* title)
{
  if (mEditor || !editor.SupportsWindow())
    return false;
  if (!mFrame.Open(title, "orvanne", "Orvanne", editor.Width(), editor.Height()))
    return false;
  if (!editor.OpenEditorWindow(reinterpret_cast<void*>(mFrame.Handle())))
  {
    mFrame.Close();
    return false;
  }
  mEditor = &editor;
  mParams = &params;
  return true;
}

void PanelWindow::Close()
{
  if (!mEditor)
    return;
  mEditor->CloseEditorWindow();
  mEditor = nullptr;
  mFrame.Close();
}

bool PanelWindow::Idle()
{
  if (!mEditor)
    return false;
  mEditor->IdleEditorWindow();
  int width = 0, height = 0;
  if (mParams->TakeEditorSize(width, height))
    mFrame.Resize(width, height);
  return !mFrame.CloseRequested();
}
