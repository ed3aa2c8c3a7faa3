/*
 * Hosts a plug-in's editor in a Win32 frame window and plays scripted mouse and keyboard actions
 * on it. Open creates the frame, hands it to the plug-in through effEditOpen and waits for the
 * editor's timer; Run then turns a script line into injected input or a report. After input, Run
 * ends in Settle, which repeats Pump until the editor has ticked often enough, so the next line
 * meets a finished state. The stored width and height follow the plug-in's resize requests,
 * because screenshots read that area.
 */
#include "EditorMode.h"
#include "EditorScript.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "PluginModule.h"
#include "WindowInput.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

namespace
{
constexpr int kValueEntryId = 99;
// Ticks of the editor's own timer after an action: one to carry out a request of the value-entry
// box, two to paint what changed (a control that asked for its redraw is drawn twice).
constexpr int kSettleTicks = 3;
// A timer that stays silent this long has stopped: the editor no longer redraws.
constexpr DWORD kTimerPatienceMs = 20000;
constexpr DWORD kIdlePeriodMs = 20; // how often the host sends effEditIdle

LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcA(w, msg, wParam, lParam);
}

class EditorHost : public ScriptedEditor
{
public:
  explicit EditorHost(AEffect* effect) : mEffect(effect) {}
  // The size callback captures this, so it is cleared before the frame and the object go; a later
  // resize request would otherwise reach a dead host.
  ~EditorHost()
  {
    gSizeWindow = nullptr;
    if (mFrame)
      DestroyWindow(mFrame);
  }

  bool Open() override;
  void Close() override;
  // audioMasterSizeWindow: the frame's client area takes the editor's new size.
  bool SizeWindow(int width, int height);
  // Runs the message loop, idling the editor as hosts do, for the given time.
  void Idle(int milliseconds) override;
  // Runs the message loop until the editor window has received `ticks` timer messages. A timer
  // message comes only when the queue holds nothing else, so by then all input sent before has
  // been handled, and what it changed painted, however slowly a loaded machine delivers it.
  // False when the timer stopped.
  bool Settle(int ticks = kSettleTicks);
  bool Run(const std::string& line, int lineNumber) override;

private:
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
  {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, 0.0f);
  }
  // Looked up afresh on each call instead of cached, because reopen replaces the child window
  // while the frame stays.
  HWND Editor() const { return mFrame ? GetWindow(mFrame, GW_CHILD) : nullptr; }
  HWND EntryBox() const { return Editor() ? GetDlgItem(Editor(), kValueEntryId) : nullptr; }
  POINT Screen(int x, int y) const
  {
    POINT p = {x, y};
    ClientToScreen(Editor() ? Editor() : mFrame, &p);
    return p;
  }
  bool Screenshot(const std::string& path);
  // Dispatches the queued messages (waiting up to `waitMs` for the first); answers how many were
  // timer messages for the editor window.
  int Pump(DWORD waitMs);

  AEffect* mEffect;
  DWORD mNextIdle = 0;
  HWND mFrame = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

void SendOne(INPUT in)
{
  SendInput(1, &in, sizeof in);
}

void MoveTo(POINT p)
{
  SendOne(PointerMoveInput(p));
}

void Button(bool right, bool down)
{
  SendOne(MouseButtonInput(right, down));
}

// A nonzero vk presses that virtual key; with vk 0 the character travels in wScan under
// KEYEVENTF_UNICODE, independent of the keyboard layout. The release keeps that flag, so it
// matches the press.
void Key(WORD vk, wchar_t unicode)
{
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = unicode;
  in.ki.dwFlags = vk ? 0 : KEYEVENTF_UNICODE;
  SendOne(in);
  in.ki.dwFlags |= KEYEVENTF_KEYUP;
  SendOne(in);
}

