// The bundle's X11 UI in a small LV2 host: the UI library loaded as hosts load it, in host
// windows on the private display, driven by real input. The host hears the UI only through
// write_function, touch and resize, and talks to it only through port_event and idle.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CliRun.h"
#include "EditorHostKit.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

using namespace x11test;

namespace
{
constexpr char kUiUri[] = "urn:bellwright:orvanne#ui";
constexpr char kPluginUri[] = "urn:bellwright:orvanne";

// What one UI instance's host heard: "write P V", "touch P 1|0", "resize W H".
struct UiHostLog
{
  // Writes, touches and resizes share one list, so their order relative to each other can be
  // checked.
  std::vector<std::string> events;
  // Reads the values back out of the log text: "write 0 0.75" yields 0.75 for port 0, while touch
  // and resize lines fail the scan and are skipped.
  std::vector<float> Writes(uint32_t port) const
  {
    std::vector<float> values;
    for (const std::string& e : events)
    {
      unsigned p = 0;
      float v = 0.0f;
      if (std::sscanf(e.c_str(), "write %u %f", &p, &v) == 2 && p == port)
        values.push_back(v);
    }
    return values;
  }
  // The match is on plain text from the start of the event. "write" counts the writes to all
  // ports, "touch 0 0" the releases of port 0, and "write 1" would count those to port 10 as well
  // as port 1.
  int Count(const std::string& prefix) const
  {
    int n = 0;
    for (const std::string& e : events)
      n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

void Write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
  auto& log = *static_cast<UiHostLog*>(controller);
  // Protocol 0 means a plain float control value. Anything else is logged without reading the
  // buffer, whose layout would then be unknown.
  if (protocol != 0 || size != sizeof(float))
  {
    log.events.push_back("bad write");
    return;
  }
  float v;
  std::memcpy(&v, buffer, sizeof v);
  char text[64];
  // Nine significant digits are enough for a float to survive the trip through text, so the tests
  // may compare the values from Writes with ==.
  std::snprintf(text, sizeof text, "write %u %.9g", port, static_cast<double>(v));
  log.events.push_back(text);
}

int Resize(LV2UI_Feature_Handle handle, int width, int height)
{
  static_cast<UiHostLog*>(handle)->events.push_back("resize " + std::to_string(width) + " " +
                                                    std::to_string(height));
  return 0;
}

void Touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
{
  static_cast<UiHostLog*>(handle)->events.push_back("touch " + std::to_string(port) + (grabbed ? " 1" : " 0"));
}

// The UI library, loaded once as a host loads it.
const LV2UI_Descriptor* Descriptor()
{
  // The static makes dlopen run on the first call only, and the library then stays loaded for the
  // rest of the process. A failed load is kept too: later calls return null without trying again.
  // RTLD_NOW makes an unresolved function fail here and not in the middle of a test.
  static void* library = dlopen(ORV_LV2_BUNDLE "Orvanne_ui.so", RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return nullptr;
  auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  return entry ? entry(0) : nullptr;
}

class UiInstance
{
public:
  // The defaults describe a complete host. The other arguments withhold a feature or name another
  // plugin, and a refusal shows up as Valid() being false.
  UiInstance(Window parent, bool offerTouch = true, const char* pluginUri = kPluginUri, bool offerParent = true)
  {
    const LV2UI_Descriptor* d = Descriptor();
    if (!d)
      return;
    // The feature's data is the parent itself: for X11, the window id.
    mParentFeature.data = reinterpret_cast<void*>(parent);
    // This list is needed only during instantiate, but the features it points to are members and
    // live as long as the UI does. The null pointer ends it.
    std::vector<const LV2_Feature*> features = {&mIdleFeature, &mResizeFeature};
    if (offerParent)
      features.push_back(&mParentFeature);
    if (offerTouch)
      features.push_back(&mTouchFeature);
    features.push_back(nullptr);
    mHandle = d->instantiate(d, pluginUri, ORV_LV2_BUNDLE, Write, &log, &mWidget, features.data());
    if (mHandle)
      mIdle = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
  }
  ~UiInstance() { Close(); }
  // mResize, mTouch and the features hold addresses inside this object. A copy would still log to
  // the original and would clean up the same handle a second time.
  UiInstance(const UiInstance&) = delete;
  UiInstance& operator=(const UiInstance&) = delete;

  bool Valid() const { return mHandle && mIdle; }
  Window Widget() const { return static_cast<Window>(reinterpret_cast<uintptr_t>(mWidget)); }
  // Call only when Valid() holds, since neither pointer is checked here.
  void Idle() { mIdle->idle(mHandle); }
  void PortEvent(uint32_t port, float value) { Descriptor()->port_event(mHandle, port, sizeof value, 0, &value); }
  // Clearing the handle makes a second call harmless, so a test can close the UI early and still
  // let the destructor run. The destructor calls this before any member goes, so whatever the UI
  // reports during cleanup still finds the log.
  void Close()
  {
    if (mHandle)
      Descriptor()->cleanup(mHandle);
    mHandle = nullptr;
  }

  UiHostLog log;

private:
  LV2UI_Resize mResize = {&log, Resize};
  LV2UI_Touch mTouch = {&log, Touch};
  LV2_Feature mParentFeature = {LV2_UI__parent, nullptr};
  LV2_Feature mResizeFeature = {LV2_UI__resize, &mResize};
  LV2_Feature mTouchFeature = {LV2_UI__touch, &mTouch};
  LV2_Feature mIdleFeature = {LV2_UI__idleInterface, nullptr};
  LV2UI_Handle mHandle = nullptr;
  LV2UI_Widget mWidget = nullptr;
  const LV2UI_Idle_Interface* mIdle = nullptr;
};

class Lv2UiTest : public ::testing::Test
{
protected:
  // A fatal failure here keeps the test body from running, so the tests use the display and the
  // descriptor without checking them again.
  void SetUp() override
  {
    ASSERT_NE(d(), nullptr) << "no X display";
    const LV2UI_Descriptor* desc = Descriptor();
    ASSERT_NE(desc, nullptr) << dlerror();
    ASSERT_STREQ(desc->URI, kUiUri);
  }
  Display* d() const { return display.get(); }

  // Idles the UI until `done` holds (bounded by a generous timeout).
  bool Idle(UiInstance& ui, const std::function<bool()>& done) { return WaitUntil(done, [&] { ui.Idle(); }); }
  // Takes a new screenshot on each try and accepts only an exact match, with idle calls in between
  // to let the UI draw.
  bool Shows(UiInstance& ui, const Picture& expected)
  {
    return Idle(ui, [&] { return Differing(Screenshot(d(), ui.Widget()), expected) == 0; });
  }

  TestDisplay display;
};

TEST_F(Lv2UiTest, OpensInTheParentAtItsSizeAndShowsThePanel)
{
  HostWindow host(d(), 40, 200);
  UiInstance ui(host.id());
  ASSERT_TRUE(ui.Valid());
  EXPECT_NE(ui.Widget(), 0u);
  EXPECT_TRUE(Idle(ui, [&] { return host.Editor() == ui.Widget(); })) << "the widget is not the parent's child";
  // The two counts together say that there was a single resize request and that it carried the
  // unscaled size.
  EXPECT_EQ(ui.log.Count("resize"), 1);
  EXPECT_EQ(ui.log.Count("resize 432 357"), 1);
  EXPECT_TRUE(Shows(ui, Snapshot({}, false))) << "defaults";
  // Nothing is pending: idle returns at once, again and again, and writes nothing to the host.
  for (int i = 0; i < 200; ++i)
    ui.Idle();
  EXPECT_EQ(ui.log.Count("write"), 0);
}

TEST_F(Lv2UiTest, DraggingLevelWritesRisingValuesInOneGesture)
{
  // Runs the same drag with and without the touch feature: the writes and the final picture must
  // not depend on it.
  for (bool touch : {true, false})
  {
    HostWindow host(d(), 40, 200);
    UiInstance ui(host.id(), touch);
    ASSERT_TRUE(ui.Valid());
    ASSERT_TRUE(Shows(ui, Snapshot({}, false)));
    // Y grows downwards in X, so -72 drags up. The UI is idled during the drag so that it can
    // follow the pointer.
    Drag(d(), ui.Widget(), kLevel, 0, -72, 12, [&] { ui.Idle(); });
    ASSERT_TRUE(Idle(ui, [&] { return !ui.log.Writes(0).empty() && ui.log.Writes(0).back() == 1.0f; }))
        << "touch " << touch << ": " << ::testing::PrintToString(ui.log.events);
    const std::vector<float> values = ui.log.Writes(0);
    // Strictly greater, so a repeated value fails as well as a falling one.
    for (size_t i = 1; i < values.size(); ++i)
      EXPECT_GT(values[i], values[i - 1]) << "write " << i;
    EXPECT_GT(values.front(), 0.5f);
    // Equal counts mean that no other port was written, as no other port's number begins with 0.
    EXPECT_EQ(ui.log.Count("write 0"), ui.log.Count("write"));
    // The gesture brackets every write when the host offers touch.
    if (touch)
    {
      // The release can be logged after the last write, so it is waited for before the order is
      // examined.
      ASSERT_TRUE(Idle(ui, [&] { return ui.log.Count("touch 0 0") == 1; }));
      std::vector<std::string> gesture;
      for (const std::string& e : ui.log.events)
        if (e.rfind("touch", 0) == 0 || e.rfind("write", 0) == 0)
          gesture.push_back(e);
      // With exactly two touch events, one first and one last, all the writes must lie between
      // them.
      EXPECT_EQ(gesture.front(), "touch 0 1");
      EXPECT_EQ(gesture.back(), "touch 0 0");
      EXPECT_EQ(ui.log.Count("touch"), 2);
    }
    else
      EXPECT_EQ(ui.log.Count("touch"), 0);
    EXPECT_TRUE(Shows(ui, Snapshot({"Level=1"}, false)));
  }
}

TEST_F(Lv2UiTest, HostValuesMoveTheControlsWithoutComingBack)
{
  HostWindow host(d(), 40, 200);
  UiInstance ui(host.id());
  ASSERT_TRUE(ui.Valid());
  ui.PortEvent(1, 0.9f);
  ui.PortEvent(3, 0.2f);
  ui.PortEvent(4, 0.0f);
  ui.PortEvent(7, 0.3f);              // an audio port: nothing to show
  ui.PortEvent(0, std::nanf(""));     // keeps the last value
  // Level is not listed, so it has to be at its default still, which shows that the NaN sent to
  // port 0 was ignored.
  EXPECT_TRUE(Shows(ui, Snapshot({"Drive=0.9", "High=0.2", "Channel=Clean"}, false)));
  // A value written back here would return the host's own automation to it as if the user had
  // moved the control.
  EXPECT_EQ(ui.log.Count("write"), 0);
}

// The host's lv2:enabled reaches the "On" lamp: unlit at 0, lit again at 1, nothing written back.
TEST_F(Lv2UiTest, EnabledPortDarkensTheOnLamp)
{
  constexpr int kLampX = 370, kLampY = 39, kLampSize = 20, kEnabledPort = 9;
  const std::string bytes = Slurp(ORV_LAMP_OFF_PNG);
  std::unique_ptr<RasterMemoryBitmap> unlit(raster::DecodePng(bytes.data(), bytes.size()));
  ASSERT_TRUE(unlit && unlit->Width() == kLampSize && unlit->Height() == kLampSize);
  // The expected picture is the default panel with the unlit lamp copied over it at (370, 39).
  // Pixels are stored row by row, so the lamp's first one lands at 39 * 432 + 370 = 17218. The
  // size is checked first because the loop writes by index, and the mask keeps only the 24 colour
  // bits.
  Picture bypassed = Snapshot({}, false);
  ASSERT_EQ(bypassed.size(), size_t(kWidth * kHeight));
  for (int y = 0; y < kLampSize; ++y)
    for (int x = 0; x < kLampSize; ++x)
      bypassed[size_t((kLampY + y) * kWidth + kLampX + x)] = unlit->Row(y)[x] & 0xFFFFFFu;

  HostWindow host(d(), 40, 200);
  UiInstance ui(host.id());
  ASSERT_TRUE(ui.Valid());
  ui.PortEvent(kEnabledPort, 0.0f);
  EXPECT_TRUE(Shows(ui, bypassed)) << "bypassed";
  ui.PortEvent(kEnabledPort, std::nanf(""));  // changes nothing
  ui.PortEvent(kEnabledPort, 1.0f);
  EXPECT_TRUE(Shows(ui, Snapshot({}, false))) << "enabled";
  EXPECT_EQ(ui.log.Count("write"), 0);
}

// Quality lives on port 10, after the audio and the bypass: the host's value moves the
// selector, and a click on it writes the next value there.
TEST_F(Lv2UiTest, QualityPortDrivesTheSelectorAndAClickWritesIt)
{
  constexpr uint32_t kQualityPort = 10;
  HostWindow host(d(), 40, 200);
  UiInstance ui(host.id());
  ASSERT_TRUE(ui.Valid());
  ui.PortEvent(kQualityPort, 1.0f);
  EXPECT_TRUE(Shows(ui, Snapshot({"Quality=High"}, false)));
  EXPECT_EQ(ui.log.Count("write"), 0);
  // Quality stands at 1 from the host's value, so one click has to write 2.
  Click(d(), ui.Widget(), Point{36, 62});
  ASSERT_TRUE(WaitUntil([&] { return ui.log.Count("write 10") == 1; }, [&] { ui.Idle(); }));
  EXPECT_EQ(ui.log.Writes(kQualityPort), std::vector<float>{2.0f});
  // Port 5 comes right after the five tone controls but is an audio input, so Quality must not be
  // written there.
  EXPECT_EQ(ui.log.Count("write 5"), 0);
}

// Both UIs come from the one loaded library, so anything they shared inside it would show up in
// the other's picture or log.
TEST_F(Lv2UiTest, InstancesAreIndependent)
{
  HostWindow hostA(d(), 40, 200), hostB(d(), 500, 200);
  UiInstance a(hostA.id()), b(hostB.id());
  ASSERT_TRUE(a.Valid());
  ASSERT_TRUE(b.Valid());
  b.PortEvent(1, 1.0f);
  // Both are idled in every wait, which gives the untouched one the chance to react wrongly too.
  auto idleBoth = [&] {
    a.Idle();
    b.Idle();
  };
  EXPECT_TRUE(WaitUntil([&] { return Differing(Screenshot(d(), b.Widget()), Snapshot({"Drive=1"}, false)) == 0; }, idleBoth));
  EXPECT_TRUE(WaitUntil([&] { return Differing(Screenshot(d(), a.Widget()), Snapshot({}, false)) == 0; }, idleBoth));
  Drag(d(), a.Widget(), kLow, 0, -36, 6, idleBoth);
  // Waiting for the release makes sure the whole gesture is over before the other log is checked
  // for silence.
  ASSERT_TRUE(WaitUntil([&] { return a.log.Count("touch 2 0") == 1; }, idleBoth));
  EXPECT_GT(a.log.Count("write 2"), 0);
  EXPECT_EQ(b.log.Count("write"), 0);
  EXPECT_EQ(b.log.Count("touch"), 0);
}

TEST_F(Lv2UiTest, CloseLeavesNoWindowAndNoConnection)
{
  HostWindow host(d(), 40, 200);
  // Counted after the host window is made and with the library already loaded by SetUp, so a
  // difference at the end can only come from the UI's opening and closing.
  const int descriptors = OpenDescriptors();
  {
    UiInstance ui(host.id());
    ASSERT_TRUE(ui.Valid());
    ASSERT_TRUE(Shows(ui, Snapshot({}, false)));
    ui.Close();
  }
  XSync(d(), False);
  EXPECT_EQ(host.Editor(), 0u);
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  // Counts every child of the host window, whatever Editor() looks for. The list comes from Xlib
  // and has to be released with XFree, but it is null when there are no children.
  ASSERT_TRUE(XQueryTree(d(), host.id(), &root, &parent, &children, &n));
  if (children)
    XFree(children);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(Lv2UiTest, RefusesAnotherPluginAndAMissingParent)
{
  HostWindow host(d(), 40, 200);
  // Each instance is a temporary that is gone at the end of its statement. The last check then
  // shows that neither refusal left a window in the parent.
  EXPECT_FALSE(UiInstance(host.id(), true, "urn:bellwright:other").Valid());
  EXPECT_FALSE(UiInstance(host.id(), true, kPluginUri, false).Valid());
  EXPECT_EQ(host.Editor(), 0u);
}

TEST_F(Lv2UiTest, LogoDoubleClickAndValueEntryWorkAsInTheVstEditor)
{
  HostWindow host(d(), 40, 200);
  UiInstance ui(host.id());
  ASSERT_TRUE(ui.Valid());
  // Drive is moved off its default first, so that the double click has something to reset and the
  // 0.5 it writes is a real change.
  ui.PortEvent(1, 0.9f);
  ASSERT_TRUE(Shows(ui, Snapshot({"Drive=0.9"}, false)));
  DoubleClick(d(), ui.Widget(), kDrive);
  EXPECT_TRUE(Idle(ui, [&] { return !ui.log.Writes(1).empty() && ui.log.Writes(1).back() == 0.5f; }));
  Click(d(), ui.Widget(), kLogo);
  EXPECT_TRUE(Shows(ui, Snapshot({}, true)));
  Click(d(), ui.Widget(), kBare);
  EXPECT_TRUE(Shows(ui, Snapshot({}, false)));
  Click(d(), ui.Widget(), kDrive, 3);
  EntryBox box;
  // The box is assigned inside the condition, so the one that ended the wait is the one whose text
  // is read. It shows the 0.5 left by the double click, with three decimals.
  EXPECT_TRUE(Idle(ui, [&] { return (box = FindEntryBox(d(), ui.Widget())).window != 0; }));
  EXPECT_EQ(box.text, "0.500");
}
} // namespace
