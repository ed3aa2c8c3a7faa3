/*
 * Plays the host's side of a VST3 editor on X11 and drives it from a script. EditorFrame owns the
 * display connection, the parent window and the handlers and timers the view registers;
 * EditorSession creates the view, attaches it to that window, runs script lines and tears it down.
 * View callbacks run only while the frame's loop is pumped, so each step sends its input and then
 * settles for some timer ticks. Closing counts what the view left behind, and that count is part
 * of the exit status.
 */
#include "EditorX11.h"

#include "HostObjects.h"
#include "ScriptLines.h"
#include "X11Input.h"
#include "core/NumberText.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"
#include "vst3/Vst3Text.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Ticks are timer calls summed over all registered timers, so with two timers three ticks are not
// three rounds of each.
constexpr int kSettleTicks = 3;
// Far beyond any delay seen under full load: only a state that never comes runs into it.
constexpr std::chrono::seconds kPatience{20};

// The host's window for the view, which is its frame and its run loop at once.
class EditorFrame final : public Vst3ViewFrame, public Vst3RunLoop
{
public:
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override
  {
    return OfferInterfaces<EditorFrame, Vst3ViewFrame, Vst3RunLoop>(this, iid, object);
  }
  // The frame is a member of EditorSession and lives as long as it does; the count serves to show,
  // through Held(), whether the view gave its references back.
  uint32_t VST3_CALL addRef() override { return mRefs.Add(); }
  uint32_t VST3_CALL release() override { return mRefs.Drop(); }

  Vst3Result VST3_CALL resizeView(Vst3View* view, Vst3ViewRect* size) override
  {
    if (!view || !size || size->right <= size->left || size->bottom <= size->top)
      return kVst3InvalidArgument;
    mWidth = size->right - size->left;
    mHeight = size->bottom - size->top;
    // The parent takes the new size on the server before the view hears of it through onSize, so
    // the view never lays itself out in a parent still of the old size.
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight));
    XSync(mDisplay, False);
    Say("editor.resize=%d,%d", mWidth, mHeight);
    return view->onSize(size);
  }

  Vst3Result VST3_CALL registerEventHandler(Vst3EventHandler* handler, int fd) override
  {
    if (!handler || fd < 0)
      return kVst3InvalidArgument;
    // The list holds a reference for as long as the entry exists; Forget or Close drops it.
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL unregisterEventHandler(Vst3EventHandler* handler) override
  {
    return Forget(mHandlers, handler);
  }
  Vst3Result VST3_CALL registerTimer(Vst3TimerHandler* handler, uint64_t milliseconds) override
  {
    if (!handler)
      return kVst3InvalidArgument;
    handler->addRef();
    // A period of 0 would leave the timer due on every pass, so it is raised to 1 ms.
    const auto period = std::chrono::milliseconds(std::max<uint64_t>(milliseconds, 1));
    mTimers.push_back({handler, period, Clock::now() + period});
    return kVst3ResultOk;
  }
  Vst3Result VST3_CALL unregisterTimer(Vst3TimerHandler* handler) override { return Forget(mTimers, handler); }

  bool Open(int width, int height);
  void Close();
  // Waits for a registered descriptor to become readable or a timer to fall due (at most until
  // `until`), and calls them.
  void RunOnce(Clock::time_point until);
  // Runs the loop until the timers have fired `ticks` times; false when none is registered or
  // they stopped.
  bool RunTicks(int ticks);
  // Runs the loop, round trip by round trip, until `done` holds; false after the patience.
  bool RunUntil(const std::function<bool()>& done);
  // The server has run every request sent and handed the view's connection the events they made
  // (the second round trip is answered only after the pass that answered the first has flushed
  // every client's output).
  void Deliver()
  {
    XSync(mDisplay, False);
    XSync(mDisplay, False);
  }
  Window Child() const;
  bool Viewable(Window w) const
  {
    // IsViewable also requires every ancestor to be mapped, so a mapped child of a hidden parent
    // does not count. A window of 0 answers false.
    XWindowAttributes a = {};
    return w && XGetWindowAttributes(mDisplay, w, &a) && a.map_state == IsViewable;
  }
  int ChildCount() const;
  size_t Handlers() const { return mHandlers.size(); }
  size_t Timers() const { return mTimers.size(); }
  // References the view still holds on the frame.
  uint32_t Held() const { return mRefs.Held(); }

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  int mWidth = 0;
  int mHeight = 0;

private:
  struct Handler
  {
    Vst3EventHandler* handler;
    int fd;
  };
  struct Timer
  {
    Vst3TimerHandler* handler;
    Clock::duration period;
    Clock::time_point due;
  };
  template <class Entry, class Interface>
  Vst3Result Forget(std::vector<Entry>& entries, Interface* handler)
  {
    // Removes one entry per call: a handler registered for two descriptors must be unregistered
    // twice.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handler == handler; });
    if (it == entries.end())
      return kVst3InvalidArgument;
    // Erased before the release, which may destroy the handler, so that the list never holds a
    // dead pointer.
    entries.erase(it);
    handler->release();
    return kVst3ResultOk;
  }

  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;
  // Runs on for the frame's whole life; RunTicks measures from its value at the start.
  long mTicks = 0;
  HostOwned mRefs;
};

