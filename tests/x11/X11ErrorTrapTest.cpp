// The scoped X error handler: errors of a trapped connection are caught and kept by its trap,
// errors of other connections reach the handler that was there before, and traps of two
// editors on two host threads never wait for each other.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "x11/X11ErrorTrap.h"

namespace
{
std::atomic<int> gHostErrors{0};

int HostHandler(Display*, XErrorEvent*)
{
  ++gHostErrors;
  return 0;
}

// A request that fails: the attributes of a window that does not exist.
void AskForAMissingWindow(Display* display)
{
  XWindowAttributes attributes;
  XGetWindowAttributes(display, static_cast<Window>(0x7ffffff0), &attributes);
}

struct Connection
{
  Display* display = XOpenDisplay(nullptr);
  ~Connection()
  {
    if (display)
      XCloseDisplay(display);
  }
};

class X11ErrorTrapTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(first.display, nullptr) << "no X server at DISPLAY";
    ASSERT_NE(second.display, nullptr);
    gHostErrors = 0;
    mHostBefore = XSetErrorHandler(HostHandler);
  }
  void TearDown() override { XSetErrorHandler(mHostBefore); }

  Connection first, second;

private:
  int (*mHostBefore)(Display*, XErrorEvent*) = nullptr;
};

TEST_F(X11ErrorTrapTest, CatchesItsConnectionsErrorsAndPutsTheHostsHandlerBack)
{
  {
    X11ErrorTrap trap(first.display);
    AskForAMissingWindow(first.display);
    EXPECT_TRUE(trap.Failed());
    EXPECT_EQ(trap.FirstError(), BadWindow);
    trap.Clear();
    EXPECT_FALSE(trap.Failed());
  }
  EXPECT_EQ(gHostErrors, 0);
  EXPECT_EQ(XSetErrorHandler(HostHandler), &HostHandler);
}

TEST_F(X11ErrorTrapTest, AnotherThreadsTrapNeitherWaitsNorTakesTheErrorsOfItsConnection)
{
  std::mutex m;
  std::condition_variable cv;
  bool otherDone = false;
  bool otherCaught = false;

  std::optional<X11ErrorTrap> held(std::in_place, first.display);
  // An editor on a second host thread runs its own trap while this one is held (as when this
  // thread's editor is inside a host callback); it must finish without this trap going.
  std::thread other([&] {
    bool caught;
    {
      X11ErrorTrap trap(second.display);
      AskForAMissingWindow(second.display);
      caught = trap.Failed();
    }
    std::lock_guard<std::mutex> lock(m);
    otherDone = true;
    otherCaught = caught;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return otherDone; });
  }
  const bool finishedWhileHeld = otherDone;
  EXPECT_FALSE(held->Failed());
  held.reset();  // a thread still waiting for it goes now, so a failure ends instead of hanging
  other.join();
  EXPECT_TRUE(finishedWhileHeld);
  EXPECT_TRUE(otherCaught);
  EXPECT_EQ(gHostErrors, 0);
}

TEST_F(X11ErrorTrapTest, ErrorsOfAnUntrappedConnectionReachTheHostsHandler)
{
  X11ErrorTrap trap(first.display);
  AskForAMissingWindow(second.display);
  XSync(second.display, False);
  EXPECT_EQ(gHostErrors, 1);
  EXPECT_FALSE(trap.Failed());
}
} // namespace
