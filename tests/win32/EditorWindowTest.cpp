// The editor window under a real window system: a top-level host window, the editor as its child,
// real input through SendInput where the system's own input processing matters (capture, double
// clicks, focus, typing) and posted messages where the exact message content is the point.

#include <gtest/gtest.h>

#include <algorithm>

#include "EditorFixture.h"
#include "controls/IControl.h"
#include "core/GrowBuffer.h"

namespace
{
class EditorWindowTest : public ::testing::Test
{
protected:
  static TestBitmaps* bitmaps;
  static void SetUpTestSuite() { bitmaps = new TestBitmaps; }
  static void TearDownTestSuite() { delete bitmaps; }

  void SetUp() override { h.reset(new EditorHarness(*bitmaps)); }
  void TearDown() override
  {
    h.reset();
    // Nothing outlives an editor: no window of ours, no class registration.
    EXPECT_EQ(IEditorWindow::WindowClassUsers(), 0);
  }

  std::unique_ptr<EditorHarness> h;
};
TestBitmaps* EditorWindowTest::bitmaps = nullptr;

bool ClassRegistered()
{
  WNDCLASSA wc;
  return GetClassInfoA(GetModuleHandleA(nullptr), IEditorWindow::kWindowClassName, &wc) != 0;
}

BOOL CALLBACK CountChild(HWND, LPARAM count)
{
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int ChildCount(HWND parent)
{
  int n = 0;
  EnumChildWindows(parent, CountChild, reinterpret_cast<LPARAM>(&n));
  return n;
}

std::vector<std::string> GestureEvents(const TestPlug& plug)
{
  std::vector<std::string> kinds;
  for (const std::string& e : plug.events)
    kinds.push_back(e.substr(0, e.find(' ')));
  // Consecutive automations collapse to one, so the order reads begin, automate, end.
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

// Records how the value-entry box (child id 99) was created on this thread.
class CreationSpy
{
public:
  CreationSpy()
  {
    sLast = {};
    mHook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~CreationSpy() { UnhookWindowsHookEx(mHook); }
  CREATESTRUCTA Last() const { return sLast; }

private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
  {
    if (code == HCBT_CREATEWND)
    {
      const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
      if (cs->hMenu == reinterpret_cast<HMENU>(static_cast<INT_PTR>(IEditorWindow::kValueEntryId)))
        sLast = *cs;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static CREATESTRUCTA sLast;
  HHOOK mHook;
};
CREATESTRUCTA CreationSpy::sLast = {};

// Right-clicks a control and answers the box that opened for it.
HWND OpenBoxAt(EditorHarness& h, int x, int y)
{
  MouseClick(h.ScreenPoint(x, y), true);
  PumpUntil([&] { return FindValueEntryBox(h.Window()) != nullptr; });
  return FindValueEntryBox(h.Window());
}

// Clicks into the box so that it takes the focus, as the user does before typing.
void FocusBox(EditorHarness& h, HWND box)
{
  RECT r;
  GetWindowRect(box, &r);
  MouseClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  PumpUntil([&] { return h.editor->EntryState() == EntryEditing; });
}

int gThreadTimerTicks = 0;
void CALLBACK CountThreadTimer(HWND, UINT, UINT_PTR, DWORD) { ++gThreadTimerTicks; }

// Dispatches one message at a time, so that a WM_PAINT that keeps coming back cannot hold the
// loop, until a thread timer of 20 ms has fired `ticks` times; answers the paints the window
// received meanwhile. A timer fires only once no paint is pending, so a paint that never ends
// keeps it silent and the wait runs into its bound.
int PaintsUntilThreadTimerTicks(HWND w, int ticks)
{
  gThreadTimerTicks = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, CountThreadTimer);
  int paints = 0;
  WaitUntil([&] { return gThreadTimerTicks >= ticks; },
            [&] {
              MSG msg;
              if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
              {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
                return;
              }
              if (msg.message == WM_PAINT && msg.hwnd == w)
                ++paints;
              TranslateMessage(&msg);
              DispatchMessageA(&msg);
            });
  KillTimer(nullptr, timer);
  return paints;
}
} // namespace

TEST_F(EditorWindowTest, OpensAChildWindowOfTheSharedClass)
{
  HWND w = h->Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(h->editor->HasWindow());
  EXPECT_EQ(GetParent(w), h->host);
  EXPECT_EQ(WindowClass(w), IEditorWindow::kWindowClassName);
  EXPECT_EQ(WindowText(w), "Orvanne");
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetClassLongA(w, GCL_STYLE) & CS_DBLCLKS);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, kPanelWidth);
  EXPECT_EQ(r.bottom - r.top, kPanelHeight);

  h->editor->CloseEditorWindow();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(h->editor->HasWindow());
  EXPECT_FALSE(ClassRegistered());
}

TEST_F(EditorWindowTest, AFailedCreationReleasesTheClass)
{
  // A child window needs a parent: creation fails, and nothing stays registered.
  EXPECT_EQ(h->editor->OpenEditorWindow(nullptr), nullptr);
  EXPECT_FALSE(h->editor->HasWindow());
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 0);
  EXPECT_FALSE(ClassRegistered());
  // The next attempt with a proper parent works.
  EXPECT_NE(h->Open(), nullptr);
}

TEST_F(EditorWindowTest, TwoEditorsShareOneClassRegistration)
{
  EditorHarness second(*bitmaps, 520, 0);
  ASSERT_NE(h->Open(), nullptr);
  ASSERT_NE(second.Open(), nullptr);
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 2);
  EXPECT_TRUE(ClassRegistered());