// On failure the display and window may already exist; Close frees them, so it must be called
// either way.
bool EditorFrame::Open(int width, int height)
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay || !X11HasTest(mDisplay))
  {
    fprintf(stderr, "vst3host: no X display with the XTEST extension\n");
    return false;
  }
  mWidth = width;
  mHeight = height;
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes a = {};
  a.background_pixel = BlackPixel(mDisplay, screen);
  // Off the screen's edges, so that a drag can leave the view upwards, but never off the screen
  // itself, which would cut what the host reads back of a large view.
  const int x = std::max(0, std::min(64, DisplayWidth(mDisplay, screen) - width));
  // On a screen 1080 high, a view of 600 is placed at 64, one of 1040 at 40, and one of 1200 at 0
  // because 1080 - 1200 is negative.
  const int y = std::max(0, std::min(64, DisplayHeight(mDisplay, screen) - height));
  mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
  XStoreName(mDisplay, mWindow, "vst3host editor");
  XMapRaised(mDisplay, mWindow);
  // Mapping is only a request, and a window manager may take its time over it.
  return RunUntil([&] { return Viewable(mWindow); });
}

void EditorFrame::Close()
{
  // What the view left registered goes now, as a host's does when it closes the window.
  for (Handler& h : mHandlers)
    h.handler->release();
  for (Timer& t : mTimers)
    t.handler->release();
  mHandlers.clear();
  mTimers.clear();
  if (mDisplay)
  {
    if (mWindow)
      XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
  }
  // Cleared so that a second Close finds nothing left to free.
  mDisplay = nullptr;
  mWindow = 0;
}

void EditorFrame::RunOnce(Clock::time_point until)
{
  Clock::time_point wake = until;
  // The earliest deadline wins: with `until` 10 ms away and a timer due in 4 ms, the poll lasts 4
  // ms at most.
  for (const Timer& t : mTimers)
    wake = std::min(wake, t.due);
  std::vector<pollfd> fds;
  for (const Handler& h : mHandlers)
    fds.push_back({h.fd, POLLIN, 0});
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
  // An overdue timer makes the wait negative, which poll would take as no time limit; 0 makes it
  // return at once.
  poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));
  // Callbacks may register or unregister handlers: each is looked up again before it is called.
  for (const pollfd& p : fds)
    if (p.revents)
    {
      // Any returned bit counts, so a hang-up or an error on the descriptor reaches the handler
      // too.
      auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.fd == p.fd; });
      if (it != mHandlers.end())
        it->handler->onFDIsSet(p.fd);
    }
  const Clock::time_point now = Clock::now();
  // The due timers are collected before any is called, because onTimer may change mTimers and
  // invalidate an iteration over it.
  std::vector<Vst3TimerHandler*> due;
  for (Timer& t : mTimers)
    if (t.due <= now)
    {
      due.push_back(t.handler);
      // Counted from now, not from the missed time, so delays cause no burst: a 16 ms timer due at
      // 100 and served at 150 fires once and is next due at 166.
      t.due = now + t.period;
    }
  // An earlier callback in this pass may have unregistered this timer and released its handler, so
  // only pointers still in the list are called.
  for (Vst3TimerHandler* handler : due)
    if (std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; }))
    {
      handler->onTimer();
      ++mTicks;
    }
}

