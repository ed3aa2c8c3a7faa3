#include "x11/X11ErrorTrap.h"

#include <mutex>

namespace
{
// Held from a trap's installation to its removal. Recursive so that a trap may nest inside another
// of the same thread (a box opened while the panel's idle holds one).
std::recursive_mutex gTrapLock;
X11ErrorTrap* gInnermost = nullptr;
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display)
{
  gTrapLock.lock();
  mOuter = gInnermost;
  gInnermost = this;
  mPrevious = XSetErrorHandler(Handle);
}

X11ErrorTrap::~X11ErrorTrap()
{
  // An idle that sent nothing (nothing dirty, no events) costs no round trip.
  if (NextRequest(mDisplay) - 1 != LastKnownRequestProcessed(mDisplay))
    XSync(mDisplay, False);
  XSetErrorHandler(mPrevious);
  gInnermost = mOuter;
  gTrapLock.unlock();
}

bool X11ErrorTrap::Failed()
{
  XSync(mDisplay, False);
  return mFirstError != 0;
}

int X11ErrorTrap::Handle(Display* display, XErrorEvent* error)
{
  for (X11ErrorTrap* t = gInnermost; t; t = t->mOuter)
  {
    if (t->mDisplay == display)
    {
      if (!t->mFirstError)
        t->mFirstError = error->error_code;
      return 0;
    }
  }
  // Not one of ours: whoever handled errors before the outermost trap decides.
  X11ErrorTrap* outermost = gInnermost;
  while (outermost && outermost->mOuter)
    outermost = outermost->mOuter;
  if (outermost && outermost->mPrevious)
    return outermost->mPrevious(display, error);
  return 0;
}
