#pragma once
// The parameters as a window beside a JACK client sees them: the product's own parameters, whose
// values it reads as they are (each value is atomic), and edits that never call into the product
// from the window's thread. Each edit waits in a mailbox of its parameter until the thread that
// runs the product takes it (Deliver) and hands it to the product's own editor path; a newer edit
// of the same parameter replaces one not yet taken.

#include <atomic>
#include <memory>

#include "core/IEffectBase.h"

class IJackParams final : public IParameterAccess
{
public:
  explicit IJackParams(IEffectBase& product);
  IJackParams(const IJackParams&) = delete;
  IJackParams& operator=(const IJackParams&) = delete;

  int ParamCount() const override { return mProduct.ParamCount(); }
  IParameter* Param(int index) const override { return mProduct.Param(index); }
  // A standalone program has no host that records gestures.
  void BeginHostGesture(int) override {}
  void SetParameterFromGUI(int index, double normalised) override;
  void EndHostGesture(int) override {}
  // The panel asked for another size; the window takes it with TakeEditorSize.
  void UpdateEditorRect(int width, int height) override;
  // The player's size choice is the product's instance setting (kept in the state), which the
  // product stores atomically and the processing never reads.
  void EditorScaleChosen(int percent) override { mProduct.EditorScaleChosen(percent); }

  // Whether an edit of the parameter waits for the audio thread; the window's thread.
  bool EditWaiting(int index) const;
  // Hands every waiting edit to the product. Allocates, locks and waits for nothing, so the audio
  // thread may call it; only one thread at a time may. Answers whether there was any.
  bool Deliver();
  // The size the panel asked for since the last call, if it asked; the window's thread only.
  bool TakeEditorSize(int& width, int& height);

private:
  struct Mailbox
  {
    std::atomic<double> normalised{0.0};
    std::atomic<bool> waiting{false};
  };

  IEffectBase& mProduct;
  std::unique_ptr<Mailbox[]> mMailboxes;
  int mWidth = 0;
  int mHeight = 0;
  bool mSizeAsked = false;
};
