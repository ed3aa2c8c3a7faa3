// The built Orvanne.so's editor in host windows on a private X display, driven by real input.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "EditorHostKit.h"
#include "X11Input.h"

namespace x11test
{
namespace
{
// The state that Turn sets, spelt for the render program: parameters 0, 1, 3 and 4 in this order.
// Change both together, or the comparisons with the snapshot fail.
const std::vector<std::string> kTurnedSets = {"Level=0.25", "Drive=1", "High=0", "Channel=Clean"};

void Turn(Instance& p)
{
  p.SetParam(0, 0.25f);
  p.SetParam(1, 1.0f);
  p.SetParam(3, 0.0f);
  p.SetParam(4, 0.0f);
}

// The connection is a member, so it opens before a test's body and closes after the windows and
// instances declared there are gone.
class X11EditorTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(d(), nullptr);
    ASSERT_TRUE(X11HasTest(d()));
    // The log outlives each test, so edits left by an earlier one are dropped here.
    HostLog::Shared().Clear();
  }

  Display* d() const { return display.get(); }

  void Open(Instance& p, HostWindow& w)
  {
    ASSERT_TRUE(p.Open(w.id()));
    // The editor's window has to exist as soon as the open call returns, before any idle.
    ASSERT_NE(w.Editor(), 0u);
  }

  // The instance is captured by reference and must outlive the returned function.
  static std::function<void()> Idler(Instance& p) { return [&p] { p.Idle(); }; }

  // Idles until the editor shows `expected`; the differing pixel count on failure.
  ::testing::AssertionResult Shows(Instance& p, HostWindow& w, const Picture& expected,
                                   int periodMs = 16)
  {
    // Holds the count from the latest comparison, so a timeout reports how far off the last
    // picture was.
    int differing = -1;
    if (WaitUntil(
            [&] {
              differing = Differing(Screenshot(d(), w.Editor()), expected);
              return differing == 0;
            },
            Idler(p), periodMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
  }

  bool Idle(Instance& p, const std::function<bool()>& done, int periodMs = 16)
  {
    return WaitUntil(done, Idler(p), periodMs);
  }

  // After a timeout the box returned has window 0, which callers test before they use the rest.
  EntryBox WaitForBox(Instance& p, HostWindow& w)
  {
    EntryBox box;
    Idle(p, [&] { return (box = FindEntryBox(d(), w.Editor())).window != 0; });
    return box;
  }

  bool WaitBoxGone(Instance& p, HostWindow& w)
  {
    return Idle(p, [&] { return FindEntryBox(d(), w.Editor()).window == 0; });
  }

  TestDisplay display;
};

TEST_F(X11EditorTest, AnnouncesItsEditorAndOpensOnlyWhereItCan)
{
  Instance p;
  // The whole flag word is compared, so a capability gained or lost fails here too.
  EXPECT_EQ(p.Effect()->flags, 0x1019);
  ERect* rect = nullptr;
  // The plug-in is given the address of a pointer and stores there the address of its own
  // rectangle.
  ASSERT_EQ(p.Dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, kWidth);
  EXPECT_EQ(rect->bottom - rect->top, kHeight);

  // A parent that is no window, and no display at all: no editor, and the plug-in goes on.
  EXPECT_EQ(p.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x3fffff1ul)), 0);
  EXPECT_EQ(p.Dispatch(effEditOpen, 0, 0, nullptr), 0);
  HostWindow w(d(), 10, 10);
  // Copied into a string because the pointer from getenv need not stay valid once the variable is
  // removed. The plug-in shares this process's environment, so it finds no display, while the
  // connection of the test is already open and keeps working.
  const std::string saved = getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(p.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(w.id())), 0);
  setenv("DISPLAY", saved.c_str(), 1);
  // Idling and closing must be harmless when no editor was opened.
  p.Idle();
  p.Close();
  EXPECT_EQ(w.Editor(), 0u);
  p.SetParam(0, 0.75f);
  EXPECT_FLOAT_EQ(p.Param(0), 0.75f);

  // It still opens properly afterwards.
  Open(p, w);
  EXPECT_TRUE(Shows(p, w, Snapshot({"Level=0.75"}, false)));
}