  h->editor->CloseEditorWindow();
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 1);
  EXPECT_TRUE(ClassRegistered()) << "the other editor still uses the class";
  // The remaining editor keeps working.
  MouseClick(second.ScreenPoint(kSwitchX + 5, kSwitchY + 5));
  EXPECT_TRUE(PumpUntil([&] { return second.Channel() == 1.0; }));

  second.editor->CloseEditorWindow();
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 0);
  EXPECT_FALSE(ClassRegistered());
}

TEST_F(EditorWindowTest, ReopeningWhileOpenKeepsPlacementAndLeavesOneWindow)
{
  HWND first = h->Open();
  SetWindowPos(first, nullptr, 12, 7, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT before;
  GetWindowRect(first, &before);

  HWND second = static_cast<HWND>(h->editor->OpenEditorWindow(h->host));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(ChildCount(h->host), 1);
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 1);
  RECT after;
  GetWindowRect(second, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 300);
  EXPECT_EQ(after.bottom - after.top, 200);
}

TEST_F(EditorWindowTest, ReopeningAfterTheHostDestroyedTheWindowStartsAtTheDefaultPlacement)
{
  HWND first = h->Open();
  SetWindowPos(first, nullptr, 12, 7, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  // The host tore its frame's children down without closing the editor: the old handle is dead,
  // and there is no placement to keep.
  DestroyWindow(first);
  HWND second = static_cast<HWND>(h->editor->OpenEditorWindow(h->host));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 1);
  RECT r;
  GetWindowRect(second, &r);
  POINT topLeft = {r.left, r.top};
  ScreenToClient(h->host, &topLeft);
  EXPECT_EQ(topLeft.x, 0);
  EXPECT_EQ(topLeft.y, 0);
  EXPECT_EQ(r.right - r.left, kPanelWidth);
  EXPECT_EQ(r.bottom - r.top, kPanelHeight);
}

