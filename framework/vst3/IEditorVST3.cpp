/*
 * Puts the product's one editor window inside a window the host supplies and keeps it running
 * there. A view holds a reference on its owner, so the product it reaches through that owner stays
 * alive as long as the view does. attached opens the window under the plug-in lock and then
 * registers the view with the owner; removed closes it and clears that link. Off Windows the view
 * also borrows a run loop from the host's frame, joined only while both a frame and a window are
 * present, and its callbacks drive the editor's idle work.
 */
#include "vst3/IEditorVST3.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/IEditorView.h"
#include "vst3/IEffectVST3.h"

namespace
{
#ifdef _WIN32
constexpr const char* kPlatformType = kVst3PlatformTypeHWND;
#else
constexpr const char* kPlatformType = kVst3PlatformTypeX11EmbedWindowID;
#endif
} // namespace

IEditorVST3* IEditorVST3::Create(IEffectVST3* owner) { return new (std::nothrow) IEditorVST3(owner); }

// The matching release is the last act of the destructor.
IEditorVST3::IEditorVST3(IEffectVST3* owner) : mOwner(owner) { mOwner->addRef(); }

IEditorVST3::~IEditorVST3()
{
  // A host may drop its last reference without calling removed(). The window and the run loop
  // entries must go first, while mOwner is still valid, or the host would keep calling a deleted
  // view.
  if (mAttached)
    removed();
  mOwner->release();
}

Vst3Result VST3_CALL IEditorVST3::queryInterface(const Vst3Tuid iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  *object = nullptr;
  // Both base interfaces derive from Vst3Unknown, so the cast goes through Vst3View: asking for
  // the unknown or the view gives the same pointer, which hosts may compare as the object's
  // identity.
  Vst3View* view = this;
  if (Vst3Unknown::kIid.Matches(iid) || Vst3View::kIid.Matches(iid))
    *object = view;
  else if (Vst3ContentScaleSupport::kIid.Matches(iid))
    *object = static_cast<Vst3ContentScaleSupport*>(this);
#ifndef _WIN32
  else if (Vst3TimerHandler::kIid.Matches(iid))
    *object = static_cast<Vst3TimerHandler*>(this);
  else if (Vst3EventHandler::kIid.Matches(iid))
    *object = static_cast<Vst3EventHandler*>(this);
#endif
  else
    return kVst3NoInterface;
  addRef();
  return kVst3ResultOk;
}

uint32_t VST3_CALL IEditorVST3::addRef() { return ++mRefs; }

uint32_t VST3_CALL IEditorVST3::release()
{
  // The count is kept in a local because mRefs is gone once the object has deleted itself.
  const uint32_t left = --mRefs;
  if (left == 0)
    delete this;
  return left;
}

Vst3Result VST3_CALL IEditorVST3::isPlatformTypeSupported(Vst3IdString type)
{
  return type && std::strcmp(type, kPlatformType) == 0 ? kVst3ResultTrue : kVst3ResultFalse;
}