TEST_F(X11EditorTest, ScreenshotsEqualTheHeadlessSnapshots)
{
  const bool serverShm = XShmQueryExtension(d());
  // Only noted in the test results; the pictures must match either way.
  RecordProperty("shared_memory", serverShm ? "yes" : "no");
  {
    Instance p;
    HostWindow w(d(), 20, 20);
    Open(p, w);
    EXPECT_TRUE(Shows(p, w, Snapshot({}, false))) << "defaults";
    Turn(p);
    EXPECT_TRUE(Shows(p, w, Snapshot(kTurnedSets, false))) << "turned";
  }
  {
    // A fresh instance and window, so the information panel is compared over default values and
    // not over the turned ones.
    Instance p;
    HostWindow w(d(), 20, 20);
    Open(p, w);
    ASSERT_TRUE(Shows(p, w, Snapshot({}, false)));
    Click(d(), w.Editor(), kLogo);
    EXPECT_TRUE(Shows(p, w, Snapshot({}, true))) << "information panel";
  }
}

TEST_F(X11EditorTest, DragTurnsLevelUpInOneGesture)
{
  Instance p;
  HostWindow w(d(), 30, 30);
  p.SetParam(0, 0.5f);
  Open(p, w);
  // Cleared after the setup, so that the log holds the gesture alone.
  HostLog::Shared().Clear();
  // 72 pixels up are worth half the range, so 0.5 ends exactly at 1.0, in nine moves of 8 pixels.
  Drag(d(), w.Editor(), kLevel, 0, -72, 9, Idler(p));
  // The release may still be unhandled when Drag returns. Waiting for "end 0" ensures the gesture
  // is complete before the log is examined.
  ASSERT_TRUE(Idle(p, [&] {
    const auto e = HostLog::Shared().Edits(0);
    return !e.empty() && e.back() == "end 0";
  }));
  EXPECT_EQ(p.Param(0), 1.0f);
  const auto edits = HostLog::Shared().Edits(0);
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front(), "begin 0");
  // The first and last entries are left out. Whatever lies between must be an automate, so a
  // second begin or an early end would show that the drag was split into several gestures.
  for (size_t i = 1; i + 1 < edits.size(); ++i)
  {
    ASSERT_EQ(edits[i].rfind("automate 0 ", 0), 0u) << edits[i];
    // "automate 0 " is 11 characters long, so the value starts at position 11.
    const double v = std::stod(edits[i].substr(11));
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << edits[i];
  }
  // The knob beside it must not have been touched.
  EXPECT_EQ(HostLog::Shared().Edits(1).size(), 0u);
}

TEST_F(X11EditorTest, WheelTurnsAndDoubleClickRestoresTheDefault)
{
  Instance p;
  HostWindow w(d(), 40, 40);
  Open(p, w);
  const float start = p.Param(1);
  // A notch is worth 0.01: two up give start + 0.02, then one down leaves start + 0.01. The
  // tolerance absorbs float rounding.
  Wheel(d(), w.Editor(), kDrive, 2);
  EXPECT_TRUE(Idle(p, [&] { return std::fabs(p.Param(1) - (start + 0.02f)) < 1e-6; }))
      << p.Param(1);
  Wheel(d(), w.Editor(), kDrive, -1);
  EXPECT_TRUE(Idle(p, [&] { return std::fabs(p.Param(1) - (start + 0.01f)) < 1e-6; }))
      << p.Param(1);
  DoubleClick(d(), w.Editor(), kDrive);
  // The default is restored exactly, not approached in steps, so no tolerance is allowed. The
  // instance is new, which makes start the default.
  EXPECT_TRUE(Idle(p, [&] { return p.Param(1) == start; })) << p.Param(1);
}

TEST_F(X11EditorTest, ShiftOrControlMakeTheWheelFine)
{
  Instance p;
  HostWindow w(d(), 45, 45);
  Open(p, w);
  p.SetParam(1, 0.5f);
  const KeySym modifiers[] = {XK_Shift_L, XK_Control_L};
  float expected = 0.5f;
  for (KeySym m : modifiers)
  {
    SCOPED_TRACE(m);
    // The key goes down before the wheel turns and up after it. The server handles requests in
    // order, so the wheel events carry the modifier even if the plug-in reads them after the
    // release.
    XTestFakeKeyEvent(d(), XKeysymToKeycode(d(), m), True, CurrentTime);
    Wheel(d(), w.Editor(), kDrive, 1);
    XTestFakeKeyEvent(d(), XKeysymToKeycode(d(), m), False, CurrentTime);
    // A tenth of the plain step. The expected values run 0.501 with Shift, 0.502 with Control, and
    // 0.512 after the plain notch at the end.
    expected += 0.001f;
    EXPECT_TRUE(Idle(p, [&] { return std::fabs(p.Param(1) - expected) < 1e-6; })) << p.Param(1);
  }
  // With both keys released the full step must be back.
  Wheel(d(), w.Editor(), kDrive, 1);
  expected += 0.01f;
  EXPECT_TRUE(Idle(p, [&] { return std::fabs(p.Param(1) - expected) < 1e-6; })) << p.Param(1);
}