TEST_F(EditorWindowTest, ScreenShowsTheSurfacePixelForPixel)
{
  h->plug.SetParameterFromGUI(0, 0.75);
  h->editor->ShowParamValue(0, 0.75, true);
  h->editor->ShowParamValue(1, 1.0, true);
  HWND w = h->Open();
  std::vector<uint32_t> screen = CaptureWindow(w, kPanelWidth, kPanelHeight);
  const uint32_t* surface = h->editor->SurfacePixels();
  ASSERT_NE(surface, nullptr);
  int differing = 0;
  for (size_t i = 0; i < screen.size(); ++i)
    differing += screen[i] != (surface[i] & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
  // The knob shows the frame for 0.75 (frame 49), not the background.
  size_t knobCentre = static_cast<size_t>(kKnobY + 18) * kPanelWidth + kKnobX + 18;
  EXPECT_EQ(screen[knobCentre], bitmaps->knob->Row(48 * kKnobSize + 18)[18] & 0xFFFFFFu);
}

TEST_F(EditorWindowTest, DraggingTheKnobUpTwiceItsHeightTurnsItFullyUpInOneGesture)
{
  h->Open();
  ASSERT_DOUBLE_EQ(h->Level(), 0.5);
  POINT p = h->ScreenPoint(kKnobX + 18, kKnobY + 30);
  MouseMoveTo(p);
  MouseButton(false, true);
  // Upwards in 8-pixel steps and on above the panel's edge: the capture keeps the drag going.
  for (int dy = 8; dy <= 72; dy += 8)
    MouseMoveTo(POINT{p.x, p.y - dy});
  MouseButton(false, false);
  EXPECT_TRUE(PumpUntil([&] { return !h->plug.events.empty() && h->plug.events.back() == "end 0"; }));

  EXPECT_DOUBLE_EQ(h->Level(), 1.0);
  EXPECT_EQ(GestureEvents(h->plug), (std::vector<std::string>{"begin", "automate", "end"}));
  EXPECT_EQ(h->plug.events.back(), "end 0");
  EXPECT_EQ(GetCapture(), nullptr);
  // The next ticks repaint the knob with its last frame.
  EXPECT_TRUE(PumpUntil([&] { return Settled(*h); }));
  std::vector<uint32_t> screen = CaptureWindow(h->Window(), kPanelWidth, kPanelHeight);
  size_t knobCentre = static_cast<size_t>(kKnobY + 18) * kPanelWidth + kKnobX + 18;
  EXPECT_EQ(screen[knobCentre], bitmaps->knob->Row(64 * kKnobSize + 18)[18] & 0xFFFFFFu);
}

TEST_F(EditorWindowTest, MovingWithAButtonHeldOutsideOurCaptureDragsNothing)
{
  HWND w = h->Open();
  // A press that never reached the panel: no capture, so a move with the button held is ignored.
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kKnobX + 18, kKnobY + 10));
  DispatchPending();
  EXPECT_DOUBLE_EQ(h->Level(), 0.5);
  EXPECT_TRUE(h->plug.events.empty()) << ::testing::PrintToString(h->plug.events);
}

