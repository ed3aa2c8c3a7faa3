/*
 * Hosts the plug-in's editor in a Win32 child window. A timer started in WM_CREATE drives Tick,
 * which serves the size menu, a pending scale, a value-entry request or a repaint; a repaint goes
 * through WM_PAINT and ends as a BitBlt from the surface's device context. Mouse and key messages
 * become Pointer and Key calls on the editor. Value entry and the size menu share one child
 * control, whose window procedure only records a state in mEntry; a later tick acts on it. The
 * window class is registered for the first open editor and removed with the last.
 */
#include "win32/IEditorWindow.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <wininet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "controls/IControl.h"
#include "core/GrowBuffer.h"
#include "core/IParameter.h"
#include "core/TextCopy.h"
#include "graphics/EditorScale.h"
#include "graphics/EditorTick.h"
#include "win32/DibSurfaceStore.h"

namespace
{
// Process-wide, touched only on the user-interface thread that opens and closes every editor.
int gWindowClassUsers = 0;
// Set just before CreateWindowExA and read in WM_CREATE, which runs inside that call.
double gPendingFrameRate = IGraphicsBase::kDefaultFrameRate;

constexpr int kPathSize = 256;
constexpr size_t kMaxLinkLength = 2048;

HWND AsWindow(void* w) { return static_cast<HWND>(w); }

// ResizeEditor climbs the parent chain only through windows that pass this test; an MDI child ends
// the climb even though it has WS_CHILD.
bool IsPlainChildWindow(HWND w)
{
  return w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) &&
         !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_MDICHILD);
}

// The button and modifier flags come with the message, but Alt is not among them and is asked for
// separately; GetKeyState returns a negative value while the key is down.
IMouseState MouseStateFrom(WPARAM wParam)
{
  IMouseState s;
  s.left = (wParam & MK_LBUTTON) != 0;
  s.right = (wParam & MK_RBUTTON) != 0;
  s.shift = (wParam & MK_SHIFT) != 0;
  s.control = (wParam & MK_CONTROL) != 0;
  s.alt = GetKeyState(VK_MENU) < 0;
  return s;
}

// Coordinates in lParam are two signed 16-bit halves.
int LowX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
// The cast to short keeps the sign: 0xFFFB is -5, not 65531. Such values occur when a captured
// drag goes above or to the left of the window.
int HighY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// Key number for a virtual-key code, or -1 for keys the panel does not take.
int KeyNumber(WPARAM vk)
{
  // Results run from 0 to 40: '3' gives 8, 'C' gives 17 and 'Z' gives 40. Keypad 1 gives 15, the
  // same as 'A'.
  switch (vk)
  {
  case VK_SPACE: return 0;
  case VK_UP: return 1;
  case VK_DOWN: return 2;
  case VK_LEFT: return 3;
  case VK_RIGHT: return 4;
  default: break;
  }
  if (vk >= '0' && vk <= '9')
    return 5 + static_cast<int>(vk - '0');
  if (vk >= 'A' && vk <= 'Z')
    return 15 + static_cast<int>(vk - 'A');
  // Keypad 1-9, the keypad operators and F1-F11 share the letters' numbers.
  if (vk >= 0x61 && vk <= 0x7A)
    return 15 + static_cast<int>(vk - 0x61);
  return -1;
}

void SetText(GrowBuffer* result, const char* text)
{
  // Callers may pass no buffer. The size includes the terminator, and if Resize yields no storage
  // nothing is copied.
  if (!result)
    return;
  size_t n = strlen(text);
  char* out = static_cast<char*>(result->Resize(static_cast<int>(n + 1)));
  if (out)
    memcpy(out, text, n + 1);
}

void ClearText(GrowBuffer* result)
{
  // A buffer that was never filled stays at size zero; one with contents shrinks to a lone
  // terminator, so readers see an empty string instead of an earlier answer.
  if (result && result->Size() > 0)
  {
    result->Resize(1);
    if (result->Data())
      *static_cast<char*>(result->Data()) = 0;
  }
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
  // Only `text` is lowered, so `prefix` must be given in lower case. A text shorter than the
  // prefix fails at its terminator, before anything beyond it is read.
  for (; *prefix; ++text, ++prefix)
    if (tolower(static_cast<unsigned char>(*text)) != *prefix)
      return false;
  return true;
}