bool EditorFrame::RunTicks(int ticks)
{
  if (mTimers.empty())
  {
    fprintf(stderr, "vst3host: the view registered no timer with the run loop\n");
    return false;
  }
  // One pass may fire several timers, so the count can end above the target.
  const long target = mTicks + ticks;
  const Clock::time_point end = Clock::now() + kPatience;
  while (mTicks < target)
  {
    // With no timer left the count cannot grow, so this ends at once instead of using up the
    // patience.
    if (Clock::now() > end || mTimers.empty())
    {
      fprintf(stderr, "vst3host: the view's timers stopped\n");
      return false;
    }
    RunOnce(end);
  }
  return true;
}

bool EditorFrame::RunUntil(const std::function<bool()>& done)
{
  const Clock::time_point end = Clock::now() + kPatience;
  // The round trip before each test makes the server finish earlier requests, so `done` sees their
  // effect.
  for (XSync(mDisplay, False); !done(); XSync(mDisplay, False))
  {
    if (Clock::now() > end)
      return false;
    // The short slice makes `done` be tested again even when nothing of the view's wakes the loop,
    // while the view's own handlers keep running.
    RunOnce(Clock::now() + std::chrono::milliseconds(10));
  }
  return true;
}

// The view's window is taken to be the first child; 0 means there is none yet, which Viewable
// answers with false.
Window EditorFrame::Child() const
{
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window first = 0;
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n) && n > 0)
    first = children[0];
  if (children)
    XFree(children);
  return first;
}

int EditorFrame::ChildCount() const
{
  return X11ChildCount(mDisplay, mWindow);
}

// Covers one view from creation to release. Open comes first, then Run for each line, and Close in
// every case, also after a failed Open, since it frees what Open had got so far.
class EditorSession
{
public:
  EditorSession(Vst3Instance& instance, float scale) : mInstance(instance), mScale(scale) {}
  bool Open();
  bool Run(const std::string& line, int lineNumber);
  // Removes and releases the view; true when it left no window, handler, timer or reference.
  bool Close();
  void Settle(int ticks = kSettleTicks)
  {
    // Input has to reach the view's connection before the ticks are counted, or they could pass
    // without the view seeing it.
    mFrame.Deliver();
    if (!mFrame.RunTicks(ticks))
      mFailed = true;
  }
  bool Failed() const { return mFailed; }
  void ReportParams();

private:
  bool Screenshot(const std::string& path);
  // Gives the view a content scale, as a host does when its window moves to another screen.
  void Scale(float factor);

  Vst3Instance& mInstance;
  float mScale;
  EditorFrame mFrame;
  Vst3View* mView = nullptr;
  // Stays set once a settle fails, so every later operation that settles reports failure as well.
  bool mFailed = false;
};