TEST_F(EditorWindowTest, DoubleClickRestoresTheFirstShownValue)
{
  h->Open();
  h->plug.SetParameterFromGUI(0, 0.8);
  h->editor->ShowParamValue(0, 0.8, true);
  h->plug.events.clear();
  MouseDoubleClick(h->ScreenPoint(kKnobX + 18, kKnobY + 18));
  // Both releases end a gesture, whether or not the system saw a double click.
  EXPECT_TRUE(PumpUntil(
      [&] { return std::count(h->plug.events.begin(), h->plug.events.end(), "end 0") == 2; }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.5);
  // First click: begin and end; the double click pushes the default and the second release ends
  // once more, with no second begin.
  EXPECT_EQ(h->plug.events,
            (std::vector<std::string>{"begin 0", "end 0", "automate 0 0.500000", "end 0"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditorWindowTest, WheelNotchesBecomeWholeClicksAtWindowCoordinates)
{
  HWND w = h->Open();
  POINT inRecorder = h->ScreenPoint(kRecorder.left + 5, kRecorder.top + 5);
  for (short delta : {static_cast<short>(-240), static_cast<short>(100), static_cast<short>(-119),
                      static_cast<short>(360)})
    PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(inRecorder.x, inRecorder.y));
  DispatchPending();
  EXPECT_EQ(h->recorder->wheelClicks, (std::vector<int>{-2, 0, 0, 3}));

  // On the knob one notch is 0.01, and the wheel sends no gesture.
  POINT onKnob = h->ScreenPoint(kKnobX + 18, kKnobY + 18);
  PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(onKnob.x, onKnob.y));
  DispatchPending();
  EXPECT_NEAR(h->Level(), 0.51, 1e-12);
  EXPECT_EQ(h->plug.events, (std::vector<std::string>{"automate 0 0.510000"}));
}

TEST_F(EditorWindowTest, KeysMapToTheirNumbersOthersGoNowhereAndLeavingReachesControls)
{
  HWND w = h->Open();
  const POINT inRecorder = h->ScreenPoint(kRecorder.left + 5, kRecorder.top + 5);
  SetCursorPos(inRecorder.x, inRecorder.y);
  ASSERT_TRUE(PumpUntil([&] {
    POINT p;
    return GetCursorPos(&p) && p.x == inRecorder.x && p.y == inRecorder.y;
  }));
  struct Case
  {
    WPARAM vk;
    int key; // -1: not delivered
  } cases[] = {{VK_SPACE, 0}, {VK_UP, 1},    {VK_DOWN, 2},  {VK_LEFT, 3},   {VK_RIGHT, 4},
               {'0', 5},      {'9', 14},     {'A', 15},     {'Z', 40},      {VK_NUMPAD1, 15},
               {VK_F11, 40},  {VK_RETURN, -1}, {VK_NUMPAD0, -1}, {VK_F12, -1}, {VK_ESCAPE, -1}};
  std::vector<int> expected;
  for (const Case& c : cases)
  {
    PostMessageA(w, WM_KEYDOWN, c.vk, 1);
    if (c.key >= 0)
      expected.push_back(c.key);
  }
  DispatchPending();
  EXPECT_EQ(h->recorder->keys, expected);

  // The pointer leaving the window reaches every control.
  PostMessageA(w, WM_MOUSELEAVE, 0, 0);
  DispatchPending();
  EXPECT_EQ(h->recorder->leaves, 1);
}

TEST_F(EditorWindowTest, ClicksOpenAndCloseTheOverlayAndToggleTheSwitch)
{
  h->Open();
  MouseClick(h->ScreenPoint(kSwitchX + 5, kSwitchY + 5));
  EXPECT_TRUE(PumpUntil([&] { return h->Channel() == 1.0; }));
  MouseClick(h->ScreenPoint(kSwitchX + 5, kSwitchY + 5));
  EXPECT_TRUE(PumpUntil([&] { return h->Channel() == 0.0; }));

  MouseClick(h->ScreenPoint(kLogo.left + 10, kLogo.top + 10));
  EXPECT_TRUE(PumpUntil([&] { return h->overlay->Value() >= 0.5 && Settled(*h); }));
  // (12, 4) lies on an opaque square of the overlay.
  const size_t probe = 4 * kPanelWidth + 12;
  EXPECT_EQ(CaptureWindow(h->Window(), kPanelWidth, kPanelHeight)[probe], 0x101010u);
  // While shown the panel covers everything: a click on the knob closes it instead of turning it.
  MouseClick(h->ScreenPoint(kKnobX + 18, kKnobY + 18));
  EXPECT_TRUE(PumpUntil([&] { return h->overlay->Value() < 0.5; }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.5);
  EXPECT_TRUE(PumpUntil([&] { return Settled(*h); }));
  EXPECT_EQ(CaptureWindow(h->Window(), kPanelWidth, kPanelHeight)[probe],
            bitmaps->background->Row(4)[12] & 0xFFFFFFu);
}

TEST_F(EditorWindowTest, RightClickOnAKnobOpensACentredEditBoxAndEnterAppliesTheText)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowClass(box), "Edit");
  char shown[32];
  h->plug.Param(0)->FormatValue(h->plug.Param(0)->Value(), false, shown);
  EXPECT_EQ(WindowText(box), shown);
  RECT r;
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, h->Window(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.right - r.left, 36);
  EXPECT_EQ(r.bottom - r.top, 36);
  EXPECT_EQ(r.left, kKnobX);
  EXPECT_EQ(r.top, kKnobY);
  EXPECT_EQ(h->editor->EntryState(), EntryIdle) << "the focus is not moved";
  h->plug.events.clear();

  FocusBox(*h, box);
  ASSERT_EQ(h->editor->EntryState(), EntryEditing);
  SendMessageA(box, EM_SETSEL, 0, -1);
  TypeText("0.25");
  PressKey(VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.25);
  EXPECT_EQ(h->plug.events, (std::vector<std::string>{"automate 0 0.250000"}));
  EXPECT_EQ(h->editor->ValueEntryBox(), nullptr);
}

TEST_F(EditorWindowTest, CommittedTextIsReadUpTo31CharactersAndClamped)
{
  h->Open();
  struct Case
  {
    const char* typed;
    double level;
  } cases[] = {
    {"7", 1.0},                                           // beyond the maximum
    {"abc", 0.0},                                         // not a number
    {"  0.25xyz", 0.25},                                  // reading stops at the first misfit
    {"-3", 0.0},                                          // below the minimum
    {"1e999", 1.0},                                       // overflowing: the maximum
    {"nan", 0.0},                                         // words are not numbers
    {"inf", 0.0},
    {"0x10", 0.0},                                        // no hexadecimal: "0", then a misfit
    {"5e-1x", 0.5},
    {".75", 0.75},
    // Only 31 characters reach the parser: 31 zeros read as 0, not as 5.
    {"00000000000000000000000000000005", 0.0},
    {"0000000000000000000000000000000.3", 0.0},
  };
  for (const Case& c : cases)
  {
    HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
    ASSERT_NE(box, nullptr) << c.typed;
    FocusBox(*h, box);
    SendMessageA(box, EM_SETSEL, 0, -1);
    TypeText(c.typed);
    PressKey(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; })) << c.typed;
    EXPECT_NEAR(h->Level(), c.level, 1e-12) << c.typed;
  }
}

