#pragma once
// The editor view a VST3 host embeds: the product's editor window inside the host's window (an
// HWND on Windows, an X11 window id on Linux), at the panel's size, which follows the host's
// content scale.
//
// On Linux the window's events and its redraw tick run on the host's user-interface thread
// through the run loop the host's frame provides: the view registers the window's display
// connection and a timer there while it is attached, and starts no thread of its own. The
// Windows window runs its own timer in the host's message loop.

#include <atomic>

#include "vst3/Vst3Abi.h"

class IEffectVST3;

class IEditorVST3 final : public Vst3View,
                          public Vst3ContentScaleSupport
#ifndef _WIN32
    ,
                          public Vst3TimerHandler,
                          public Vst3EventHandler
#endif
{
public:
  // A new view of `owner`'s editor with one reference, the caller's; it keeps `owner` alive.
  static IEditorVST3* Create(IEffectVST3* owner);
  IEditorVST3(const IEditorVST3&) = delete;
  IEditorVST3& operator=(const IEditorVST3&) = delete;

  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override;
  uint32_t VST3_CALL addRef() override;
  uint32_t VST3_CALL release() override;

  Vst3Result VST3_CALL isPlatformTypeSupported(Vst3IdString type) override;
  // One view of an instance is attached at a time; the editor has one window.
  Vst3Result VST3_CALL attached(void* parent, Vst3IdString type) override;
  Vst3Result VST3_CALL removed() override;
  // The window takes its own pointer and key events.
  Vst3Result VST3_CALL onWheel(float distance) override;
  Vst3Result VST3_CALL onKeyDown(Vst3Char key, int16_t keyCode, int16_t modifiers) override;
  Vst3Result VST3_CALL onKeyUp(Vst3Char key, int16_t keyCode, int16_t modifiers) override;
  Vst3Result VST3_CALL getSize(Vst3ViewRect* size) override;
  Vst3Result VST3_CALL onSize(Vst3ViewRect* newSize) override;
  Vst3Result VST3_CALL onFocus(Vst3Bool state) override;
  // The frame is the host's and outlives the view's use of it (hosts clear it before they go).
  Vst3Result VST3_CALL setFrame(Vst3ViewFrame* frame) override;
  Vst3Result VST3_CALL canResize() override;
  // The panel's sizes are fixed steps: any rectangle asked for becomes the current size.
  Vst3Result VST3_CALL checkSizeConstraint(Vst3ViewRect* rect) override;

  Vst3Result VST3_CALL setContentScaleFactor(float factor) override;

#ifndef _WIN32
  void VST3_CALL onTimer() override;
  void VST3_CALL onFDIsSet(int fd) override;
#endif

  // Asks the host to make the view this size (the editor's size changed).
  void RequestSize(int width, int height);

private:
  explicit IEditorVST3(IEffectVST3* owner);
  ~IEditorVST3();
  void FillRect(Vst3ViewRect& rect) const;
#ifndef _WIN32
  void RegisterWithRunLoop();
  void UnregisterFromRunLoop();
  Vst3RunLoop* mRunLoop = nullptr;
  bool mTimerRegistered = false;
  bool mEventsRegistered = false;
#endif

  std::atomic<uint32_t> mRefs{1};
  IEffectVST3* mOwner;
  Vst3ViewFrame* mFrame = nullptr;
  bool mAttached = false;
};
