#include "EditorMode.h"
#include "EditorScript.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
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
constexpr int kSettleMs = 100; // without idle calls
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
    if (mDisplay)
    {
      if (mFrame)
        XDestroyWindow(mDisplay, mFrame);
      XCloseDisplay(mDisplay);
    }
  }

  bool Open() override;
  void Close() override;
  void Idle(int milliseconds) override;
  void Settle();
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
  ERect* rect = nullptr;
  if (!Dispatch(effEditGetRect, 0, 0, &rect) || !rect)
  {
    fprintf(stderr, "vsthost: the plug-in reports no editor rectangle\n");
    return false;
  }
  mWidth = rect->right - rect->left;
  mHeight = rect->bottom - rect->top;
  Say("editor.rect=%d,%d,%d,%d", rect->top, rect->left, rect->bottom, rect->right);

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
  for (XEvent e;;)
  {
    XNextEvent(mDisplay, &e);
    if (e.type == MapNotify && e.xmap.window == mFrame)
      break;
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
  return true;
}

void EditorHost::Close()
{
  Dispatch(effEditClose);
  Say("editor.closed children=%d", static_cast<int>(Children(mDisplay, mFrame).size()));
}

void EditorHost::Idle(int milliseconds)
{
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  auto next = Clock::now();
  do
  {
    while (XPending(mDisplay))
    {
      XEvent e;
      XNextEvent(mDisplay, &e);
    }
    if (mIdleHz > 0 && Clock::now() >= next)
    {
      Dispatch(effEditIdle);
      next = Clock::now() + std::chrono::milliseconds(1000 / mIdleHz);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (Clock::now() < end);
}

// Enough idle calls for the editor to take the input and paint what it changed; a loaded machine
// makes them slower, not fewer.
void EditorHost::Settle()
{
  if (mIdleHz <= 0)
  {
    Idle(kSettleMs);
    return;
  }
  for (int i = 0; i < kSettleIdles; ++i)
    Idle(1000 / mIdleHz);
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
    for (int i = 0; ok && i < ticks; ++i)
      Idle(mIdleHz > 0 ? 1000 / mIdleHz : kSettleMs);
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
  {
    X11MovePointer(d, Editor(), x, y);
    for (int i = 0; i < 4; ++i)
      X11Button(d, 1, i % 2 == 0);
  }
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
      Idle(5);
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
      // The list is open from the start: the entry is picked with one click.
      int index = 0;
      ok = static_cast<bool>(args >> index) && index >= 0 && (index + 1) * kListRowHeight <= a.height;
      py = index * kListRowHeight + kListRowHeight / 2;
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
