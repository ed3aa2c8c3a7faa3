// orvanne with its window on the private X display the test runs on: the window shows what
// orvanne-render --snapshot draws for the same settings, its title tells when the server is
// gone, an edit made in it is what the state keeps, and closing it ends the program as a stop does.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <filesystem>

#include "CliRun.h"
#include "EditorHostKit.h"
#include "JackTestKit.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

namespace
{
namespace fs = std::filesystem;
using jacktest::Eventually;
using jacktest::JackServer;
using jacktest::Program;

std::string Title(Display* d, Window w)
{
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) && name)
    title = name;
  XFree(name);
  return title;
}

// The top-level window whose title starts with "Orvanne", or 0.
Window FindAmpWindow(Display* d)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
    for (unsigned int i = 0; i < count && !found; ++i)
      if (Title(d, children[i]).rfind("Orvanne", 0) == 0)
        found = children[i];
  XFree(children);
  return found;
}

Window OnlyChild(Display* d, Window w)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window child = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count) && count == 1)
    child = children[0];
  XFree(children);
  return child;
}

// The panel orvanne-render draws from a state file.
x11test::Picture SnapshotOfState(const fs::path& state, const fs::path& dir)
{
  const fs::path file = dir / "from-state.png";
  const RunResult r = RunProgram({ORV_RENDER, "--snapshot", file.string(), "--state", state.string()}, dir, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bytes = Slurp(file);
  std::unique_ptr<RasterMemoryBitmap> bitmap(raster::DecodePng(bytes.data(), bytes.size()));
  x11test::Picture picture;
  if (bitmap)
    for (int i = 0; i < bitmap->Width() * bitmap->Height(); ++i)
      picture.push_back(bitmap->Pixels()[i] & 0x00FFFFFFu);
  return picture;
}

TEST(OrvanneWindow, ShowsThePanelFollowsTheServerAndKeepsItsEdits)
{
  const fs::path dir = fs::temp_directory_path() / ("orvanne-window-" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  const fs::path state = dir / "state";
  const std::string serverName = jacktest::UniqueServerName();
  auto server = std::make_unique<JackServer>(serverName);
  ASSERT_TRUE(server->Start());

  x11test::TestDisplay display;
  Display* d = display.get();
  Program amp({"--no-connect", "--state", state.string(), "--set", "Drive=0.8", "--set", "Channel=Clean"});
  Window top = 0, panel = 0;
  ASSERT_TRUE(x11test::WaitForServer(d, [&] {
    top = FindAmpWindow(d);
    panel = top ? OnlyChild(d, top) : 0;
    return panel != 0;
  })) << amp.Stderr();
  EXPECT_EQ(Title(d, top), "Orvanne");

  const x11test::Picture expected = x11test::Snapshot({"Drive=0.8", "Channel=Clean"}, false);
  int differing = -1;
  EXPECT_TRUE(x11test::WaitForServer(d, [&] {
    return (differing = x11test::Differing(x11test::Screenshot(d, panel), expected)) == 0;
  })) << differing << " pixels differ from orvanne-render --snapshot";

  // An edit in the window: the Drive knob dragged up.
  x11test::Drag(d, panel, x11test::kDrive, 0, -30, 6, [] {});
  ASSERT_TRUE(x11test::WaitForServer(
      d, [&] { return x11test::Differing(x11test::Screenshot(d, panel), expected) > 0; }))
      << "the drag changed nothing";

  server->Stop(SIGKILL);
  EXPECT_TRUE(x11test::WaitForServer(d, [&] { return Title(d, top) == "Orvanne - no JACK server"; }))
      << Title(d, top);
  server = std::make_unique<JackServer>(serverName);
  ASSERT_TRUE(server->Start());
  EXPECT_TRUE(x11test::WaitForServer(d, [&] { return Title(d, top) == "Orvanne"; })) << Title(d, top);
  // The first changed picture may show only part of the drag; every motion had reached the
  // program before the server went, so the window has shown the whole of it since the rounds in
  // which the program followed the server away and back.
  const x11test::Picture edited = x11test::Screenshot(d, panel);
  EXPECT_GT(x11test::Differing(edited, expected), 0) << "the edit was lost with the server";

  // The window manager's close, as a desktop sends it.
  XEvent close = {};
  close.xclient.type = ClientMessage;
  close.xclient.window = top;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, top, False, NoEventMask, &close);
  XFlush(d);
  EXPECT_EQ(amp.Wait(), 0) << amp.Stderr();

  // The state holds what the window showed.
  EXPECT_EQ(x11test::Differing(SnapshotOfState(state, dir), edited), 0);
  fs::remove_all(dir);
}
} // namespace