TEST_F(X11EditorTest, LogoTogglesTheInformationPanelAndTheSwitchTheChannel)
{
  Instance p;
  HostWindow w(d(), 50, 50);
  Open(p, w);
  const Picture before = Snapshot({}, false);
  ASSERT_TRUE(Shows(p, w, before));
  Click(d(), w.Editor(), kLogo);
  EXPECT_TRUE(Shows(p, w, Snapshot({}, true)));
  Click(d(), w.Editor(), kBare);
  EXPECT_TRUE(Shows(p, w, before));

  const float channel = p.Param(4);
  Click(d(), w.Editor(), kSwitch);
  // The first change is awaited before the second click: two toggles together would look the same
  // as none.
  EXPECT_TRUE(Idle(p, [&] { return p.Param(4) == 1.0f - channel; }));
  Click(d(), w.Editor(), kSwitch);
  EXPECT_TRUE(Idle(p, [&] { return p.Param(4) == channel; }));
}

struct TypedCase
{
  const char* typed;
  float expected;
};

TEST_F(X11EditorTest, ValueEntryOnAKnobTakesTypedNumbers)
{
  Instance p;
  HostWindow w(d(), 60, 60);
  Open(p, w);
  const TypedCase cases[] = {
      {"0.25", 0.25f},
      {"7", 1.0f},    // beyond the maximum: the maximum
      {"-3", 0.0f},   // below the minimum: the minimum
      {"abc", 0.0f},  // not a number: 0
      {"1e-1", 0.1f}, // an exponent
      {"0,75", 0.75f}, // a decimal comma, whatever the locale
      // Only the first 31 characters count: the exponent after them is never read.
      {"0.50000000000000000000000000000e-1", 0.5f},
  };
  for (const TypedCase& c : cases)
  {
    SCOPED_TRACE(c.typed);
    // No case expects 0.6, so an entry that was ignored cannot pass for one that was accepted.
    p.SetParam(0, 0.6f);
    Click(d(), w.Editor(), kLevel, 3);
    const EntryBox box = WaitForBox(p, w);
    ASSERT_NE(box.window, 0u);
    EXPECT_EQ(box.kind, "Edit");
    // The box covers the knob's own square: 18 pixels left of and above its centre at 195,47, and
    // 36 on each side.
    EXPECT_EQ(box.x, 177);
    EXPECT_EQ(box.y, 29);
    EXPECT_EQ(box.width, 36);
    EXPECT_EQ(box.height, 36);
    EXPECT_FALSE(box.text.empty());
    // The box opens with its text selected: typing replaces it.
    ASSERT_TRUE(X11Type(d(), c.typed));
    ASSERT_TRUE(X11Key(d(), XK_Return));
    ASSERT_TRUE(WaitBoxGone(p, w));
    EXPECT_NEAR(p.Param(0), c.expected, 1e-6);
  }

  // Editing keys, as the Windows test types them.
  Click(d(), w.Editor(), kLevel, 3);
  ASSERT_NE(WaitForBox(p, w).window, 0u);
  // End drops the selection and puts the caret behind the text, so the BackSpaces remove it one
  // character at a time. Those left over once the box is empty must do nothing.
  ASSERT_TRUE(X11Key(d(), XK_End));
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(X11Key(d(), XK_BackSpace));
  ASSERT_TRUE(X11Type(d(), "0.35"));
  // The window's name has to follow the typing, before Return commits anything.
  EXPECT_TRUE(Idle(p, [&] { return FindEntryBox(d(), w.Editor()).text == "0.35"; }));
  ASSERT_TRUE(X11Key(d(), XK_Return));
  ASSERT_TRUE(WaitBoxGone(p, w));
  EXPECT_NEAR(p.Param(0), 0.35f, 1e-6);
}

TEST_F(X11EditorTest, ValueEntryCancelsOnEscapeAndOnAClickElsewhere)
{
  Instance p;
  HostWindow w(d(), 70, 70);
  Open(p, w);
  p.SetParam(0, 0.6f);
  // Three ways out: 0 is Escape, 1 a left click on the bare panel, 2 a right click there.
  for (int way = 0; way < 3; ++way)
  {
    SCOPED_TRACE(way);
    Click(d(), w.Editor(), kLevel, 3);
    ASSERT_NE(WaitForBox(p, w).window, 0u);
    ASSERT_TRUE(X11Type(d(), "0.9"));
    if (way == 0)
      ASSERT_TRUE(X11Key(d(), XK_Escape));
    else
      Click(d(), w.Editor(), kBare, way == 1 ? 1 : 3);
    ASSERT_TRUE(WaitBoxGone(p, w));
    // The typed 0.9 must be discarded, leaving the value set before the loop.
    EXPECT_FLOAT_EQ(p.Param(0), 0.6f);
  }
  // The click that cancelled reached no control: the information panel is still closed.
  EXPECT_TRUE(Shows(p, w, Snapshot({"Level=0.6"}, false)));
}