Vst3Result VST3_CALL IEditorVST3::attached(void* parent, Vst3IdString type)
{
  // Everything that can be refused is checked before the editor is touched. A view already
  // attached to the owner means the single window is in use.
  if (mAttached || !parent || isPlatformTypeSupported(type) != kVst3ResultTrue || mOwner->AttachedView())
    return kVst3ResultFalse;
  IEffectBase& product = *mOwner->Product();
  IEditorView* editor = product.Editor();
  if (!editor)
    return kVst3ResultFalse;
  {
    // Opening the window and telling the product happen under one hold of the lock; if the window
    // fails to open, the product hears nothing and the view stays detached.
    IScopedLock lock(product.Lock());
    if (!editor->OpenEditorWindow(parent))
      return kVst3ResultFalse;
    product.EditorOpened();
  }
  mAttached = true;
  // From here on UpdateEditorRect in the owner can reach this view.
  mOwner->ViewAttached(this);
#ifndef _WIN32
  RegisterWithRunLoop();
#endif
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEditorVST3::removed()
{
  if (!mAttached)
    return kVst3ResultFalse;
#ifndef _WIN32
  // Must come before the window closes: the run loop watches a descriptor that belongs to the
  // window.
  UnregisterFromRunLoop();
#endif
  IEffectBase& product = *mOwner->Product();
  if (IEditorView* editor = product.Editor())
  {
    IScopedLock lock(product.Lock());
    product.EditorClosing();
    editor->CloseEditorWindow();
  }
  mAttached = false;
  mOwner->ViewRemoved(this);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEditorVST3::onWheel(float) { return kVst3ResultFalse; }

Vst3Result VST3_CALL IEditorVST3::onKeyDown(Vst3Char, int16_t, int16_t) { return kVst3ResultFalse; }

Vst3Result VST3_CALL IEditorVST3::onKeyUp(Vst3Char, int16_t, int16_t) { return kVst3ResultFalse; }

// Keeps the corner the caller gave and moves only the far one: at left 10, top 20 a 400 by 300
// panel gives right 410, bottom 320. Without an editor the rectangle is empty.
void IEditorVST3::FillRect(Vst3ViewRect& rect) const
{
  const IEditorView* editor = mOwner->Product()->Editor();
  rect.right = rect.left + (editor ? editor->Width() : 0);
  rect.bottom = rect.top + (editor ? editor->Height() : 0);
}

Vst3Result VST3_CALL IEditorVST3::getSize(Vst3ViewRect* size)
{
  if (!size)
    return kVst3InvalidArgument;
  // FillRect measures from left and top, so they are set first.
  size->left = 0;
  size->top = 0;
  FillRect(*size);
  return kVst3ResultOk;
}

// The panel keeps its size whatever the host's window does.
Vst3Result VST3_CALL IEditorVST3::onSize(Vst3ViewRect* newSize)
{
  return newSize ? kVst3ResultOk : kVst3InvalidArgument;
}

Vst3Result VST3_CALL IEditorVST3::onFocus(Vst3Bool) { return kVst3ResultOk; }

Vst3Result VST3_CALL IEditorVST3::setFrame(Vst3ViewFrame* frame)
{
#ifndef _WIN32
  // Hosts may set the frame before or after attaching; the run loop belongs to the frame.
  if (mAttached)
    UnregisterFromRunLoop();
  // Changed only after the old frame's run loop has been left. A null frame simply leaves the view
  // without a timer, as RegisterWithRunLoop returns at once.
  mFrame = frame;
  if (mAttached)
    RegisterWithRunLoop();
#else
  mFrame = frame;
#endif
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEditorVST3::canResize() { return kVst3ResultFalse; }

Vst3Result VST3_CALL IEditorVST3::checkSizeConstraint(Vst3ViewRect* rect)
{
  if (!rect)
    return kVst3InvalidArgument;
  FillRect(*rect);
  return kVst3ResultOk;
}

// The panel takes the nearest of its sizes; once it is rebuilt (at once while closed, on the
// window's next tick while open) the frame is asked for the new size.
Vst3Result VST3_CALL IEditorVST3::setContentScaleFactor(float factor)
{
  // Written as a negation so that NaN, which fails every comparison, is refused along with zero
  // and negative factors.
  if (!(factor > 0.0f) || !std::isfinite(factor))
    return kVst3InvalidArgument;
  IEffectBase& product = *mOwner->Product();
  if (IEditorView* editor = product.Editor())
  {
    IScopedLock lock(product.Lock());
    editor->SetHostScale(factor);
  }
  return kVst3ResultTrue;
}

void IEditorVST3::RequestSize(int width, int height)
{
  // Without a frame there is nobody to ask; the host reads the current size through getSize.
  if (!mFrame)
    return;
  Vst3ViewRect rect = {0, 0, width, height};
  mFrame->resizeView(this, &rect);
}

#ifndef _WIN32
// A non-null mRunLoop means the view has joined, so a second call does nothing. queryInterface
// hands over a reference, which UnregisterFromRunLoop gives back.
void IEditorVST3::RegisterWithRunLoop()
{
  if (mRunLoop || !mFrame)
    return;
  void* found = nullptr;
  if (mFrame->queryInterface(Vst3RunLoop::kIid.bytes, &found) != kVst3ResultOk || !found)
    return;
  mRunLoop = static_cast<Vst3RunLoop*>(found);
  const IEditorView* editor = mOwner->Product()->Editor();
  // Without an editor the tick falls back to 40 ms, 25 times a second.
  const int interval = editor ? editor->IdleIntervalMs() : 40;
  mTimerRegistered = mRunLoop->registerTimer(this, static_cast<uint64_t>(interval)) == kVst3ResultOk;
  // A negative descriptor means there is none to watch, and the timer alone drives the window.
  // Each registration's outcome is remembered so that only what succeeded is undone.
  const int fd = editor ? editor->WindowEventDescriptor() : -1;
  mEventsRegistered = fd >= 0 && mRunLoop->registerEventHandler(this, fd) == kVst3ResultOk;
}

void IEditorVST3::UnregisterFromRunLoop()
{
  if (!mRunLoop)
    return;
  if (mEventsRegistered)
    mRunLoop->unregisterEventHandler(this);
  if (mTimerRegistered)
    mRunLoop->unregisterTimer(this);
  mEventsRegistered = false;
  mTimerRegistered = false;
  mRunLoop->release();
  mRunLoop = nullptr;
}

void VST3_CALL IEditorVST3::onTimer()
{
  // The tick runs outside process(), so a latency change noted during a block can be announced
  // here.
  mOwner->FlushPendingRestart();
  if (IEditorView* editor = mOwner->Product()->Editor())
    editor->IdleEditorWindow();
}

void VST3_CALL IEditorVST3::onFDIsSet(int)
{
  if (IEditorView* editor = mOwner->Product()->Editor())
    editor->IdleEditorWindow();
}
#endif