// Returns 0 for a name it cannot resolve, which Run reports as a failed line. The table must keep
// the order of the names in ScriptKeyIndex: "tab" is index 2 there, VK_TAB entry 2 here.
WORD KeyCode(const std::string& name)
{
  static const WORD keys[kScriptKeyCount] = {VK_RETURN, VK_ESCAPE, VK_TAB,  VK_UP,
                                             VK_DOWN,   VK_LEFT,   VK_RIGHT, VK_SPACE,
                                             VK_BACK,   VK_DELETE, VK_HOME,  VK_END};
  const int named = ScriptKeyIndex(name);
  if (named >= 0)
    return keys[named];
  if (name.size() == 1)
  {
    SHORT vk = VkKeyScanA(name[0]);
    if (vk != -1)
      return static_cast<WORD>(vk & 0xFF);
  }
  return 0;
}

bool EditorHost::Open()
{
  if (!QueryEditorRect(mEffect, mWidth, mHeight))
    return false;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "VsthostEditorFrame";
  RegisterClassA(&wc);
  RECT frame = {0, 0, mWidth, mHeight};
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  // The rectangle grows outwards from the client area, so left and top turn negative and the outer
  // size is the difference of the edges, not right and bottom alone.
  AdjustWindowRect(&frame, style, FALSE);
  mFrame = CreateWindowExA(0, wc.lpszClassName, "vsthost editor", style, 64, 64,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!mFrame)
  {
    fprintf(stderr, "vsthost: cannot create the host window\n");
    return false;
  }
  // Injected keystrokes go to the foreground window's thread, so the frame has to be in front.
  SetForegroundWindow(mFrame);
  // Set before effEditOpen, so a resize asked for while the editor opens is already answered.
  gSizeWindow = [this](int width, int height) { return SizeWindow(width, height); };
  VstIntPtr opened = Dispatch(effEditOpen, 0, 0, mFrame);
  Say("editor.open=%lld", static_cast<long long>(opened));
  if (!opened || !Editor())
  {
    fprintf(stderr, "vsthost: effEditOpen made no window\n");
    return false;
  }
  if (!Settle())
  {
    fprintf(stderr, "vsthost: the editor's timer does not run\n");
    return false;
  }
  return true;
}

// Zero or negative sizes and calls without a frame are refused, leaving the stored size alone.
// Screenshot sizes its bitmap from it, so it changes together with the window.
bool EditorHost::SizeWindow(int width, int height)
{
  if (!mFrame || width <= 0 || height <= 0)
    return false;
  mWidth = width;
  mHeight = height;
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(mFrame, GWL_STYLE)), FALSE);
  return SetWindowPos(mFrame, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE) != 0;
}

void EditorHost::Close()
{
  // The frame stays, so reopen can use it again; children=1 in the output tells that the editor
  // left a window behind.
  Dispatch(effEditClose);
  Say("editor.closed children=%d", Editor() ? 1 : 0);
}

// One turn of the host loop: wait, drain the queue, then send effEditIdle at most once. The wait
// ends as soon as input arrives, so waitMs is an upper limit.
int EditorHost::Pump(DWORD waitMs)
{
  MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
  int ticks = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    ticks += msg.message == WM_TIMER && msg.hwnd == Editor();
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The signed difference stays right when the 32-bit tick count wraps. With the next idle due at
  // 4 and the clock at 0xFFFFFFF8 it is -12, not yet due; at 6 it is 2, due.
  if (static_cast<LONG>(GetTickCount() - mNextIdle) >= 0)
  {
    Dispatch(effEditIdle);
    mNextIdle = GetTickCount() + kIdlePeriodMs;
  }
  return ticks;
}

void EditorHost::Idle(int milliseconds)
{
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  do
    Pump(kIdlePeriodMs);
  while (static_cast<LONG>(GetTickCount() - end) < 0);
}