bool EditorSession::Open()
{
  Vst3EditController* controller = mInstance.Controller();
  mView = controller ? controller->createView(kVst3EditorViewType) : nullptr;
  if (!mView)
  {
    fprintf(stderr, "vst3host: the controller made no editor view\n");
    return false;
  }
  if (mView->isPlatformTypeSupported(kVst3PlatformTypeX11EmbedWindowID) != kVst3ResultOk)
  {
    fprintf(stderr, "vst3host: the view does not take an X11 parent\n");
    return false;
  }
  // Scaled before getSize, so that the host window is made at the size the scaled view asks for. A
  // scale of 0 or less leaves the view's own.
  if (mScale > 0.0f)
    Scale(mScale);
  Vst3ViewRect size = {};
  if (mView->getSize(&size) != kVst3ResultOk || size.right <= size.left || size.bottom <= size.top)
  {
    fprintf(stderr, "vst3host: the view has no size\n");
    return false;
  }
  Say("editor.size=%d,%d resizable=%d", size.right - size.left, size.bottom - size.top,
      mView->canResize() == kVst3ResultOk ? 1 : 0);
  if (!mFrame.Open(size.right - size.left, size.bottom - size.top))
  {
    fprintf(stderr, "vst3host: the host window was never shown\n");
    return false;
  }
  // The frame is also the run loop, so the view must have it before attached(), where it can
  // register its handlers and timers.
  mView->setFrame(&mFrame);
  const Vst3Result attached =
    mView->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(mFrame.mWindow)), kVst3PlatformTypeX11EmbedWindowID);
  Say("editor.attached=%d", attached);
  if (attached != kVst3ResultOk)
    return false;
  // Shown, and so painted from its background by the server, before any input or screenshot.
  if (!mFrame.RunUntil([&] { return mFrame.Viewable(mFrame.Child()); }))
  {
    fprintf(stderr, "vst3host: the view's window was never shown\n");
    return false;
  }
  Say("editor.open handlers=%zu timers=%zu", mFrame.Handlers(), mFrame.Timers());
  Settle();
  return !mFailed;
}

bool EditorSession::Close()
{
  if (!mView)
  {
    mFrame.Close();
    return false;
  }
  // The view leaves its parent, then lets go of the frame, then is released; only after that can
  // anything still registered count as left behind.
  mView->removed();
  mView->setFrame(nullptr);
  const uint32_t viewRefs = mView->release();
  mView = nullptr;
  bool clean = true;
  if (mFrame.mDisplay)
  {
    mFrame.Deliver();
    const int children = mFrame.ChildCount();
    Say("editor.closed children=%d handlers=%zu timers=%zu frameRefs=%u viewRefs=%u", children, mFrame.Handlers(),
        mFrame.Timers(), mFrame.Held(), viewRefs);
    // The references tested are those on the frame; viewRefs is only printed. The test comes
    // before mFrame.Close(), which empties the lists and destroys the window.
    clean = children == 0 && mFrame.Handlers() == 0 && mFrame.Timers() == 0 && mFrame.Held() == 0;
  }
  mFrame.Close();
  return clean;
}

void EditorSession::Scale(float factor)
{
  void* found = nullptr;
  // Stands as the reported result when the view does not offer content scaling; the script goes on
  // in that case.
  Vst3Result r = kVst3NoInterface;
  if (mView->queryInterface(Vst3ContentScaleSupport::kIid.bytes, &found) == kVst3ResultOk && found)
  {
    auto* scaling = static_cast<Vst3ContentScaleSupport*>(found);
    r = scaling->setContentScaleFactor(factor);
    // A successful queryInterface hands over a reference, which is given back here.
    scaling->release();
  }
  Say("editor.scale=%s result=%d", GeneralText(factor, 3).c_str(), r);
}

void EditorSession::ReportParams()
{
  // Needs a controller, which Open has checked before any script line runs.
  Vst3EditController* c = mInstance.Controller();
  for (int i = 0, n = c->getParameterCount(); i < n; ++i)
  {
    Vst3ParameterInfo info = {};
    if (c->getParameterInfo(i, info) != kVst3ResultOk)
      continue;
    const Vst3ParamValue value = c->getParamNormalized(info.id);
    Vst3String128 field = {};
    // The field starts zeroed, so a controller that gives no text yields an empty display line.
    c->getParamStringByValue(info.id, value, field);
    // Ends the text even if the controller filled all 128 units. The 127 left need at most 381
    // bytes of UTF-8, which fit in `display`.
    field[127] = 0;
    char display[512];
    CopyToUtf8(display, sizeof display, field, 128);
    Say("param.%u.value=%s", info.id, FixedText(value, 6).c_str());
    Say("param.%u.display=%s", info.id, display);
  }
}

