#include "EditorMode.h"
#include "EditorScript.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "X11Input.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

namespace
{
constexpr int kSettleIdles = 3;
// Far beyond any delay seen under full load: only a state that never comes runs into it.
constexpr std::chrono::seconds kPatience{20};
constexpr int kListRowHeight = 18; // the X11 editor's list draws its entries in rows this tall

// The direct children of a window, oldest first.
std::vector<Window> Children(Display* d, Window w)
{
  std::vector<Window> out;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (w && XQueryTree(d, w, &root, &parent, &children, &n))
    out.assign(children, children + n);
  if (children)
    XFree(children);
  return out;
}

KeySym KeyCodeFor(const std::string& name)
{
  static const KeySym keys[kScriptKeyCount] = {XK_Return, XK_Escape, XK_Tab,   XK_Up,
                                               XK_Down,   XK_Left,   XK_Right, XK_space,
                                               XK_BackSpace, XK_Delete, XK_Home, XK_End};
  const int named = ScriptKeyIndex(name);
  if (named >= 0)
    return keys[named];
  if (name.size() == 1)
    return static_cast<KeySym>(static_cast<unsigned char>(name[0]));
  return NoSymbol;
}

class EditorHost : public ScriptedEditor
{
public:
  EditorHost(AEffect* effect, int idleHz) : mEffect(effect), mIdleHz(idleHz) {}
  ~EditorHost()
  {
    gSizeWindow = nullptr;
    if (mDisplay)
    {
      if (mFrame)
        XDestroyWindow(mDisplay, mFrame);
      XCloseDisplay(mDisplay);
    }
  }

  bool Open() override;
  void Close() override;
  // audioMasterSizeWindow: the host window takes the editor's new size.
  bool SizeWindow(int width, int height);
  void Idle(int milliseconds) override;
  void Deliver();
  void Tick();
  bool WaitForServer(const std::function<bool()>& done);
  void Settle(int idles = kSettleIdles);
  bool Run(const std::string& line, int lineNumber) override;

private:
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
  {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, 0.0f);
  }
  bool OpenEditor();
  Window Editor() const
  {
    const std::vector<Window> c = Children(mDisplay, mFrame);
    return c.empty() ? 0 : c.front();
  }
  bool Viewable(Window w) const
  {
    XWindowAttributes a = {};
    return w && XGetWindowAttributes(mDisplay, w, &a) && a.map_state == IsViewable;
  }
  Window EntryBox() const
  {
    const std::vector<Window> c = Children(mDisplay, Editor());
    return c.empty() ? 0 : c.back();
  }
  bool Screenshot(const std::string& path);

  AEffect* mEffect;
  int mIdleHz;
  Display* mDisplay = nullptr;
  Window mFrame = 0;
  int mWidth = 0;
  int mHeight = 0;
};

bool EditorHost::Open()
{
  if (!QueryEditorRect(mEffect, mWidth, mHeight))
    return false;

  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay || !X11HasTest(mDisplay))
  {
    fprintf(stderr, "vsthost: no X display with the XTEST extension\n");
    return false;
  }
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes a = {};
  a.background_pixel = BlackPixel(mDisplay, screen);
  a.event_mask = StructureNotifyMask;
  mFrame = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), 64, 64, mWidth, mHeight, 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(mDisplay, mFrame, "vsthost editor");
  XMapRaised(mDisplay, mFrame);
  gSizeWindow = [this](int width, int height) { return SizeWindow(width, height); };
  if (!WaitForServer([&] { return Viewable(mFrame); }))
  {
    fprintf(stderr, "vsthost: the host window was never shown\n");
    return false;
  }
  if (!OpenEditor())
    return false;
  Settle();
  return true;
}

bool EditorHost::OpenEditor()
{
  VstIntPtr opened = Dispatch(effEditOpen, 0, reinterpret_cast<VstIntPtr>(mDisplay),
                              reinterpret_cast<void*>(mFrame));
  Say("editor.open=%lld", static_cast<long long>(opened));
  if (!opened || !Editor())
  {
    fprintf(stderr, "vsthost: effEditOpen made no window\n");
    return false;
  }
  // Shown, and so painted by the server from its background, before any input or screenshot.
  if (!WaitForServer([&] { return Viewable(Editor()); }))
  {
    fprintf(stderr, "vsthost: the editor's window was never shown\n");
    return false;
  }
  return true;
}

bool EditorHost::SizeWindow(int width, int height)
{
  if (!mFrame || width <= 0 || height <= 0)
    return false;
  mWidth = width;
  mHeight = height;
  XResizeWindow(mDisplay, mFrame, width, height);
  XSync(mDisplay, False);
  return true;
}

void EditorHost::Close()
{
  Dispatch(effEditClose);
  Say("editor.closed children=%d", static_cast<int>(Children(mDisplay, mFrame).size()));
}

// The no-script run: the editor stays open this long, idled at the host's rate (or not at all).
void EditorHost::Idle(int milliseconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end)
  {
    if (mIdleHz > 0)
      Tick();
    else
      std::this_thread::sleep_until(end);
  }
}

// Once this returns, the server has run every request sent so far (the scripted input has made
// its events) and has handed the editor's connection the events it made: the server answers the
// second round trip only after the pass that answered the first one has flushed every client's
// output, the editor's included.
void EditorHost::Deliver()
{
  XSync(mDisplay, False);
  XSync(mDisplay, False);
}

// One effEditIdle, then the rest of the host timer's period.
void EditorHost::Tick()
{
  while (XPending(mDisplay))
  {
    XEvent e;
    XNextEvent(mDisplay, &e);
  }
  Dispatch(effEditIdle);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 / mIdleHz));
}

