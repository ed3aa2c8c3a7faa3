/*
 * Builds a small editor panel from generated bitmaps inside a real top-level window and drives it
 * with system input or hand-delivered timer messages. The harness wires the controls to its
 * plug-in and borrows a host window; opening the editor pumps messages until the panel has
 * settled, and destruction closes it and gives the window back. Queued messages are handled when
 * the test thread dispatches them, so the input helpers drain the queue themselves and longer
 * waits go through PumpUntil.
 */
#include "EditorFixture.h"

#include "WindowInput.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace
{
void Fill(RasterMemoryBitmap& b, uint32_t (*colour)(int x, int y))
{
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.Row(y)[x] = colour(x, y);
}

LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcA(w, msg, wParam, lParam);
}

const char* HostClass()
{
  // Registering the same class name twice in a process fails, hence the flag.
  static bool registered = false;
  if (!registered)
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = "OrvanneTestHost";
    RegisterClassA(&wc);
    registered = true;
  }
  return "OrvanneTestHost";
}

// Host windows are kept for the whole run and handed out again: destroying a visible top-level
// window takes Wine two seconds without a window manager.
std::vector<HWND> gFreeHosts;

HWND TakeHostWindow(int x, int y)
{
  // The client size wanted, 472 x 397, leaves room around the panel; AdjustWindowRect then adds
  // the frame and caption.
  RECT r = {0, 0, kPanelWidth + 40, kPanelHeight + 40};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND host;
  if (gFreeHosts.empty())
  {
    host = CreateWindowExA(0, HostClass(), "Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  else
  {
    host = gFreeHosts.back();
    gFreeHosts.pop_back();
    // A reused window still has the place its last test gave it, so position and size are set
    // again.
    SetWindowPos(host, HWND_TOP, x, y, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  }
  SetForegroundWindow(host);
  // Injected keys go to the foreground window, so typing before the switch has happened would miss
  // the editor.
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == host && IsWindowVisible(host); }))
      << "the host window never became the active one";
  return host;
}

void ReturnHostWindow(HWND host) { gFreeHosts.push_back(host); }

void SendOne(INPUT in)
{
  SendInput(1, &in, sizeof in);
  DispatchPending();
}
} // namespace

TestPlug::TestPlug()
  : IEffectBase(2, "1-1 2-2", 1, "Test", "Test", "Maker", 0x10000, 0x74657374, 0x54737421, 0,
                false, true, false)
{
  Param(0)->DefineContinuous("Level", 0.5, 0.0, 1.0, 0.01);
  Param(1)->DefineEnumerated("Channel", 0, 2);
  Param(1)->AddValueText(0, "Clean");
  Param(1)->AddValueText(1, "Dirty");
}

void TestPlug::BeginHostGesture(int index) { events.push_back("begin " + std::to_string(index)); }

void TestPlug::ReportParamToHost(int index, double normalised)
{
  char text[64];
  snprintf(text, sizeof text, "automate %d %.6f", index, normalised);
  events.push_back(text);
}

void TestPlug::EndHostGesture(int index) { events.push_back("end " + std::to_string(index)); }

void TestPlug::UpdateEditorRect(int width, int height)
{
  events.push_back("rect " + std::to_string(width) + "x" + std::to_string(height));
}

RecordingControl::RecordingControl(IEffectBase* plug, const IBounds& rect)
  : IControl(plug, rect, -1, IBlendMode{BlendAlpha, 1.0f})
{
}

void RecordingControl::HandleWheel(int, int, const IMouseState&, int clicks)
{
  wheelClicks.push_back(clicks);
}

void RecordingControl::HandleKey(int, int, int key) { keys.push_back(key); }

TestBitmaps::TestBitmaps()
  : background(new RasterMemoryBitmap(kPanelWidth, kPanelHeight)),
    knob(new RasterMemoryBitmap(kKnobSize, kKnobSize * 65)),
    toggle(new RasterMemoryBitmap(kSwitchW, kSwitchH * 2)),
    overlay(new RasterMemoryBitmap(kPanelWidth, kPanelHeight))
{
  Fill(*background, [](int x, int y) -> uint32_t {
    // Red follows x, green y and blue their sum, each wrapping at 256, so a misplaced copy shows:
    // pixel (300, 20) is 0xFF2C1440.
    return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
  });
  // Each knob frame its own colour, with a marker whose height tells the frame apart.
  Fill(*knob, [](int x, int y) -> uint32_t {
    int frame = y / kKnobSize, row = y % kKnobSize;
    // The last frame reaches 64 * 3 = 192, so no channel overflows; frame 10 is 0xFF1E40E1.
    uint32_t c = 0xFF000000u | uint32_t(frame * 3) << 16 | 0x4000u | uint32_t(255 - frame * 3);
    // Frames 0 and 1 have no marker and frame 64 has 32 of its 36 rows; pairs such as 2 and 3
    // share a height and differ by colour.
    return (x < 4 && row < frame / 2) ? 0xFFFFFFFFu : c;
  });
  Fill(*toggle, [](int, int y) -> uint32_t { return y < kSwitchH ? 0xFF208020u : 0xFFE02020u; });
  Fill(*overlay, [](int x, int y) -> uint32_t {
    return ((x / 8 + y / 8) & 1) ? 0xFF101010u : 0x80F0F0F0u;
  });
}