bool EditorSession::Screenshot(const std::string& path)
{
  // Uses the frame's size, which resizeView keeps current, so a picture after a scale change has
  // the new dimensions.
  RasterMemoryBitmap picture(mFrame.mWidth, mFrame.mHeight);
  if (!picture.Pixels() ||
      !X11ReadPixels(mFrame.mDisplay, mFrame.Child(), mFrame.mWidth, mFrame.mHeight, picture.Pixels()))
    return false;
  return raster::WritePngFile(picture, raster::PngAlpha::Drop, path.c_str());
}

bool EditorSession::Run(const std::string& line, int lineNumber)
{
  std::string op, rest;
  // A line that holds no operation counts as done.
  if (!SplitScriptLine(line, op, rest))
    return true;
  std::istringstream in(rest);
  Display* d = mFrame.mDisplay;
  // Looked up for every line, so the input goes to the window the view has now.
  const Window view = mFrame.Child();
  int x = 0, y = 0;
  bool ok = true;
  if (op == "wait")
  {
    int ticks = 0;
    ok = static_cast<bool>(in >> ticks) && ticks > 0;
    // Settles for the given ticks and returns, without the usual settle at the end.
    if (ok)
      Settle(ticks);
    return ok && !mFailed;
  }
  // Without two numbers the line matches no later branch either and ends in the last else, as an
  // unknown operation does.
  if (op == "click" && (in >> x >> y))
  {
    std::string which;
    in >> which;
    // Any word other than "right", or none, means the left button.
    const unsigned button = which == "right" ? 3 : 1;
    X11MovePointer(d, view, x, y);
    X11Button(d, button, true);
    X11Button(d, button, false);
  }
  else if (op == "drag" && (in >> x >> y))
  {
    int dx = 0, dy = 0, steps = 8;
    ok = static_cast<bool>(in >> dx >> dy);
    // The step count is optional; a failed read may overwrite the variable, so the default is set
    // again.
    if (!(in >> steps) || steps < 1)
      steps = 8;
    X11MovePointer(d, view, x, y);
    X11Button(d, 1, true);
    for (int i = 1; ok && i <= steps; ++i)
    {
      // Multiplying before dividing makes the last step land exactly on the target: dx = 10 in 4
      // steps gives 2, 5, 7, 10.
      X11MovePointer(d, view, x + dx * i / steps, y + dy * i / steps);
      // The view follows each step, as under a hand slower than its timer.
      Settle(1);
    }
    X11Button(d, 1, false);
  }
  else if (op == "screenshot")
    ok = !rest.empty() && Screenshot(rest);
  else if (op == "params")
    ReportParams();
  else if (op == "scale")
  {
    float factor = 0.0f;
    ok = static_cast<bool>(in >> factor) && factor > 0.0f;
    if (ok)
      Scale(factor);
  }
  else if (op == "print")
    Say("editor.print %s", rest.c_str());
  else
    ok = false;
  if (!ok)
  {
    fprintf(stderr, "vst3host: editor script line %d cannot be run: %s\n", lineNumber, line.c_str());
    return false;
  }
  // The next line then finds the view after it has handled this one.
  Settle();
  return !mFailed;
}
} // namespace

int RunEditor(Vst3Instance& instance, const std::string& script, float scale)
{
  std::vector<std::string> lines;
  if (!script.empty())
  {
    // The script is read in full before the editor opens, so an unreadable file fails without
    // showing a window. With no script the editor is just opened and closed.
    std::ifstream file(script);
    if (!file)
    {
      fprintf(stderr, "vst3host: cannot read editor script %s\n", script.c_str());
      return 1;
    }
    for (std::string line; std::getline(file, line);)
      lines.push_back(line);
  }
  EditorSession session(instance, scale);
  bool ok = session.Open();
  for (size_t i = 0; ok && i < lines.size(); ++i)
    ok = session.Run(lines[i], static_cast<int>(i + 1));
  const bool clean = session.Close();
  // Printed only when all else went well; after an earlier failure the leftovers may merely follow
  // from it.
  if (ok && !clean)
    fprintf(stderr, "vst3host: the view left its window, a handler, a timer or a reference behind\n");
  return ok && clean ? 0 : 1;
}