// The links the shell is asked to open: web addresses only, of bounded length and without control
// characters, so that no program or command line reaches ShellExecuteA.
bool IsWebLink(const char* url)
{
  if (!url || !(StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")))
    return false;
  size_t n = 0;
  // A link of exactly 2048 characters passes; a 2049th makes n reach the limit on a character that
  // is not the terminator, and the link is refused.
  for (; url[n]; ++n)
    if (n >= kMaxLinkLength || static_cast<unsigned char>(url[n]) < 0x20)
      return false;
  return true;
}

COLORREF ColourRef(const IRgba& c)
{
  return RGB(c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
}

// The value-entry box's font at 100 %.
constexpr int kEntryFontSize = 14;

// The size a window's screen asks for: its DPI over 96. GetDpiForWindow exists from Windows 10
// 1607 on, so it is looked up rather than imported; a process that is not DPI-aware is told 96.
int ScreenScalePercent(HWND window)
{
  // The pointer type has to carry WINAPI, or the call would use the wrong calling convention on
  // 32-bit Windows. GetModuleHandleA takes no reference, so there is nothing to release.
  typedef UINT(WINAPI * DpiForWindow)(HWND);
  HMODULE user = GetModuleHandleA("user32.dll");
  const DpiForWindow dpiForWindow =
      user ? reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
           : nullptr;
  const UINT dpi = dpiForWindow && window ? dpiForWindow(window) : 0;
  // At 144 DPI the ratio handed on is 1.5. Zero means the DPI could not be learned.
  return dpi ? SnapScalePercent(dpi / 96.0) : 0;
}

HFONT MakeFont(int size, int orientation, int style, const char* face)
{
  // Windows limits a face name to 32 characters with its terminator. CreateFontA counts angles in
  // tenths of a degree, so an orientation of 90 is passed as 900. Style 1 is bold and 2 is italic.
  char faceCopy[32];
  CopyBounded(faceCopy, sizeof faceCopy, face);
  return CreateFontA(size, 0, orientation * 10, orientation * 10,
                     style == 1 ? FW_BOLD : FW_DONTCARE, style == 2, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, faceCopy);
}
} // namespace

// The callbacks have to be static to match the Win32 signatures; as members of a nested type they
// can still reach the editor's private state.
struct IEditorWindow::Procs
{
  static LRESULT CALLBACK EditorWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ValueEntryProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static UINT_PTR CALLBACK ColourDialogHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT HandleEditorMessage(IEditorWindow* ed, HWND hWnd, UINT msg, WPARAM wParam,
                                     LPARAM lParam);
  static void Tick(IEditorWindow* ed);
};

IEditorWindow::IEditorWindow(IParameterAccess* params, int width, int height, int frameRate)
  : IGraphicsRaster(params, width, height, frameRate)
{
  // The surface the drawing layer creates must live in a DIB with a device context so that
  // painting is one BitBlt; installed before PrepareSurfaces can run.
  InstallDibSurfaceStore();
}

IEditorWindow::~IEditorWindow()
{
  // The window goes first, while the editor is still whole, because DestroyWindow sends messages
  // that come back to this object. The text font is then swapped out of the device context before
  // it is deleted, since GDI does not delete a font that is still selected.
  CloseEditorWindow();
  if (mTextFont)
  {
    SelectObject(static_cast<HDC>(mTextFontDC), static_cast<HFONT>(mReplacedFont));
    DeleteObject(static_cast<HFONT>(mTextFont));
  }
  free(mCustomColours);
}

int IEditorWindow::WindowClassUsers() { return gWindowClassUsers; }

void* IEditorWindow::OpenEditorWindow(void* parent)
{
  // Opening again while a window exists replaces it: the old placement is read, the old window
  // closed, and a new one made under the given parent. Without an earlier window, or if its
  // rectangle cannot be read, the editor opens at 0, 0 in its own size.
  HWND parentWindow = AsWindow(parent);
  int x = 0, y = 0, w = Width(), h = Height();
  if (mWindow)
  {
    // A child's position is in its parent's client coordinates; measured from the parent's
    // window rectangle it would move by the parent's frame on every reopen. A window the host
    // has already destroyed has no placement to keep.
    RECT own;
    if (GetWindowRect(AsWindow(mWindow), &own))
    {
      POINT topLeft = {own.left, own.top};
      ScreenToClient(parentWindow, &topLeft);
      x = topLeft.x;
      y = topLeft.y;
      w = own.right - own.left;
      h = own.bottom - own.top;
    }
    CloseEditorWindow();
  }

  HINSTANCE instance = static_cast<HINSTANCE>(ModuleInstance());
  // The count goes up before the window is made, so the failure path below has to take it down
  // again and drop the class if no other editor uses it.
  if (gWindowClassUsers++ == 0)
  {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Procs::EditorWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClassName;
    RegisterClassA(&wc);
  }

  // Known before the window is made, so that it opens at the screen's size.
  const int percent = ScalePercent();
  OfferScreenScale(ScreenScalePercent(parentWindow));
  // A changed scale makes the size taken from the old window obsolete; the position is kept.
  if (ScalePercent() != percent)
  {
    w = Width();
    h = Height();
  }
  gPendingFrameRate = FrameRate();
  // The last argument returns in WM_CREATE as lpCreateParams. Until this call returns, mWindow
  // does not hold the new handle, so EditorWindowProc sends everything except WM_CREATE to the
  // default procedure.
  mWindow = CreateWindowExA(0, kWindowClassName, kWindowTitle, WS_CHILD | WS_VISIBLE, x, y, w, h,
                            parentWindow, nullptr, instance, this);
  if (!mWindow)
  {
    if (--gWindowClassUsers == 0)
      UnregisterClassA(kWindowClassName, instance);
    return nullptr;
  }
  MarkAllDirty();
  return mWindow;
}

void IEditorWindow::CloseEditorWindow()
{
  if (!mWindow)
    return;
  // The box dies with its parent window; forgetting it here keeps a stale handle from blocking
  // the next value entry after the editor is reopened.
  if (mValueEntryBox)
    CloseValueEntry();
  // Destroying the window also ends its timer. The class can be unregistered only after its last
  // window is gone, hence the count is lowered last.
  DestroyWindow(AsWindow(mWindow));
  mWindow = nullptr;
  if (--gWindowClassUsers == 0)
    UnregisterClassA(kWindowClassName, static_cast<HINSTANCE>(ModuleInstance()));
}

bool IEditorWindow::PresentRegion(const IBounds& r)
{
  HWND window = AsWindow(mWindow);
  PAINTSTRUCT ps;
  // BeginPaint also marks the update region as valid, so the pair must run even when there is no
  // surface to copy from. The surface and the window share coordinates, so the same rectangle
  // serves for source and target.
  HDC dc = BeginPaint(window, &ps);
  HDC source = static_cast<HDC>(SurfaceDeviceContext());
  if (dc && source)
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
  EndPaint(window, &ps);
  return true;
}

void IEditorWindow::ResizeEditor(int width, int height)
{
  // The differences are taken before the base class changes Width() and Height(); afterwards both
  // would be zero.
  int dw = width - Width();
  int dh = height - Height();
  // The resize deletes every control, the box's among them: a box left open would commit to a
  // deleted control on its next tick.
  if (mValueEntryBox)
    CloseValueEntry();
  IGraphicsRaster::ResizeEditor(width, height);
  if (!mWindow)
    return;

  HWND windows[3] = {AsWindow(mWindow), nullptr, nullptr};
  // Hosts may wrap the editor in windows of their own, so up to two ancestors grow by the same
  // amount. If the editor goes from 400 to 500 wide, a parent 420 wide becomes 520 and keeps its
  // margin.
  if (IsPlainChildWindow(windows[0]))
  {
    windows[1] = GetParent(windows[0]);
    if (IsPlainChildWindow(windows[1]))
      windows[2] = GetParent(windows[1]);
  }
  // Read before the loop resizes the window, because the repaint below is for the area it covered
  // until now. Windows itself invalidates whatever is gained by growing.
  RECT own;
  GetWindowRect(windows[0], &own);
  for (HWND w : windows)
  {
    if (!w)
      continue;
    RECT r;
    GetWindowRect(w, &r);
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left + dw, r.bottom - r.top + dh,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  RECT old = {0, 0, own.right - own.left, own.bottom - own.top};
  InvalidateRect(windows[0], &old, FALSE);
}

LRESULT CALLBACK IEditorWindow::Procs::EditorWindowProc(HWND hWnd, UINT msg, WPARAM wParam,
                                                        LPARAM lParam)
{
  if (msg == WM_CREATE)
  {
    // The editor pointer is stored here, and each later message finds its editor through it. The
    // interval is in whole milliseconds: a rate of 60 gives 16.
    const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    UINT interval = static_cast<UINT>(1000.0 / gPendingFrameRate);
    SetTimer(hWnd, kEditorTimerId, interval, nullptr);
    return 0;
  }
  IEditorWindow* ed = reinterpret_cast<IEditorWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  // Messages can arrive before the pointer is stored or before mWindow holds this handle; they
  // must not reach the editor.
  if (!ed || AsWindow(ed->mWindow) != hWnd)
    return DefWindowProcA(hWnd, msg, wParam, lParam);
  return HandleEditorMessage(ed, hWnd, msg, wParam, lParam);
}

LRESULT IEditorWindow::Procs::HandleEditorMessage(IEditorWindow* ed, HWND hWnd, UINT msg,
                                                  WPARAM wParam, LPARAM lParam)
{
  // While the box has the focus the panel only listens for a right click to cancel. WM_CLOSE
  // still closes properly: left to the default procedure it would destroy the window behind our
  // back and leave a dangling handle and class count.
  if (ed->mValueEntryBox && ed->mEntry.State() == EntryEditing && msg != WM_CLOSE)
  {
    if (msg == WM_RBUTTONDOWN)
    {
      // Only a request. Timer messages are held back along with the rest while the state is
      // EntryEditing; once it is EntryCancel, the next one reaches Tick, which removes the box.
      ed->mEntry.SetState(EntryCancel);
      return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
  }

  switch (msg)
  {
  case WM_TIMER:
    if (wParam == kEditorTimerId)
      Tick(ed);
    return 0;

  case WM_PAINT:
  {
    RECT u;
    // The rectangle has to be fetched before drawing, since BeginPaint empties the update region.
    // FALSE leaves the background unerased.
    if (GetUpdateRect(hWnd, &u, FALSE))
    {
      ed->DrawRegion(IBounds{u.left, u.top, u.right, u.bottom});
      // A panel without controls presents nothing, so BeginPaint never ran; a region left
      // standing would bring WM_PAINT back at once, forever, and starve every timer of the
      // thread. After a presented region this changes nothing.
      ValidateRect(hWnd, &u);
    }
    return 0;
  }

  case WM_RBUTTONDOWN:
    if (ed->mValueEntryBox)
    {
      ed->mEntry.SetState(EntryCancel);
      return 0;
    }
    // Capture keeps the moves and the release coming to this window when the pointer leaves it in
    // the middle of a drag.
    SetCapture(hWnd);
    ed->PointerDown(LowX(lParam), HighY(lParam), MouseStateFrom(wParam));
    return 0;

  case WM_LBUTTONDOWN:
    // A click beside the open size menu takes it away.
    if (ed->ScaleMenuOpen())
    {
      ed->mEntry.SetState(EntryCancel);
      return 0;
    }
    SetCapture(hWnd);
    ed->PointerDown(LowX(lParam), HighY(lParam), MouseStateFrom(wParam));
    return 0;

  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    ReleaseCapture();
    ed->PointerUp(LowX(lParam), HighY(lParam), MouseStateFrom(wParam));
    return 0;

  case WM_LBUTTONDBLCLK:
    // Captures only when the editor answers true, so that a drag can follow the double click;
    // otherwise moves with the button held are ignored below.
    if (ed->PointerDoubleClick(LowX(lParam), HighY(lParam), MouseStateFrom(wParam)))
      SetCapture(hWnd);
    return 0;

  case WM_MOUSEMOVE:
    if (wParam & (MK_LBUTTON | MK_RBUTTON))
    {
      // Without capture the button was pressed elsewhere, or the press was not taken, and the
      // movement is not a drag of this panel.
      if (GetCapture() == hWnd)
        ed->PointerDrag(LowX(lParam), HighY(lParam), MouseStateFrom(wParam));
    }
    else if (ed->PointerHover(LowX(lParam), HighY(lParam), MouseStateFrom(wParam)))
    {
      // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again whenever
      // PointerHover returns true.
      TRACKMOUSEEVENT tme = {};
      tme.cbSize = sizeof tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = hWnd;
      tme.dwHoverTime = HOVER_DEFAULT;
      TrackMouseEvent(&tme);
    }
    return 0;

  case WM_MOUSELEAVE:
    ed->PointerLeft();
    return 0;

  case WM_MOUSEWHEEL:
  {
    // Unlike the other mouse messages, the wheel reports screen coordinates, so the window's
    // origin is subtracted. The window is created without a border, so that is also its client
    // origin. A wheel value of -240 gives -2 clicks.
    RECT r;
    GetWindowRect(hWnd, &r);
    int clicks = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
    ed->PointerWheel(LowX(lParam) - r.left, HighY(lParam) - r.top,
                     MouseStateFrom(GET_KEYSTATE_WPARAM(wParam)), clicks);
    return 0;
  }

  case WM_KEYDOWN:
  {
    int key = KeyNumber(wParam);
    if (key < 0)
      return 0;
    // A key message carries no position, so the pointer's present place is looked up and turned
    // into client coordinates. Keys without a number were dropped above.
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hWnd, &p);
    ed->KeyPressed(p.x, p.y, key);
    return 0;
  }

  case WM_CLOSE:
    // hWnd no longer exists when this returns, so nothing may use it afterwards.
    ed->CloseEditorWindow();
    return 0;

  default:
    return DefWindowProcA(hWnd, msg, wParam, lParam);
  }
}

// The box as the shared state machine drives it.
class IEditorWindow::EntryBox : public IValueEntryBox
{
public:
  // Holds only the editor and reads the box handle afresh on each call, so it can be made on the
  // stack for a single request.
  explicit EntryBox(IEditorWindow& editor) : mEditor(editor) {}
  void SetBoxText(const char* text) override
  {
    SendMessageA(AsWindow(mEditor.mValueEntryBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  void GetBoxText(char* text, int size) override
  {
    SendMessageA(AsWindow(mEditor.mValueEntryBox), WM_GETTEXT, static_cast<WPARAM>(size),
                 reinterpret_cast<LPARAM>(text));
    // Guarantees a terminator whatever the control wrote; `size` must be at least 1.
    text[size - 1] = 0;
  }
  void DestroyBox() override { mEditor.CloseValueEntry(); }

private:
  IEditorWindow& mEditor;
};

void IEditorWindow::Procs::Tick(IEditorWindow* ed)
{
  // The menu uses the same box and the same mEntry as value entry but has no control or parameter
  // behind it, so it must be served before PlanTick sees that state. While it is open, neither
  // scaling nor painting is started here.
  if (ed->ScaleMenuOpen())
  {
    ed->RunMenuRequest();
    return;
  }
  // A size asked for while the window is open is built here, on the window's thread.
  if (ed->ApplyPendingScale())
  {
    InvalidateRect(AsWindow(ed->mWindow), nullptr, FALSE);
    UpdateWindow(AsWindow(ed->mWindow));
    return;
  }
  IBounds dirty;
  switch (PlanTick(*ed, ed->mEntry, ed->mValueEntryBox != nullptr, dirty))
  {
  case TickWork::ValueEntry:
  {
    EntryBox box(*ed);
    RunValueEntryRequest(ed->mEntry, box);
    break;
  }
  case TickWork::Paint:
  {
    HWND window = AsWindow(ed->mWindow);
    RECT r = {dirty.left, dirty.top, dirty.right, dirty.bottom};
    InvalidateRect(window, &r, FALSE);
    // UpdateWindow sends WM_PAINT directly to the window procedure, so the drawing is finished
    // before this tick returns.
    UpdateWindow(window);
    break;
  }
  case TickWork::Rest:
    break;
  }
}

// ---- value entry ----

void IEditorWindow::OpenValueEntry(IControl* control, IParameter* parameter)
{
  // One box at a time, whether for a value or for the size menu. A parameter with named values
  // gets a drop-down list, any other an edit field holding the formatted value.
  if (!control || !parameter || mValueEntryBox || !mWindow)
    return;
  const IBounds& rect = control->GetRect();
  char text[32];
  parameter->FormatValue(parameter->Value(), false, text);
  HWND box;

  int n = parameter->ValueTextCount();
  if (n > 0)
  {
    size_t longest = 0;
    // Stays -1 if no entry equals the current text, and CB_SETCURSEL with -1 leaves the list
    // without a selection. Among equal entries the last one wins.
    int selected = -1;
    for (int i = 0; i < n; ++i)
    {
      const char* t = parameter->ValueTextFor(i);
      if (!t)
        t = "";
      if (strlen(t) > longest)
        longest = strlen(t);
      if (!strcmp(t, text))
        selected = i;
    }
    // A combo box's height includes its opened list, so room is asked for one row per value and
    // one for the closed field: four values make 36 * 5 = 180 before scaling.
    const IBounds at = ValueListBounds(rect, longest, ScaledPixels(36 * (n + 1), ScalePercent()),
                                       ScalePercent());
    box = static_cast<HWND>(CreateEntryBox("COMBOBOX", CBS_DROPDOWNLIST, at, ""));
    if (!box)
      return;
    for (int i = 0; i < n; ++i)
    {
      const char* t = parameter->ValueTextFor(i);
      SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t ? t : ""));
    }
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  else
  {
    const IBounds at = ValueFieldBounds(rect, ScalePercent());
    box = static_cast<HWND>(CreateEntryBox("EDIT", ES_CENTER | ES_MULTILINE, at, text));
    if (!box)
      return;
  }
  // Reached only once the box exists, so a failed creation leaves mEntry as it was.
  mEntry.Begin(control, parameter);
}

void* IEditorWindow::CreateEntryBox(const char* kind, unsigned long style, const IBounds& at,
                                    const char* text)
{
  // For a child window the menu argument is the control's identifier.
  HWND box = CreateWindowExA(0, kind, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                             at.Width(), at.Height(), AsWindow(mWindow),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kValueEntryId)),
                             static_cast<HINSTANCE>(ModuleInstance()), nullptr);
  if (!box)
    return nullptr;
  // ValueEntryProc accepts a message only if the handle matches and the user data is set. Until
  // both hold, it uses the default procedure and leaves mEntry alone.
  mValueEntryBox = box;
  mEntryPreviousProc = SetWindowLongPtrA(box, GWLP_WNDPROC,
                                         reinterpret_cast<LONG_PTR>(Procs::ValueEntryProc));
  SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  HFONT font = CreateFontA(ScaledPixels(kEntryFontSize, ScalePercent()), 0, 0, 0, FW_DONTCARE,
                           FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           "Arial");
  // The control does not take ownership of the font, so the editor keeps the handle and deletes it
  // in CloseValueEntry.
  SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  mEntryFont = font;
  return box;
}

void IEditorWindow::OpenScaleMenu(int x, int y)
{
  // The menu occupies the value-entry slot, so it cannot open over a box that is already there.
  if (mValueEntryBox || !mWindow)
    return;
  const IBounds at = ScaleMenuBounds(x, y, Width(), Height(),
                                     ScaledPixels(36 * (kScaleCount + 1), ScalePercent()), ScalePercent());
  HWND box = static_cast<HWND>(CreateEntryBox("COMBOBOX", CBS_DROPDOWNLIST, at, ""));
  if (!box)
    return;
  for (int i = 0; i < kScaleCount; ++i)
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kScaleMenuTexts[i]));
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(ScaleIndex(ScalePercent())), 0);
  // Set last, after the box is filled; from here on Tick calls RunMenuRequest instead of PlanTick.
  // mEntry.Begin is not called, as no parameter is being edited.
  mMenuOpen = true;
}