// A round trip between checks: each one sees everything the server did with the requests sent.
bool EditorHost::WaitForServer(const std::function<bool()>& done)
{
  const auto end = std::chrono::steady_clock::now() + kPatience;
  for (XSync(mDisplay, False); !done(); XSync(mDisplay, False))
    if (std::chrono::steady_clock::now() > end)
      return false;
  return true;
}

// The input reached the editor's connection; then enough idle calls for the editor to take it
// and paint what it changed (it does both within a call, so a loaded machine makes them slower,
// not fewer). A host that never idles has nothing to wait for beyond the server: its editor
// shows what the server paints from the window's background on every exposure.
void EditorHost::Settle(int idles)
{
  Deliver();
  if (mIdleHz <= 0)
    return;
  for (int i = 0; i < idles; ++i)
    Tick();
}

bool EditorHost::Screenshot(const std::string& path)
{
  RasterMemoryBitmap picture(mWidth, mHeight);
  if (!picture.Pixels() || !X11ReadPixels(mDisplay, Editor(), mWidth, mHeight, picture.Pixels()))
    return false;
  return raster::WritePngFile(picture, raster::PngAlpha::Drop, path.c_str());
}

bool EditorHost::Run(const std::string& line, int lineNumber)
{
  std::string op, rest;
  if (!SplitScriptLine(line, op, rest))
    return true;
  std::istringstream args(rest);
  int x = 0, y = 0;
  bool ok = true;
  Display* d = mDisplay;

  if (op == "wait")
  {
    int ticks = 0;
    ok = static_cast<bool>(args >> ticks) && ticks > 0;
    Settle(ok ? ticks : 0);
    return ok;
  }
  if (op == "move" && (args >> x >> y))
    X11MovePointer(d, Editor(), x, y);
  else if (op == "down" || op == "up")
    X11Button(d, rest == "right" ? 3 : 1, op == "down");
  else if (op == "click" && (args >> x >> y))
  {
    std::string which;
    args >> which;
    X11MovePointer(d, Editor(), x, y);
    X11Button(d, which == "right" ? 3 : 1, true);
    X11Button(d, which == "right" ? 3 : 1, false);
  }
  else if (op == "dblclick" && (args >> x >> y))
    X11DoubleClick(d, Editor(), x, y);
  else if (op == "drag" && (args >> x >> y))
  {
    int dx = 0, dy = 0, steps = 8;
    ok = static_cast<bool>(args >> dx >> dy);
    if (!(args >> steps) || steps < 1)
      steps = 8;
    X11MovePointer(d, Editor(), x, y);
    X11Button(d, 1, true);
    for (int i = 1; i <= steps; ++i)
    {
      X11MovePointer(d, Editor(), x + dx * i / steps, y + dy * i / steps);
      // The editor follows each step, as under a hand that moves slower than the host idles.
      Settle(1);
    }
    X11Button(d, 1, false);
  }
  else if (op == "wheel" && (args >> x >> y))
  {
    // Whole notches only, as X delivers them: button 4 away from the user, 5 towards.
    int delta = 0;
    ok = static_cast<bool>(args >> delta);
    X11MovePointer(d, Editor(), x, y);
    for (int i = 0; i < (delta < 0 ? -delta : delta) / 120; ++i)
    {
      X11Button(d, delta > 0 ? 4 : 5, true);
      X11Button(d, delta > 0 ? 4 : 5, false);
    }
  }
  else if (op == "type")
    ok = X11Type(d, rest.c_str());
  else if (op == "key")
  {
    std::string name;
    int count = 1;
    args >> name;
    if (!(args >> count) || count < 1)
      count = 1;
    const KeySym key = KeyCodeFor(name);
    ok = key != NoSymbol;
    for (int i = 0; ok && i < count; ++i)
      ok = X11Key(d, key);
  }
  else if (op == "entry")
  {
    const Window box = EntryBox();
    if (!box)
    {
      Say("editor.entry none");
      return true;
    }
    XClassHint hint = {};
    std::string kind = "?";
    if (XGetClassHint(d, box, &hint))
    {
      kind = hint.res_class ? hint.res_class : "?";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    char* name = nullptr;
    std::string text;
    if (XFetchName(d, box, &name) && name)
    {
      text = name;
      XFree(name);
    }
    XWindowAttributes a = {};
    XGetWindowAttributes(d, box, &a);
    Say("editor.entry class=%s x=%d y=%d w=%d h=%d text=%s", kind.c_str(), a.x, a.y, a.width,
        a.height, text.c_str());
    return true;
  }
  else if (op == "click-entry" || op == "pick-entry")
  {
    const Window box = EntryBox();
    XWindowAttributes a = {};
    ok = box && XGetWindowAttributes(d, box, &a);
    int px = a.width / 2, py = a.height / 2;
    if (ok && op == "pick-entry")
    {
      // The list is open from the start: the entry is picked with one click. Given the number of
      // entries, the rows are the list's height shared out (a list at another size).
      int index = 0, count = 0;
      ok = static_cast<bool>(args >> index) && index >= 0;
      const int row = (args >> count) && count > 0 ? a.height / count : kListRowHeight;
      ok = ok && (index + 1) * row <= a.height;
      py = index * row + row / 2;
    }
    if (ok)
    {
      X11MovePointer(d, box, px, py);
      X11Button(d, 1, true);
      X11Button(d, 1, false);
    }
  }
  else if (op == "screenshot")
    ok = !rest.empty() && Screenshot(rest);
  else if (op == "params")
    ReportParams(mEffect);
  else if (op == "reopen")
  {
    Close();
    Settle();
    ok = OpenEditor();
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
  Settle();
  return true;
}
} // namespace

int RunEditorMode(AEffect* effect, const EditorModeOptions& options)
{
  EditorHost host(effect, options.idleHz);
  return RunEditorScript(effect, options, host);
}