// The controls are given raw bitmap pointers, so the TestBitmaps must outlive the harness.
EditorHarness::EditorHarness(const TestBitmaps& b, int hostX, int hostY)
{
  editor = new IEditorWindow(&plug, kPanelWidth, kPanelHeight, 0);
  editor->SetModuleInstance(GetModuleHandleA(nullptr));
  IEffectBase* p = &plug;
  editor->AddControl(new IBitmapControl(p, 0, 0, -1,
                                        IBitmapRef{b.background.get(), kPanelWidth, kPanelHeight, 1},
                                        BlendOpaque));
  editor->AddControl(new IKnobMultiControl(p, kKnobX, kKnobY, 0,
                                           IBitmapRef{b.knob.get(), kKnobSize, kKnobSize * 65, 65}));
  editor->AddControl(new ISwitchControl(p, kSwitchX, kSwitchY, 1,
                                        IBitmapRef{b.toggle.get(), kSwitchW, kSwitchH * 2, 2}));
  recorder = new RecordingControl(p, kRecorder);
  editor->AddControl(recorder);
  overlay = new IBitmapOverlayControl(p, 0, 0,
                                      IBitmapRef{b.overlay.get(), kPanelWidth, kPanelHeight, 1}, kLogo);
  editor->AddControl(overlay);
  plug.AttachEditor(editor);

  host = TakeHostWindow(hostX, hostY);
}

EditorHarness::~EditorHarness()
{
  // Closed first, so the next harness does not receive a host that still contains this editor.
  editor->CloseEditorWindow();
  ReturnHostWindow(host);
  // The members are destroyed after this body, so leftover messages are handled while the plug-in
  // still exists.
  DispatchPending();
}

HWND EditorHarness::Open()
{
  HWND w = static_cast<HWND>(editor->OpenEditorWindow(host));
  if (w)
  {
    EXPECT_TRUE(PumpUntil([&] { return Settled(*this); })) << "the first ticks paint the panel";
  }
  return w;
}

POINT EditorHarness::ScreenPoint(int x, int y) const
{
  POINT p = {x, y};
  ClientToScreen(Window(), &p);
  return p;
}

void DispatchPending()
{
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    // Turns key-downs into the character messages that text entry relies on.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void WaitAndDispatch()
{
  // The 10 ms limit makes PumpUntil test its condition again even when no message comes.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  DispatchPending();
}

bool PanelClean(const IGraphicsBase& editor)
{
  for (int i = 0; i < editor.ControlCount(); ++i)
    if (editor.Control(i)->NeedsRedraw())
      return false;
  return true;
}

bool Settled(const EditorHarness& h)
{
  // EntryState matters just while a box exists; without one, a fully drawn panel is enough.
  return PanelClean(*h.editor) &&
         (!h.editor->ValueEntryBox() || h.editor->EntryState() == EntryIdle);
}

void DeliverTicks(const EditorHarness& h, int ticks)
{
  for (int i = 0; i < ticks; ++i)
  {
    SendMessageA(h.Window(), WM_TIMER, IEditorWindow::kEditorTimerId, 0);
    DispatchPending();
  }
}

void MouseMoveTo(POINT p)
{
  SendOne(PointerMoveInput(p));
}

void MouseButton(bool right, bool down)
{
  SendOne(MouseButtonInput(right, down));
}

void MouseClick(POINT p, bool right)
{
  // MouseButton takes no position and acts where the pointer is, so the move comes first.
  MouseMoveTo(p);
  MouseButton(right, true);
  MouseButton(right, false);
}

void MouseDoubleClick(POINT p)
{
  INPUT in[] = {PointerMoveInput(p),          MouseButtonInput(false, true),
                MouseButtonInput(false, false), MouseButtonInput(false, true),
                MouseButtonInput(false, false)};
  // One call keeps other input from slipping between the five events; nothing is dispatched until
  // all are sent, unlike in MouseClick.
  SendInput(5, in, sizeof in[0]);
  DispatchPending();
}

void TypeText(const char* text)
{
  for (const char* c = text; *c; ++c)
  {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0. The cast prevents
    // sign extension: byte E9 becomes 0x00E9, not 0xFFE9.
    in.ki.wScan = static_cast<unsigned char>(*c);
    in.ki.dwFlags = KEYEVENTF_UNICODE;
    SendOne(in);
    in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendOne(in);
  }
}

void PressKey(WORD vk)
{
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  SendOne(in);
  in.ki.dwFlags = KEYEVENTF_KEYUP;
  SendOne(in);
}

std::vector<uint32_t> CaptureWindow(HWND window, int width, int height)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  ReadWindowPixels(window, width, height, pixels.data());
  return pixels;
}

HWND FindValueEntryBox(HWND editorWindow)
{
  return GetDlgItem(editorWindow, IEditorWindow::kValueEntryId);
}

std::string WindowClass(HWND w)
{
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

std::string WindowText(HWND w)
{
  // Holds 127 characters and a terminator; longer text is cut, and a failed call leaves an empty
  // string.
  char text[128] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}