TEST_F(EditorWindowTest, TheSwitchOffersItsValueTextsInADropDownList)
{
  h->editor->ShowParamValue(1, 1.0, true);
  h->plug.Param(1)->SetValue(1.0);
  h->Open();
  CreationSpy spy;
  HWND box = OpenBoxAt(*h, kSwitchX + 15, kSwitchY + 15);
  CREATESTRUCTA created = spy.Last();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowClass(box), "ComboBox");
  ASSERT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 2);
  char item[32];
  SendMessageA(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Clean");
  SendMessageA(box, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Dirty");
  EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 1);

  RECT r;
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, h->Window(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_EQ(r.left, kSwitchX + 15 - 32);
  EXPECT_EQ(r.top, kSwitchY + 15) << "top edge on the switch's centre line";
  // Created 36 x (2 + 1) pixels tall, the dropped list included; how far the list really drops
  // is the system's choice.
  EXPECT_EQ(created.cy, 108);
  EXPECT_EQ(created.cx, 64);

  // The user opens the list and picks "Clean"; the pick applies it and closes the list.
  h->plug.events.clear();
  GetWindowRect(box, &r);
  MouseClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box, &info));
  RECT list;
  GetWindowRect(info.hwndList, &list);
  MouseClick(POINT{(list.left + list.right) / 2, list.top + 4});
  EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; }));
  EXPECT_EQ(h->Channel(), 0.0);
  EXPECT_EQ(h->plug.events, (std::vector<std::string>{"automate 1 0.000000"}));
}

TEST_F(EditorWindowTest, RightClickOnThePanelCancelsAnOpenBox)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  h->plug.events.clear();
  FocusBox(*h, box);
  SendMessageA(box, EM_SETSEL, 0, -1);
  TypeText("0.9");
  // With the box focused the panel neither paints nor takes the mouse: a dirty control stays so.
  h->editor->ShowParamValue(0, 0.6, true);
  DeliverTicks(*h, 3);
  EXPECT_TRUE(h->editor->Control(1)->NeedsRedraw());
  MouseClick(h->ScreenPoint(10, 300), true);
  EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.5);
  EXPECT_TRUE(h->plug.events.empty()) << ::testing::PrintToString(h->plug.events);
}

TEST_F(EditorWindowTest, RightClickOnThePanelAlsoCancelsAnUnfocusedBox)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(h->editor->EntryState(), EntryIdle);
  h->plug.events.clear();
  // The press only asks for cancellation: it opens no new box for the switch under it.
  MouseClick(h->ScreenPoint(kSwitchX + 15, kSwitchY + 15), true);
  EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; }));
  DeliverTicks(*h, 3);
  EXPECT_EQ(FindValueEntryBox(h->Window()), nullptr);
  EXPECT_DOUBLE_EQ(h->Channel(), 0.0);
}

TEST_F(EditorWindowTest, ClosingWithAnOpenBoxLeavesNothingAndTheNextBoxWorks)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  FocusBox(*h, box);
  h->editor->CloseEditorWindow();
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(h->editor->ValueEntryBox(), nullptr);
  EXPECT_EQ(h->editor->EntryState(), EntryIdle);
  EXPECT_EQ(ChildCount(h->host), 0);
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 0);

  // Reopened, the editor keeps its state and value entry works again.
  h->editor->ShowParamValue(0, 0.7, true);
  h->plug.Param(0)->SetValue(0.7);
  h->Open();
  box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  FocusBox(*h, box);
  SendMessageA(box, EM_SETSEL, 0, -1);
  TypeText("0.4");
  PressKey(VK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return FindValueEntryBox(h->Window()) == nullptr; }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.4);
}

TEST_F(EditorWindowTest, ResizingAChildEditorResizesItsParentToo)
{
  HWND w = h->Open();
  RECT hostBefore;
  GetWindowRect(h->host, &hostBefore);
  h->editor->ResizeEditor(kPanelWidth + 20, kPanelHeight - 10);
  RECT own, hostAfter;
  GetWindowRect(w, &own);
  GetWindowRect(h->host, &hostAfter);
  EXPECT_EQ(own.right - own.left, kPanelWidth + 20);
  EXPECT_EQ(own.bottom - own.top, kPanelHeight - 10);
  EXPECT_EQ(hostAfter.right - hostAfter.left, hostBefore.right - hostBefore.left + 20);
  EXPECT_EQ(hostAfter.bottom - hostAfter.top, hostBefore.bottom - hostBefore.top - 10);
  EXPECT_EQ(h->editor->Width(), kPanelWidth + 20);
  EXPECT_EQ(h->plug.events.back(), "rect 452x347");
  EXPECT_EQ(h->editor->ControlCount(), 0) << "the plug-in rebuilds its panel";
}