TEST_F(X11EditorTest, ValueEntryOnTheSwitchOffersItsTexts)
{
  Instance p;
  HostWindow w(d(), 80, 80);
  Open(p, w);
  p.SetParam(4, 1.0f);
  Click(d(), w.Editor(), kSwitch, 3);
  EntryBox box = WaitForBox(p, w);
  ASSERT_NE(box.window, 0u);
  EXPECT_EQ(box.kind, "ComboBox");
  // The box is centred on the switch and starts at its middle: 154 - 32 = 122 for a width of 64,
  // with the top at 50.
  EXPECT_EQ(box.x, 122);
  EXPECT_EQ(box.y, 50);
  EXPECT_EQ(box.width, 64);
  EXPECT_EQ(box.text, "Dirty"); // the current value selected
  // Entry 0 is Clean.
  Click(d(), box.window, Point{box.width / 2, box.height / 4});
  // The click in the upper half picks the first entry and commits it at once, with no Return.
  ASSERT_TRUE(WaitBoxGone(p, w));
  EXPECT_EQ(p.Param(4), 0.0f);

  Click(d(), w.Editor(), kSwitch, 3);
  box = WaitForBox(p, w);
  EXPECT_EQ(box.text, "Clean");
  // Down moves the selection from Clean to Dirty. The name shows it first, and Return then accepts
  // it.
  ASSERT_TRUE(X11Key(d(), XK_Down));
  EXPECT_TRUE(Idle(p, [&] { return FindEntryBox(d(), w.Editor()).text == "Dirty"; }));
  ASSERT_TRUE(X11Key(d(), XK_Return));
  ASSERT_TRUE(WaitBoxGone(p, w));
  EXPECT_EQ(p.Param(4), 1.0f);
}

class X11EditorIdleRate : public X11EditorTest, public testing::WithParamInterface<int>
{
};

TEST_P(X11EditorIdleRate, InputAndRedrawWorkAtTheHostsRate)
{
  // Whole milliseconds between idles: 66 at 15 Hz, 40 at 25 Hz and 16 at 60 Hz.
  const int period = 1000 / GetParam();
  Instance p;
  HostWindow w(d(), 90, 90);
  p.SetParam(0, 0.5f);
  Open(p, w);
  // Idling and sleeping after every move spreads the drag over nine host ticks, instead of sending
  // all moves ahead of the first idle.
  Drag(d(), w.Editor(), kLevel, 0, -72, 9, [&] {
    p.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(period));
  });
  EXPECT_TRUE(Idle(p, [&] { return p.Param(0) == 1.0f; }, period));
  Turn(p);
  EXPECT_TRUE(Shows(p, w, Snapshot(kTurnedSets, false), period));
}

INSTANTIATE_TEST_SUITE_P(Hz, X11EditorIdleRate, testing::Values(15, 25, 60));

TEST_F(X11EditorTest, PaintedWithoutIdleAndAfterHidingAndShowing)
{
  Instance p;
  // As Ardour: a 1 x 1 unmapped parent, resized and shown after the editor opened.
  HostWindow w(d(), 100, 100, 1, 1, false);
  // Set before opening, since without idles no later change would be drawn.
  Turn(p);
  Open(p, w);
  // Until this resize the parent clips the editor to a single pixel.
  XResizeWindow(d(), w.id(), kWidth, kHeight);
  w.Map();
  const Picture expected = Snapshot(kTurnedSets, false);
  // Nothing idles the editor: the server alone paints its window, from the background.
  int differing = -1;
  auto painted = [&] { return (differing = Differing(Screenshot(d(), w.Editor()), expected)) == 0; };
  EXPECT_TRUE(WaitForServer(d(), painted)) << differing;
  // Hiding a window normally loses what it showed, so showing it again makes the server fill it
  // from the background once more.
  w.Unmap();
  w.Map();
  EXPECT_TRUE(WaitForServer(d(), painted)) << differing;
}

