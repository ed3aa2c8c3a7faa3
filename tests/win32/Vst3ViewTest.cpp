// The built Windows VST3 module's editor view in a host window under Wine: it opens as a child
// of the host's HWND at the panel's size, follows the host's content scale, and leaves no window
// behind when it is removed.

#include <gtest/gtest.h>

#include <windows.h>

#include "PluginModule.h"
#include "Vst3TestHost.h"

namespace
{
const Vst3Uid kClassId = VST3_UID(0x42777274, 0x62776F76, 0x4F727661, 0x6E6E6533);

class Frame final : public HostObject<Vst3ViewFrame>
{
public:
  Vst3Result VST3_CALL resizeView(Vst3View* view, Vst3ViewRect* rect) override
  {
    resized = *rect;
    return view->onSize(rect);
  }
  Vst3ViewRect resized = {};
};

SIZE ClientSize(HWND window)
{
  RECT r = {};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Lets the window procedures run, as a host's message loop does, until `done` holds (at most a
// generous bound of turns, each waiting for messages only briefly).
template <typename Done>
bool PumpUntil(Done done)
{
  for (int turn = 0; turn < 2000 && !done(); ++turn)
  {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return done();
}
} // namespace

TEST(Vst3View, OpensInTheHostWindowAndFollowsItsScale)
{
  PluginModule module;
  ASSERT_TRUE(module.Load(ORV_VST3_PLUGIN)) << module.Error();
  auto getFactory = reinterpret_cast<Vst3GetFactoryProc>(module.Symbol("GetPluginFactory"));
  ASSERT_TRUE(getFactory);
  Vst3PluginFactory* factory = getFactory();
  void* made = nullptr;
  ASSERT_EQ(factory->createInstance(kClassId.bytes, Vst3EditController::kIid.bytes, &made), kVst3ResultOk);
  factory->release();
  Vst3EditController* controller = static_cast<Vst3EditController*>(made);
  ASSERT_EQ(controller->initialize(nullptr), kVst3ResultOk);
  Vst3View* view = controller->createView(kVst3EditorViewType);
  ASSERT_TRUE(view);

  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(host);
  Frame frame;
  ASSERT_EQ(view->setFrame(&frame), kVst3ResultOk);
  EXPECT_EQ(view->attached(host, kVst3PlatformTypeX11EmbedWindowID), kVst3ResultFalse);
  ASSERT_EQ(view->attached(host, kVst3PlatformTypeHWND), kVst3ResultOk);
  HWND panel = GetWindow(host, GW_CHILD);
  ASSERT_TRUE(panel);
  EXPECT_EQ(ClientSize(panel).cx, 432);
  EXPECT_EQ(ClientSize(panel).cy, 357);

  // The open panel is rebuilt on its timer and asks the frame for the new size.
  Vst3ContentScaleSupport* scale = Query<Vst3ContentScaleSupport>(view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kVst3ResultTrue);
  scale->release();
  EXPECT_TRUE(PumpUntil([&] { return frame.resized.right == 864 && frame.resized.bottom == 714; }));
  Vst3ViewRect size = {};
  ASSERT_EQ(view->getSize(&size), kVst3ResultOk);
  EXPECT_EQ(size.right - size.left, 864);

  ASSERT_EQ(view->removed(), kVst3ResultOk);
  EXPECT_TRUE(PumpUntil([&] { return GetWindow(host, GW_CHILD) == nullptr; }));
  view->release();
  controller->terminate();
  controller->release();
  DestroyWindow(host);
}
