/*
 * Keeps a product's editor inside a top-level frame and feeds it values by polling. Open builds
 * and fills the editor before any window exists, each Idle sends it the values that changed, and
 * mShown remembers what was last sent. A non-null mEditor is what marks the window as open.
 */
#include "PanelWindow.h"

#include "core/IEditorView.h"
#include "core/IEffectBase.h"
#include "core/ProductFactory.h"
#include "jack/IJackParams.h"

PanelWindow::~PanelWindow() { Close(); }

bool PanelWindow::Open(IEffectBase& product, IJackParams& params, const char* title)
{
  if (mEditor)
    return false;
  std::unique_ptr<IEditorView> editor(CreateProductEditor(&params));
  if (!editor || !editor->SupportsWindow())
    return false;
  mEditor = std::move(editor);
  mParams = &params;
  // -1 lies outside the normalised range, so the first pass finds every value different and shows
  // it.
  mShown.assign(static_cast<size_t>(params.ParamCount()), -1.0);
  ShowProductValues(true);
  if (product.EditorScaleChoice() > 0)
    mEditor->RestorePlayerScale(product.EditorScaleChoice());
  mEditor->PrepareSurfaces();
  if (!mFrame.Open(title, "orvanne", "Orvanne", mEditor->Width(), mEditor->Height()) ||
      !mEditor->OpenEditorWindow(reinterpret_cast<void*>(mFrame.Handle())))
  {
    mFrame.Close();
    mEditor.reset();
    return false;
  }
  return true;
}

void PanelWindow::Close()
{
  if (!mEditor)
    return;
  // The editor's window sits inside the frame, so it goes first.
  mEditor->CloseEditorWindow();
  mEditor.reset();
  mFrame.Close();
}

void PanelWindow::ShowProductValues(bool all)
{
  for (int i = 0, n = mParams->ParamCount(); i < n; ++i)
  {
    const double value = mParams->NormalisedValue(i);
    double& shown = mShown[static_cast<size_t>(i)];
    // While an edit waits, the product still holds the old value; showing that would make the
    // control jump back.
    if (value == shown || (!all && mParams->EditWaiting(i)))
      continue;
    mEditor->ShowParamValue(i, value, true);
    shown = value;
  }
}

bool PanelWindow::Idle()
{
  if (!mEditor)
    return false;
  ShowProductValues(false);
  mEditor->IdleEditorWindow();
  int width = 0, height = 0;
  if (mParams->TakeEditorSize(width, height))
    mFrame.Resize(width, height);
  return !mFrame.CloseRequested();
}