void IEditorWindow::RunMenuRequest()
{
  // State and text are both taken before CloseValueEntry, which destroys the box and ends the
  // entry. With any other state the menu stays open and the next tick looks again.
  const ValueEntryState state = mEntry.State();
  if (state != EntryCommit && state != EntryCancel)
    return;
  char text[IValueEntry::kTextSize] = {};
  SendMessageA(AsWindow(mValueEntryBox), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  text[sizeof text - 1] = 0;
  CloseValueEntry();
  if (state == EntryCommit)
    ChooseScaleFromMenu(ScaleMenuPercent(text));
  // Runs after a cancel as well, because Tick applies no scale while the menu is open and one may
  // have been waiting. The whole window is then repainted, including the place where the menu was.
  ApplyPendingScale();
  MarkAllDirty();
  InvalidateRect(AsWindow(mWindow), nullptr, FALSE);
}

LRESULT CALLBACK IEditorWindow::Procs::ValueEntryProc(HWND hWnd, UINT msg, WPARAM wParam,
                                                      LPARAM lParam)
{
  IEditorWindow* ed = reinterpret_cast<IEditorWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!ed || AsWindow(ed->mValueEntryBox) != hWnd)
    return DefWindowProcA(hWnd, msg, wParam, lParam);
  WNDPROC previous = reinterpret_cast<WNDPROC>(ed->mEntryPreviousProc);
  switch (msg)
  {
  // Gaining the focus is what makes HandleEditorMessage hold back the panel's messages, and losing
  // it lets them through again.
  case WM_SETFOCUS:
    ed->mEntry.SetState(EntryEditing);
    break;
  case WM_KILLFOCUS:
    ed->mEntry.SetState(EntryIdle);
    break;
  case WM_KEYDOWN:
    if (wParam == VK_RETURN)
    {
      // The box is not destroyed here, inside its own window procedure; Tick does that once this
      // message has been dealt with.
      ed->mEntry.SetState(EntryCommit);
      return 0;
    }
    break;
  case WM_COMMAND:
    // A WM_COMMAND with 1 in the high word commits in the same way as Return.
    if (HIWORD(wParam) == 1)
    {
      ed->mEntry.SetState(EntryCommit);
      return 0;
    }
    break;
  default:
    break;
  }
  return CallWindowProcA(previous, hWnd, msg, wParam, lParam);
}

