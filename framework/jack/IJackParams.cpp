/*
 * Carries parameter edits from the window's thread to the one running the product, as a value and
 * a flag per parameter. SetParameterFromGUI writes the value, then raises the flag; Deliver lowers
 * the flag, then reads the value. The size request uses plain members, so both its ends need the
 * same thread.
 */
#include "jack/IJackParams.h"

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the audio thread takes edits without a lock");

IJackParams::IJackParams(IEffectBase& product)
  : mProduct(product), mMailboxes(new Mailbox[static_cast<size_t>(product.ParamCount())])
{
}

void IJackParams::SetParameterFromGUI(int index, double normalised)
{
  if (index < 0 || index >= ParamCount())
    return;
  Mailbox& box = mMailboxes[static_cast<size_t>(index)];
  // The release store of the flag comes second, so a thread that acquires the flag sees this value
  // or a newer one.
  box.normalised.store(normalised, std::memory_order_relaxed);
  box.waiting.store(true, std::memory_order_release);
}

bool IJackParams::EditWaiting(int index) const
{
  return index >= 0 && index < ParamCount() &&
         mMailboxes[static_cast<size_t>(index)].waiting.load(std::memory_order_acquire);
}

bool IJackParams::Deliver()
{
  bool any = false;
  for (int i = 0, n = ParamCount(); i < n; ++i)
  {
    Mailbox& box = mMailboxes[static_cast<size_t>(i)];
    // A plain load first: most periods bring no edit, and the exchange would take every
    // mailbox's cache line from the panel's thread each period.
    if (!box.waiting.load(std::memory_order_relaxed) || !box.waiting.exchange(false, std::memory_order_acquire))
      continue;
    // An edit landing after the exchange raises the flag again, so the next call delivers it.
    mProduct.SetParameterFromGUI(i, box.normalised.load(std::memory_order_relaxed));
    any = true;
  }
  return any;
}

void IJackParams::UpdateEditorRect(int width, int height)
{
  mWidth = width;
  mHeight = height;
  mSizeAsked = true;
}

bool IJackParams::TakeEditorSize(int& width, int& height)
{
  if (!mSizeAsked)
    return false;
  mSizeAsked = false;
  width = mWidth;
  height = mHeight;
  return true;
}
