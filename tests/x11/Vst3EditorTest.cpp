// The built Orvanne.vst3's editor view in a host window on a private X display: the panel lives
// only on the host's run loop (its timer and the window's connection), with no thread of its own,
// and real input reaches the host as edits.

#include <gtest/gtest.h>

#include <poll.h>

#include "EditorHostKit.h"
#include "Vst3TestHost.h"

namespace x11test
{
namespace
{
const Vst3Uid kClassId = VST3_UID(0x42777274, 0x62776F76, 0x4F727661, 0x6E6E6533);

// The host's frame with its run loop: the view's timer and descriptor are called back only
// from Pump, on the test's thread.
class TestFrame final : public Vst3ViewFrame, public Vst3RunLoop
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    *object = nullptr;
    if (Vst3Unknown::kIid.Matches(iid) || Vst3ViewFrame::kIid.Matches(iid))
      *object = static_cast<Vst3ViewFrame*>(this);
    else if (Vst3RunLoop::kIid.Matches(iid))
      *object = static_cast<Vst3RunLoop*>(this);
    return *object ? kVst3ResultOk : kVst3NoInterface;
  }
  uint32_t VST3_CALL addRef() override { return 1; }
  uint32_t VST3_CALL release() override { return 1; }
  Vst3Result VST3_CALL resizeView(Vst3View* view, Vst3ViewRect* rect) override
  {
    resized = *rect;
    return view->onSize(rect);
  }
  Vst3Result VST3_CALL registerEventHandler(Vst3EventHandler* handler, int descriptor) override
  {
    events = handler;
    fd = descriptor;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL unregisterEventHandler(Vst3EventHandler* handler) override
  {
    if (handler == events)
      events = nullptr;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL registerTimer(Vst3TimerHandler* handler, uint64_t milliseconds) override
  {
    timer = handler;
    interval = milliseconds;
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL unregisterTimer(Vst3TimerHandler* handler) override
  {
    if (handler == timer)
      timer = nullptr;
    return kVst3ResultOk;
  }

  // One turn of the host's loop: the descriptor's handler when it is readable, then the timer.
  void Pump()
  {
    pollfd p = {fd, POLLIN, 0};
    if (events && poll(&p, 1, 0) > 0)
      events->onFDIsSet(fd);
    if (timer)
      timer->onTimer();
  }

  Vst3EventHandler* events = nullptr;
  Vst3TimerHandler* timer = nullptr;
  int fd = -1;
  uint64_t interval = 0;
  Vst3ViewRect resized = {};
};

class Vst3EditorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(display.get(), nullptr);
    ASSERT_TRUE(mModule.Load(ORV_VST3_PLUGIN)) << mModule.Error();
    auto getFactory = reinterpret_cast<Vst3GetFactoryProc>(reinterpret_cast<void*>(mModule.Entry("GetPluginFactory")));
    ASSERT_TRUE(getFactory);
    Vst3PluginFactory* factory = getFactory();
    void* made = nullptr;
    ASSERT_EQ(factory->createInstance(kClassId.bytes, Vst3EditController::kIid.bytes, &made), kVst3ResultOk);
    factory->release();
    controller = static_cast<Vst3EditController*>(made);
    ASSERT_EQ(controller->initialize(nullptr), kVst3ResultOk);
    ASSERT_EQ(controller->setComponentHandler(&handler), kVst3ResultOk);
    view = controller->createView(kVst3EditorViewType);
    ASSERT_TRUE(view);
  }

  void TearDown() override
  {
    if (view)
      view->release();
    if (controller)
    {
      controller->terminate();
      controller->release();
    }
  }

  bool Shows(HostWindow& w, const Picture& expected)
  {
    return WaitUntil([&] { return Differing(Screenshot(display.get(), w.Editor()), expected) == 0; },
                     [&] { frame.Pump(); });
  }

  TestDisplay display;
  PluginModule mModule;
  TestFrame frame;
  TestHandler handler;
  Vst3EditController* controller = nullptr;
  Vst3View* view = nullptr;
};
} // namespace

TEST_F(Vst3EditorTest, RunsOnTheHostsLoopAndReportsEdits)
{
  HostWindow w(display.get(), 30, 30);
  ASSERT_EQ(view->setFrame(&frame), kVst3ResultOk);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(w.id()), kVst3PlatformTypeX11EmbedWindowID), kVst3ResultOk);
  ASSERT_NE(w.Editor(), 0u);
  // The panel asked the loop for its timer and its connection's events.
  ASSERT_TRUE(frame.timer && frame.events);
  EXPECT_GT(frame.interval, 0u);
  EXPECT_GE(frame.fd, 0);
  // One attached view per instance: the panel has one window.
  Vst3View* second = controller->createView(kVst3EditorViewType);
  ASSERT_TRUE(second);
  HostWindow other(display.get(), 500, 30);
  EXPECT_EQ(second->attached(reinterpret_cast<void*>(other.id()), kVst3PlatformTypeX11EmbedWindowID), kVst3ResultFalse);
  second->release();

  EXPECT_TRUE(Shows(w, Snapshot({}, false))) << "defaults";
  // A host value reaches the panel through the loop's timer.
  ASSERT_EQ(controller->setParamNormalized(0, 0.75), kVst3ResultOk);
  EXPECT_TRUE(Shows(w, Snapshot({"Level=0.75"}, false))) << "Level from the host";

  // A click on the channel switch: the window's event comes through the loop, and the host hears
  // the new value and the gesture around the click (the switch changes on the press, before the
  // gesture opens, as in the VST 2 build).
  Click(display.get(), w.Editor(), kSwitch);
  ASSERT_TRUE(WaitUntil([&] { return handler.log.size() >= 3; }, [&] { frame.Pump(); }));
  EXPECT_EQ(handler.log, (std::vector<std::string>{"perform 4", "begin 4", "end 4"}));
  ASSERT_EQ(handler.performed.size(), 1u);
  EXPECT_EQ(handler.performed[0].second, 0.0);
  EXPECT_EQ(controller->getParamNormalized(4), 0.0);

  // The host's content scale: the open panel is rebuilt on its tick and asks the frame for its
  // new size.
  Vst3ContentScaleSupport* scale = Query<Vst3ContentScaleSupport>(view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kVst3ResultTrue);
  scale->release();
  EXPECT_TRUE(WaitUntil([&] { return frame.resized.right == 864 && frame.resized.bottom == 714; },
                        [&] { frame.Pump(); }));

  ASSERT_EQ(view->removed(), kVst3ResultOk);
  EXPECT_EQ(frame.timer, nullptr);
  EXPECT_EQ(frame.events, nullptr);
  EXPECT_EQ(w.Editor(), 0u);
}

// The frame may come after the window: the view joins the loop then, and leaves it with it.
TEST_F(Vst3EditorTest, JoinsTheLoopWhenTheFrameComesLate)
{
  HostWindow w(display.get(), 30, 30);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(w.id()), kVst3PlatformTypeX11EmbedWindowID), kVst3ResultOk);
  EXPECT_EQ(frame.timer, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kVst3ResultOk);
  EXPECT_TRUE(frame.timer && frame.events);
  EXPECT_TRUE(Shows(w, Snapshot({}, false)));
  ASSERT_EQ(view->setFrame(nullptr), kVst3ResultOk);
  EXPECT_EQ(frame.timer, nullptr);
  EXPECT_EQ(view->removed(), kVst3ResultOk);
}
} // namespace x11test