void IEditorWindow::CloseValueEntry()
{
  HWND box = AsWindow(mValueEntryBox);
  // The original procedure goes back first, so that messages sent during destruction, such as the
  // loss of focus, no longer change mEntry. The font is deleted only after the box that used it is
  // gone. Callers make sure that a box exists.
  SetWindowLongPtrA(box, GWLP_WNDPROC, mEntryPreviousProc);
  DestroyWindow(box);
  if (mEntryFont)
    DeleteObject(static_cast<HFONT>(mEntryFont));
  mEntryFont = nullptr;
  mValueEntryBox = nullptr;
  mEntryPreviousProc = 0;
  mMenuOpen = false;
  mEntry.End();
}

// ---- dialogs and system services ----

UINT_PTR CALLBACK IEditorWindow::Procs::ColourDialogHook(HWND dialog, UINT msg, WPARAM,
                                                         LPARAM lParam)
{
  // For WM_INITDIALOG, lParam points to the CHOOSECOLORA that AskForColour filled in, and its
  // lCustData carries the prompt, which becomes the title. Returning 0 leaves every message to the
  // dialog's own handling.
  if (msg == WM_INITDIALOG && lParam)
  {
    const CHOOSECOLORA* cc = reinterpret_cast<const CHOOSECOLORA*>(lParam);
    if (cc->lCustData)
      SetWindowTextA(dialog, reinterpret_cast<const char*>(cc->lCustData));
  }
  return 0;
}

