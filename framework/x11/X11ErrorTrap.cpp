#include "x11/X11ErrorTrap.h"

#include <mutex>

namespace
{
// Guards the list of live traps and the handler they share. It is held only to change or read
// that list, never while a trap's X calls run: an editor's callbacks into its host happen inside
// a trap, and a host that drives two editors from two threads must not find one waiting for the
// other's host callback.
std::mutex gTrapsLock;
// Every live trap of every thread, newest first; for one connection (used by one thread only)
// the first match is the innermost trap.
X11ErrorTrap* gTraps = nullptr;
int (*gPrevious)(Display*, XErrorEvent*) = nullptr;
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display)
{
  std::lock_guard<std::mutex> hold(gTrapsLock);
  mNext = gTraps;
  if (!gTraps)
    gPrevious = XSetErrorHandler(Handle);
  gTraps = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
  // Errors of our requests must arrive while the trap is still listed. An idle that sent nothing
  // (nothing dirty, no events) costs no round trip.
  if (NextRequest(mDisplay) - 1 != LastKnownRequestProcessed(mDisplay))
    XSync(mDisplay, False);
  std::lock_guard<std::mutex> hold(gTrapsLock);
  for (X11ErrorTrap** link = &gTraps; *link; link = &(*link)->mNext)
  {
    if (*link == this)
    {
      *link = mNext;
      break;
    }
  }
  if (!gTraps)
  {
    // A handler someone installed over ours stays; only ours is replaced by what it replaced.
    const auto current = XSetErrorHandler(gPrevious);
    if (current != Handle)
      XSetErrorHandler(current);
    gPrevious = nullptr;
  }
}

bool X11ErrorTrap::Failed()
{
  XSync(mDisplay, False);
  return mFirstError != 0;
}

int X11ErrorTrap::Handle(Display* display, XErrorEvent* error)
{
  int (*previous)(Display*, XErrorEvent*);
  {
    std::lock_guard<std::mutex> hold(gTrapsLock);
    for (X11ErrorTrap* t = gTraps; t; t = t->mNext)
    {
      if (t->mDisplay == display)
      {
        if (!t->mFirstError)
          t->mFirstError = error->error_code;
        return 0;
      }
    }
    previous = gPrevious;
  }
  // Not one of ours (a host's own connection, on another thread): whoever handled errors before
  // the traps decides, as if they were not there.
  return previous ? previous(display, error) : 0;
}