TEST_F(EditorWindowTest, ResizingClosesABoxWhoseControlGoesAway)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  h->plug.events.clear();
  // The resize empties the panel, so the box's control no longer exists: nothing may be
  // committed to it afterwards.
  h->editor->ResizeEditor(kPanelWidth, kPanelHeight);
  EXPECT_EQ(h->editor->ValueEntryBox(), nullptr);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(h->editor->EntryState(), EntryIdle);
  SendMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
  DeliverTicks(*h, 3);
  EXPECT_EQ(h->editor->EntryState(), EntryIdle);
  EXPECT_DOUBLE_EQ(h->Level(), 0.5);
  EXPECT_EQ(h->plug.events, (std::vector<std::string>{"rect 432x357"}));
}

TEST_F(EditorWindowTest, AnExposedPanelWithoutControlsCountsAsPainted)
{
  HWND w = h->Open();
  // Right after a resize the panel is empty until the plug-in rebuilds it, and drawing an empty
  // panel presents nothing. The exposed area must still be validated, or WM_PAINT comes back at
  // once, forever, and no timer of the thread (ours or the host's) fires again.
  h->editor->ResizeEditor(kPanelWidth, kPanelHeight);
  ASSERT_EQ(h->editor->ControlCount(), 0);
  InvalidateRect(w, nullptr, FALSE);
  int paints = PaintsUntilThreadTimerTicks(w, 3);
  EXPECT_LE(paints, 2);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  EXPECT_GE(gThreadTimerTicks, 3);
}

TEST_F(EditorWindowTest, AnUnfocusedBoxFollowsTheParameterAndFocusLossResumesThePanel)
{
  h->Open();
  HWND box = OpenBoxAt(*h, kKnobX + 18, kKnobY + 18);
  ASSERT_NE(box, nullptr);
  char text[32];

  // Not focused: a value from the host repaints the panel, and the tick after that reloads the
  // box text from the parameter.
  h->plug.Param(0)->SetValue(0.7);
  h->editor->ShowParamValue(0, 0.7, true);
  h->plug.Param(0)->FormatValue(0.7, false, text);
  EXPECT_TRUE(PumpUntil([&] { return WindowText(box) == text; }));

  // Focused, the panel is suspended; losing the focus leaves the box open and the panel working.
  FocusBox(*h, box);
  ASSERT_EQ(h->editor->EntryState(), EntryEditing);
  SetFocus(h->host);
  // Unfocused, the ticks run the panel again; one that finds the knob dirty asks the next one to
  // reload the box text, so the state is idle again only once the panel has settled.
  EXPECT_TRUE(PumpUntil([&] { return Settled(*h); }));
  EXPECT_EQ(FindValueEntryBox(h->Window()), box);
  h->editor->ShowParamValue(0, 0.3, true);
  EXPECT_TRUE(PumpUntil([&] { return !h->editor->Control(1)->NeedsRedraw(); }));
  EXPECT_DOUBLE_EQ(h->Level(), 0.7) << "nothing was committed";
}

TEST_F(EditorWindowTest, ResizingAWindowThatIsNoChildLeavesItsOwnerAlone)
{
  HWND w = h->Open();
  SetWindowLongA(w, GWL_STYLE, (GetWindowLongA(w, GWL_STYLE) & ~WS_CHILD) | WS_POPUP);
  RECT hostBefore;
  GetWindowRect(h->host, &hostBefore);
  h->editor->ResizeEditor(kPanelWidth - 32, kPanelHeight + 8);
  RECT own, hostAfter;
  GetWindowRect(w, &own);
  GetWindowRect(h->host, &hostAfter);
  EXPECT_EQ(own.right - own.left, kPanelWidth - 32);
  EXPECT_EQ(own.bottom - own.top, kPanelHeight + 8);
  EXPECT_EQ(hostAfter.right - hostAfter.left, hostBefore.right - hostBefore.left);
  EXPECT_EQ(hostAfter.bottom - hostAfter.top, hostBefore.bottom - hostBefore.top);
}