bool IEditorWindow::AskForColour(IRgba* colour, const char* prompt)
{
  if (!mWindow || !colour)
    return false;
  // ChooseColorA needs an array of 16 custom colours. It is made on first use and kept until the
  // editor is destroyed, so colours the user mixes are still there the next time.
  if (!mCustomColours)
  {
    mCustomColours = static_cast<uint32_t*>(calloc(16, sizeof(uint32_t)));
    if (!mCustomColours)
      return false;
  }
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = AsWindow(mWindow);
  cc.rgbResult = ColourRef(*colour);
  cc.lpCustColors = reinterpret_cast<COLORREF*>(mCustomColours);
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_SOLIDCOLOR | CC_ANYCOLOR;
  cc.lCustData = reinterpret_cast<LPARAM>(prompt);
  cc.lpfnHook = Procs::ColourDialogHook;
  if (!ChooseColorA(&cc))
    return false;
  // Alpha keeps its value, as the dialog knows nothing of it. On cancel the caller's colour is not
  // touched at all.
  colour->r = GetRValue(cc.rgbResult);
  colour->g = GetGValue(cc.rgbResult);
  colour->b = GetBValue(cc.rgbResult);
  return true;
}

void IEditorWindow::AskForFile(GrowBuffer* result, int action, const char* directory)
{
  // Cleared first, so a cancelled or failed dialog leaves an empty result.
  ClearText(result);
  if (!mWindow || !result)
    return;
  // A directory that does not fit is left out rather than cut into a different path.
  char initialDir[kPathSize] = {};
  // The strict comparison leaves room for the terminator: 255 characters fit, 256 do not.
  if (directory && directory[0] && strlen(directory) < sizeof initialDir)
    strcpy(initialDir, directory);
  // The dialog reads this as the proposed name, so it has to start out empty.
  char fileName[kPathSize] = {};

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = AsWindow(mWindow);
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = kPathSize - 1;
  ofn.lpstrInitialDir = initialDir;
  BOOL ok;
  // Action 1 asks for a name to save under and warns before overwriting; any other value asks for
  // a file that exists.
  if (action == 1)
  {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    ok = GetSaveFileNameA(&ofn);
  }
  else
  {
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    ok = GetOpenFileNameA(&ofn);
  }
  if (ok)
  {
    fileName[kPathSize - 1] = 0;
    SetText(result, fileName);
  }
}