// A turn with a tick restarts the patience period, so a slow timer may take long in total; only an
// unbroken silence longer than kTimerPatienceMs fails.
bool EditorHost::Settle(int ticks)
{
  DWORD lastTick = GetTickCount();
  for (int seen = 0; seen < ticks;)
  {
    int n = Pump(kIdlePeriodMs);
    if (n > 0)
      lastTick = GetTickCount();
    else if (GetTickCount() - lastTick > kTimerPatienceMs)
      return false;
    seen += n;
  }
  return true;
}

bool EditorHost::Screenshot(const std::string& path)
{
  HWND editor = Editor();
  if (!editor)
    return false;
  RasterMemoryBitmap picture(mWidth, mHeight);
  if (!picture.Pixels())
    return false;
  // The window has no alpha to keep: the file is written as RGB, whatever the alpha byte holds.
  if (!ReadWindowPixels(editor, mWidth, mHeight, picture.Pixels()))
    return false;
  return raster::WritePngFile(picture, raster::PngAlpha::Drop, HostPath(path).c_str());
}

// Returns true for a line without an action. Coordinates are parsed in the branch conditions, so
// "click 10" matches no branch, falls through to the last else and is reported.
bool EditorHost::Run(const std::string& line, int lineNumber)
{
  std::string op, rest;
  if (!SplitScriptLine(line, op, rest))
    return true;
  std::istringstream args(rest);
  int x = 0, y = 0;
  bool ok = true;

  if (op == "wait")
  {
    int ticks = 0;
    ok = static_cast<bool>(args >> ticks) && ticks > 0 && Settle(ticks);
    if (!ok)
      fprintf(stderr, "vsthost: editor script line %d cannot be run: %s\n", lineNumber,
              line.c_str());
    return ok;
  }
  if (op == "move" && (args >> x >> y))
    MoveTo(Screen(x, y));
  else if (op == "down" || op == "up")
    Button(rest == "right", op == "down");
  else if (op == "click" && (args >> x >> y))
  {
    std::string which;
    args >> which;
    MoveTo(Screen(x, y));
    Button(which == "right", true);
    Button(which == "right", false);
  }
  else if (op == "dblclick" && (args >> x >> y))
  {
    // One batch: no delay on a loaded machine can stretch the clicks beyond the double-click
    // time.
    INPUT clicks[] = {PointerMoveInput(Screen(x, y)), MouseButtonInput(false, true),
                      MouseButtonInput(false, false), MouseButtonInput(false, true),
                      MouseButtonInput(false, false)};
    SendInput(5, clicks, sizeof clicks[0]);
  }
  else if (op == "drag" && (args >> x >> y))
  {
    int dx = 0, dy = 0, steps = 8;
    ok = static_cast<bool>(args >> dx >> dy);
    if (!(args >> steps) || steps < 1)
      steps = 8;
    MoveTo(Screen(x, y));
    Button(false, true);
    for (int i = 1; i <= steps; ++i)
    {
      // Multiplying before dividing keeps the rounding small: dx 10 in 4 steps gives offsets 2, 5,
      // 7 and 10, ending exactly on the target. Pumping in between matters because Windows merges
      // waiting mouse moves into one.
      MoveTo(Screen(x + dx * i / steps, y + dy * i / steps));
      Pump(0);
    }
    Button(false, false);
  }
  else if (op == "wheel" && (args >> x >> y))
  {
    int delta = 0;
    ok = static_cast<bool>(args >> delta);
    POINT p = Screen(x, y);
    // Posted straight to the editor, so focus does not decide who gets it. The high word of wParam
    // carries the signed delta, -120 as 0xFF88, and lParam takes screen coordinates, unlike button
    // and move messages.
    PostMessageA(Editor(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(delta)),
                 MAKELPARAM(p.x, p.y));
  }
  else if (op == "type")
  {
    // Through unsigned char, a byte such as 0xE9 becomes U+00E9; a signed char would be extended
    // to 0xFFE9.
    for (char c : rest)
      Key(0, static_cast<unsigned char>(c));
  }
  else if (op == "key")
  {
    std::string name;
    int count = 1;
    args >> name;
    if (!(args >> count) || count < 1)
      count = 1;
    WORD vk = KeyCode(name);
    ok = vk != 0;
    for (int i = 0; ok && i < count; ++i)
      Key(vk, 0);
  }
  else if (op == "entry")
  {
    HWND box = EntryBox();
    if (!box)
    {
      Say("editor.entry none");
      return true;
    }
    char cls[32] = {}, text[64] = {};
    GetClassNameA(box, cls, sizeof cls);
    GetWindowTextA(box, text, sizeof text);
    RECT r;
    GetWindowRect(box, &r);
    MapWindowPoints(nullptr, Editor(), reinterpret_cast<POINT*>(&r), 2);
    Say("editor.entry class=%s x=%ld y=%ld w=%ld h=%ld text=%s", cls, r.left, r.top,
        r.right - r.left, r.bottom - r.top, text);
    for (LRESULT i = 0, n = SendMessageA(box, CB_GETCOUNT, 0, 0); i < n && i < 64; ++i)
    {
      char item[64] = {};
      // The length excludes the terminator, so up to 63 characters fit; a longer entry is printed
      // empty.
      if (SendMessageA(box, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof item))
        SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      Say("editor.entry.item.%d=%s", static_cast<int>(i), item);
    }
    if (SendMessageA(box, CB_GETCOUNT, 0, 0) > 0)
      Say("editor.entry.selected=%d", static_cast<int>(SendMessageA(box, CB_GETCURSEL, 0, 0)));
    return true;
  }
  else if (op == "click-entry" || op == "pick-entry")
  {
    HWND box = EntryBox();
    ok = box != nullptr;
    if (ok)
    {
      RECT r;
      GetWindowRect(box, &r);
      MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      Button(false, true);
      Button(false, false);
    }
    if (ok && op == "pick-entry")
    {
      int index = 0;
      // The click above drops the list; Settle gives it time to open before its window is
      // measured.
      ok = static_cast<bool>(args >> index) && Settle();
      COMBOBOXINFO info = {};
      info.cbSize = sizeof info;
      ok = ok && GetComboBoxInfo(box, &info) && info.hwndList;
      if (ok)
      {
        RECT list;
        GetWindowRect(info.hwndList, &list);
        int itemHeight = static_cast<int>(SendMessageA(box, CB_GETITEMHEIGHT, 0, 0));
        // Aims at the middle of the row: with the list top at 100, rows of 16 and index 2, y is
        // 100 + 32 + 8 = 140, already in screen pixels.
        MoveTo(POINT{(list.left + list.right) / 2, list.top + itemHeight * index + itemHeight / 2});
        Button(false, true);
        Button(false, false);
      }
    }
  }
  else if (op == "screenshot")
    ok = !rest.empty() && Screenshot(rest);
  else if (op == "params")
    ReportParams(mEffect);
  else if (op == "reopen")
  {
    Close();
    // Handles messages left over from the closing before the plug-in opens a new editor in the
    // same frame.
    Pump(0);
    VstIntPtr opened = Dispatch(effEditOpen, 0, 0, mFrame);
    Say("editor.open=%lld", static_cast<long long>(opened));
    ok = opened && Editor();
  }
  else if (op == "print")
    Say("editor.print %s", rest.c_str());
  else if (op == "scale")
    ok = SendScaleHint(mEffect, rest);
  else
    ok = false;

  if (!ok)
  {
    fprintf(stderr, "vsthost: editor script line %d cannot be run: %s\n", lineNumber, line.c_str());
    return false;
  }
  if (!Settle())
  {
    fprintf(stderr, "vsthost: the editor's timer stopped after line %d: %s\n", lineNumber,
            line.c_str());
    return false;
  }
  return true;
}
} // namespace

int RunEditorMode(AEffect* effect, const EditorModeOptions& options)
{
  EditorHost host(effect);
  return RunEditorScript(effect, options, host);
}
