#pragma once
// A host for the built Orvanne.so's editor on the private X display the test runs on: the
// library loaded as hosts load it, instances driven through their effect records, top-level host
// windows, real input through XTEST, screenshots, and the headless snapshots of orvanne-render to
// compare them with. Waits are for states, bounded by a generous timeout, never fixed times.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "PluginModule.h"
#include "VstAbi.h"
#include "WaitUntil.h"

namespace x11test
{
constexpr int kWidth = 432;
constexpr int kHeight = 357;

struct Point
{
  int x, y;
};
// Panel geometry (editor pixels).
constexpr Point kLevel{195, 47}; // knob 177,29 .. 213,65
constexpr Point kDrive{235, 47};
constexpr Point kLow{275, 47};
constexpr Point kSwitch{154, 50}; // 139,35 .. 169,65
constexpr Point kLogo{39, 297};   // 24,282 .. 54,312
constexpr Point kBare{300, 200};  // the information panel when it is open, the background else

using Picture = std::vector<uint32_t>; // 0x00RRGGBB, kWidth x kHeight

// What the host callback heard of edits, as "begin I", "automate I V", "end I".
class HostLog
{
public:
  static HostLog& Shared();
  void Clear();
  std::vector<std::string> Edits(int index);
  void Add(const std::string& event);

private:
  std::mutex mLock;
  std::vector<std::string> mEvents;
};

VstIntPtr VSTCALLBACK HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt);

// The loaded library, once per test program.
PluginModule& Library();

class Instance
{
public:
  Instance();
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
  {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, 0.0f);
  }
  bool Open(Window parent) { return Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 1; }
  void Idle() { Dispatch(effEditIdle); }
  void Close() { Dispatch(effEditClose); }
  float Param(int i) { return mEffect->getParameter(mEffect, i); }
  void SetParam(int i, float v) { mEffect->setParameter(mEffect, i, v); }
  AEffect* Effect() const { return mEffect; }

private:
  AEffect* mEffect = nullptr;
};

// The test's own connection, as the host has its own.
class TestDisplay
{
public:
  TestDisplay();
  ~TestDisplay();
  Display* operator*() const { return mDisplay; }
  Display* get() const { return mDisplay; }

private:
  Display* mDisplay;
};

// A top-level window of the host. Mapped (and waited for) unless asked not to be.
class HostWindow
{
public:
  HostWindow(Display* display, int x, int y, int width = kWidth, int height = kHeight,
             bool map = true);
  ~HostWindow();
  Window id() const { return mWindow; }
  // The editor's window: the host window's only child, or 0.
  Window Editor() const;
  void Map();
  void Unmap();
  // The host destroys its window before closing the editor.
  void Destroy();

private:
  Display* mDisplay;
  Window mWindow;
};

// Calls the host's `idle` until `done` holds, at most kWindowPatience; true when it did.
// `periodMs` paces the idle calls like a host's timer: the rate is what is tested, never how long
// anything took.
bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& idle,
               int periodMs = 16);
// For states the X server makes on its own (a window mapped, an exposure painted from the
// background): a round trip between checks, so each check sees everything the server has done
// with the requests sent so far. True when `done` held within kWindowPatience.
bool WaitForServer(Display* display, const std::function<bool()>& done);

// What the window shows now (its top left width x height); empty when it cannot be read.
Picture Screenshot(Display* display, Window window, int width = kWidth, int height = kHeight);
// The headless snapshot of the built-in plug-in in a state: orvanne-render --snapshot with these
// --set arguments (and --about), at the size `scale` (its --scale).
Picture Snapshot(const std::vector<std::string>& sets, bool about, const std::string& scale = "1");
// Pixels that differ (all of them when the sizes differ).
int Differing(const Picture& a, const Picture& b);

// Real input at editor pixels of `window`.
void Click(Display* d, Window window, Point p, unsigned int button = 1);
void DoubleClick(Display* d, Window window, Point p);
void Drag(Display* d, Window window, Point from, int dx, int dy, int steps,
          const std::function<void()>& between);
void Wheel(Display* d, Window window, Point p, int notches);

// The open value-entry box: the editor's child window, its class ("Edit", "ComboBox"), name
// (its text) and place.
struct EntryBox
{
  Window window = 0;
  std::string kind;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
};
EntryBox FindEntryBox(Display* d, Window editor);

// Open file descriptors of this process: a connection left open shows here.
int OpenDescriptors();
} // namespace x11test