TEST_F(X11EditorTest, TwoInstancesWorkApart)
{
  Instance a, b;
  // Side by side without overlap: the first ends at 432 and the second starts at 500, so neither
  // covers the other's pixels or takes its clicks.
  HostWindow wa(d(), 0, 100), wb(d(), 500, 100);
  a.SetParam(0, 0.5f);
  b.SetParam(0, 0.5f);
  Open(a, wa);
  Open(b, wb);
  // One host thread serves both editors, so each must cope with the other being idled in between.
  auto both = [&] {
    a.Idle();
    b.Idle();
  };
  Drag(d(), wa.Editor(), kLevel, 0, -72, 9, both);
  EXPECT_TRUE(WaitUntil([&] { return a.Param(0) == 1.0f; }, both));
  EXPECT_EQ(b.Param(0), 0.5f);

  // Closing one editor while the other stays open must leave the second one's input and drawing
  // working, which the rest of the test checks.
  a.Close();
  EXPECT_EQ(wa.Editor(), 0u);
  Drag(d(), wb.Editor(), kLevel, 0, -36, 6, Idler(b));
  EXPECT_TRUE(Idle(b, [&] { return b.Param(0) == 0.75f; })); // a quarter turn for 36 pixels
  Turn(b);
  EXPECT_TRUE(Shows(b, wb, Snapshot(kTurnedSets, false)));
}

TEST_F(X11EditorTest, ReopeningKeepsTheStateAndDropsAnOpenBox)
{
  Instance p;
  HostWindow w(d(), 110, 110);
  Open(p, w);
  p.SetParam(0, 0.5f);
  // Ten notches down at 0.01 each take 0.5 to 0.4.
  Wheel(d(), w.Editor(), kLevel, -10);
  ASSERT_TRUE(Idle(p, [&] { return std::fabs(p.Param(0) - 0.4f) < 1e-6; }));
  Picture turned;
  // The assignment keeps the picture of the last check, the first found to differ from the
  // defaults. The reopened editor must show the same.
  ASSERT_TRUE(Idle(p, [&] { return Differing(turned = Screenshot(d(), w.Editor()), Snapshot({}, false)) > 0; }));

  Click(d(), w.Editor(), kLevel, 3);
  ASSERT_NE(WaitForBox(p, w).window, 0u);
  // Closed while the entry box is still open. The box must vanish with the editor and not come
  // back when it reopens.
  p.Close();
  EXPECT_EQ(w.Editor(), 0u);
  Open(p, w);
  EXPECT_NEAR(p.Param(0), 0.4f, 1e-6);
  EXPECT_TRUE(Shows(p, w, turned));
  EXPECT_EQ(FindEntryBox(d(), w.Editor()).window, 0u);
  Click(d(), w.Editor(), kLevel, 3);
  EXPECT_EQ(WaitForBox(p, w).kind, "Edit");
}

TEST_F(X11EditorTest, NothingIsLeftAfterClose)
{
  // Both counts are taken with the test's own connection already open, so only what the plug-in
  // and the host window add can change them.
  const int descriptors = OpenDescriptors();
  const int topLevels = X11ChildCount(d(), DefaultRootWindow(d()));
  {
    Instance p;
    HostWindow w(d(), 120, 120);
    Open(p, w);
    EXPECT_EQ(OpenDescriptors(), descriptors + 1); // the editor's own connection
    Click(d(), w.Editor(), kLevel, 3);
    ASSERT_NE(WaitForBox(p, w).window, 0u);
    p.Close();
    // Checked while the instance still lives: closing the editor has to release its windows and
    // connection, without waiting for the plug-in to be destroyed.
    EXPECT_EQ(X11ChildCount(d(), w.id()), 0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  EXPECT_EQ(X11ChildCount(d(), DefaultRootWindow(d())), topLevels);
}

TEST_F(X11EditorTest, TheHostDestroyingItsWindowFirstIsSurvived)
{
  const int descriptors = OpenDescriptors();
  Instance p;
  {
    HostWindow w(d(), 130, 130);
    Open(p, w);
    Click(d(), w.Editor(), kLevel, 3);
    ASSERT_NE(WaitForBox(p, w).window, 0u);
    // Destroying the parent takes the editor and its entry box with it on the server, while the
    // plug-in still believes its editor is open.
    w.Destroy();
    int idles = 0;
    // Ends at the sixth check, which gives the plug-in several idles to meet its missing window.
    EXPECT_TRUE(Idle(p, [&] { return ++idles > 5; }));
    p.SetParam(0, 0.3f); // a host change while the window is gone
    p.Idle();
    p.Close();
    // Even with its window gone, Close must still shut the editor's connection.
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  HostWindow again(d(), 130, 130);
  Open(p, again);
  // The value set while there was no window appears in the new one.
  EXPECT_TRUE(Shows(p, again, Snapshot({"Level=0.3"}, false)));
}
} // namespace
} // namespace x11test