bool IEditorWindow::OpenLink(const char* url, const char* title, const char* confirmText,
                             const char* errorText)
{
  if (!IsWebLink(url))
    return false;
  HWND window = AsWindow(mWindow);
  // Without a confirmation text the question is skipped. A refused link or a "No" returns false
  // silently; the error text is shown only when there is no connection or the shell fails.
  if (confirmText && MessageBoxA(window, confirmText, title, MB_YESNO) != IDYES)
    return false;
  DWORD flags = 0;
  if (InternetGetConnectedState(&flags, 0))
  {
    HINSTANCE r = ShellExecuteA(window, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32; the result is not a real instance
    // handle.
    if (reinterpret_cast<INT_PTR>(r) > 32)
      return true;
  }
  if (errorText)
    MessageBoxA(window, errorText, title, MB_OK);
  return false;
}

bool IEditorWindow::DrawTextInBounds(const ITextStyle& style, const char* text,
                                     const IBounds& bounds)
{
  if (!text)
    return true;
  HDC dc = static_cast<HDC>(SurfaceDeviceContext());
  if (!dc)
    return false;
  // Set when a font has just been selected: the remembered colour then says nothing about this
  // device context, so the colour must be set even if it looks unchanged.
  bool setColour = false;
  if (!mTextFontSelected)
  {
    HFONT font = MakeFont(style.size, style.orientation, style.style, style.face);
    // Font, device context and replaced font are remembered together because the destructor needs
    // all three to undo the selection.
    mTextFont = font;
    mTextFontDC = dc;
    mReplacedFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    mTextFontSelected = true;
    setColour = true;
  }
  const IRgba& c = style.colour;
  if (setColour || c.a != mLastTextColour.a || c.r != mLastTextColour.r ||
      c.g != mLastTextColour.g || c.b != mLastTextColour.b)
  {
    SetTextColor(dc, ColourRef(c));
    mLastTextColour = c;
  }
  // Align 1 centres, 2 sets the text to the right and anything else to the left. DT_NOCLIP lets
  // text run past its bounds.
  UINT format = DT_NOCLIP | (style.align == 1 ? DT_CENTER : style.align == 2 ? DT_RIGHT : DT_LEFT);
  RECT r = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  return DrawTextA(dc, text, static_cast<int>(strlen(text)), &r, format) != 0;
}

void IEditorWindow::ModuleDirectory(void* module, GrowBuffer* result)
{
  ClearText(result);
  if (!result)
    return;
  char path[kPathSize];
  // A null module stands for the executable of the running process, which is how HostDirectory
  // finds the host.
  DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), path, kPathSize);
  // n == kPathSize means the name was cut (and may lack its terminator): no directory then.
  if (n == 0 || n >= static_cast<DWORD>(kPathSize))
    return;
  path[n] = 0;
  char* slash = strrchr(path, '\\');
  if (!slash || slash[1] == 0)
    return;
  slash[1] = 0;
  SetText(result, path);
}

void IEditorWindow::HostDirectory(GrowBuffer* result) { ModuleDirectory(nullptr, result); }

void IEditorWindow::PluginDirectory(GrowBuffer* result)
{
  ModuleDirectory(ModuleInstance(), result);
}
