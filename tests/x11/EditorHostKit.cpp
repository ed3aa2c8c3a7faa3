/*
 * Test support that plays the host around the plug-in: it loads the library, makes instances,
 * gives them X11 parent windows, sends pointer input and reads the results back as pixels or
 * logged events. Callbacks from the plug-in land in one log shared by the process, which a test
 * clears and then queries by parameter index. Pictures come either from a live window or from a
 * run of the render program, and both are plain pixel vectors that can be counted against each
 * other. X requests are asynchronous, so window changes are followed by a sync or a polling wait
 * before anything relies on them.
 */
#include "EditorHostKit.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "CliRun.h"
#include "X11Input.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

namespace x11test
{
HostLog& HostLog::Shared()
{
  static HostLog log;
  return log;
}

void HostLog::Clear()
{
  std::lock_guard<std::mutex> hold(mLock);
  mEvents.clear();
}

void HostLog::Add(const std::string& event)
{
  std::lock_guard<std::mutex> hold(mLock);
  mEvents.push_back(event);
}

// Picks events by their second word: "begin 4" has no second space, so the rest of the string is
// taken, while "automate 4 0.500000" is cut at it. The whole word is compared, so index 1 does not
// match 12. The result is a copy, usable after the lock is gone.
std::vector<std::string> HostLog::Edits(int index)
{
  std::lock_guard<std::mutex> hold(mLock);
  std::vector<std::string> out;
  const std::string wanted = std::to_string(index);
  for (const std::string& e : mEvents)
  {
    const size_t from = e.find(' ') + 1, to = e.find(' ', from);
    if (e.substr(from, to == std::string::npos ? std::string::npos : to - from) == wanted)
      out.push_back(e);
  }
  return out;
}

// The effect pointer is ignored, so events from several open instances mix in the one log. It also
// needs no finished instance, since a plug-in may call back while its main function is still
// running.
VstIntPtr VSTCALLBACK HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                   float opt)
{
  switch (opcode)
  {
  case audioMasterVersion:
    return 2400;
  case audioMasterAutomate:
    HostLog::Shared().Add("automate " + std::to_string(index) + " " + std::to_string(opt));
    return 0;
  case audioMasterBeginEdit:
    HostLog::Shared().Add("begin " + std::to_string(index));
    return 1;
  case audioMasterEndEdit:
    HostLog::Shared().Add("end " + std::to_string(index));
    return 1;
  default:
    return 0;
  }
}

// The load is tried once, on the first call, but its result is checked on every call, so each test
// that uses a missing library fails by itself.
PluginModule& Library()
{
  static PluginModule module;
  static const bool loaded = module.Load(ORV_PLUGIN);
  EXPECT_TRUE(loaded) << module.Error();
  return module;
}

// On failure mEffect stays null and the test is marked as failed without being stopped; the
// destructor then has nothing to close.
Instance::Instance()
{
  VstPluginMainProc main = Library().MainEntry();
  if (main)
    mEffect = main(HostCallback);
  if (!mEffect)
  {
    ADD_FAILURE() << "the plug-in made no instance";
    return;
  }
  Dispatch(effOpen);
  Dispatch(effMainsChanged, 0, 1);
}

Instance::~Instance()
{
  if (mEffect)
    Dispatch(effClose);
}

TestDisplay::TestDisplay() : mDisplay(XOpenDisplay(nullptr))
{
  if (!mDisplay)
    ADD_FAILURE() << "no X display (the test runs under run-xvfb)";
}

TestDisplay::~TestDisplay()
{
  if (mDisplay)
    XCloseDisplay(mDisplay);
}

HostWindow::HostWindow(Display* display, int x, int y, int width, int height, bool map)
  : mDisplay(display)
{
  const int screen = DefaultScreen(display);
  XSetWindowAttributes a = {};
  a.background_pixel = BlackPixel(display, screen);
  // No window manager runs on the private display: the window stays where it is put.
  a.override_redirect = True;
  a.event_mask = StructureNotifyMask;
  mWindow = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
  // Created on the server before anyone else is told its id.
  XSync(display, False);
  if (map)
    Map();
}

HostWindow::~HostWindow() { Destroy(); }

void HostWindow::Map()
{
  XMapRaised(mDisplay, mWindow);
  WaitForServer(mDisplay, [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(mDisplay, mWindow, &a) && a.map_state == IsViewable;
  });
}

void HostWindow::Unmap()
{
  XUnmapWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
}

// Destroying the window also destroys the children inside it, an open editor included. Zeroing the
// id makes a second call, such as the destructor's, do nothing.
void HostWindow::Destroy()
{
  if (!mWindow)
    return;
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  mWindow = 0;
}

// Gives the child only when there is exactly one; none or several yield 0.
Window HostWindow::Editor() const
{
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window editor = 0;
  if (mWindow && XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n) && n == 1)
    editor = children[0];
  if (children)
    XFree(children);
  return editor;
}

bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& idle, int periodMs)
{
  // The leading :: picks the global function, not this one.
  return ::WaitUntil(done, [&] {
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
  });
}

bool WaitForServer(Display* display, const std::function<bool()>& done)
{
  // Each idle turn is a round trip, so the server has handled all earlier requests before the
  // condition is tested again.
  return ::WaitUntil(done, [display] { XSync(display, False); });
}

Picture Screenshot(Display* display, Window window, int width, int height)
{
  Picture p(size_t(width) * height);
  if (!window || !X11ReadPixels(display, window, width, height, p.data()))
    p.clear();
  return p;
}

// Results are kept per key for the life of the process, an empty one from a failed run included.
// The key joins the arguments in order, for example "about 2 a=1", so the same settings in another
// order are rendered again.
Picture Snapshot(const std::vector<std::string>& sets, bool about, const std::string& scale)
{
  static std::map<std::string, Picture> made;
  std::string key = (about ? "about " : "") + scale;
  for (const std::string& s : sets)
    key += " " + s;
  auto found = made.find(key);
  if (found != made.end())
    return found->second;

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orv-x11-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / ("snap" + std::to_string(made.size()) + ".png");
  std::vector<std::string> args = {ORV_RENDER, "--snapshot", file.string(), "--scale", scale};
  for (const std::string& s : sets)
    args.insert(args.end(), {"--set", s});
  if (about)
    args.push_back("--about");
  const RunResult r = RunProgram(args, dir, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bytes = Slurp(file);
  std::filesystem::remove_all(dir);
  std::unique_ptr<RasterMemoryBitmap> bm(raster::DecodePng(bytes.data(), bytes.size()));
  Picture p;
  if (bm)
    for (int y = 0; y < bm->Height(); ++y)
      for (int x = 0; x < bm->Width(); ++x)
        p.push_back(bm->Row(y)[x] & 0xFFFFFFu);
  EXPECT_FALSE(p.empty()) << "unreadable snapshot " << key;
  made[key] = p;
  return p;
}

int Differing(const Picture& a, const Picture& b)
{
  // Pictures of unequal size differ by the larger count, so a failed, empty screenshot never
  // matches a real picture.
  if (a.size() != b.size())
    return int(a.size() > b.size() ? a.size() : b.size());
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i];
  return n;
}

void Click(Display* d, Window window, Point p, unsigned int button)
{
  // The button calls carry no position, so the pointer has to be in place first.
  X11MovePointer(d, window, p.x, p.y);
  X11Button(d, button, true);
  X11Button(d, button, false);
}

void DoubleClick(Display* d, Window window, Point p) { X11DoubleClick(d, window, p.x, p.y); }

void Drag(Display* d, Window window, Point from, int dx, int dy, int steps,
          const std::function<void()>& between)
{
  X11MovePointer(d, window, from.x, from.y);
  X11Button(d, 1, true);
  for (int i = 1; i <= steps; ++i)
  {
    // Multiplying before dividing keeps rounding from adding up: dx 10 in 4 steps gives offsets 2,
    // 5, 7 and 10, ending exactly on the target.
    X11MovePointer(d, window, from.x + dx * i / steps, from.y + dy * i / steps);
    between();
  }
  X11Button(d, 1, false);
}

void Wheel(Display* d, Window window, Point p, int notches)
{
  X11MovePointer(d, window, p.x, p.y);
  // X11 reports the wheel as buttons, 4 for up and 5 for down, with one press and release per
  // notch; -3 gives three clicks of button 5.
  const unsigned int button = notches > 0 ? 4 : 5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
  {
    X11Button(d, button, true);
    X11Button(d, button, false);
  }
}

EntryBox FindEntryBox(Display* d, Window editor)
{
  EntryBox box;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!editor || !XQueryTree(d, editor, &root, &parent, &children, &n))
    return box;
  if (n > 0)
  {
    // XQueryTree lists children from bottom to top, so the last is the topmost.
    box.window = children[n - 1];
    XClassHint hint = {};
    if (XGetClassHint(d, box.window, &hint))
    {
      box.kind = hint.res_class ? hint.res_class : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    char* name = nullptr;
    if (XFetchName(d, box.window, &name) && name)
    {
      box.text = name;
      XFree(name);
    }
    XWindowAttributes a;
    if (XGetWindowAttributes(d, box.window, &a))
      box.x = a.x, box.y = a.y, box.width = a.width, box.height = a.height;
  }
  XFree(children);
  return box;
}

// The count includes ".", ".." and the descriptor opendir itself holds, so 5 open files read as 8.
// Only the difference between two calls is meaningful.
int OpenDescriptors()
{
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd"))
  {
    while (readdir(dir))
      ++n;
    closedir(dir);
  }
  return n;
}
} // namespace x11test
