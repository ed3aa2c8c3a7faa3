#pragma once
// A small plug-in with a continuous and an enumerated parameter, an editor panel built from
// generated film strips (background, knob, switch, overlay and a recording control), a top-level
// host window, and the input helpers the window tests share.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"
#include "core/IEffectBase.h"
#include "raster/RasterBitmap.h"
#include "win32/IEditorWindow.h"

class TestPlug : public IEffectBase
{
public:
  TestPlug();

  void BeginHostGesture(int index) override;
  void ReportParamToHost(int index, double normalised) override;
  void EndHostGesture(int index) override;
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int& numerator, int& denominator) override
  {
    numerator = 4;
    denominator = 4;
  }
  void UpdateEditorRect(int width, int height) override;
  bool SendMidiToHost(const IMidiMessage&) override { return false; }
  bool SendMidiListToHost(const GrowBuffer&) override { return false; }

  // "begin 0", "automate 0 0.510000", "end 0", "rect 400x300" in the order they arrived.
  std::vector<std::string> events;
};

// Records what the window layer delivers to a control; unbound, so no gestures are sent.
class RecordingControl : public IControl
{
public:
  RecordingControl(IEffectBase* plug, const IBounds& rect);
  bool Render(IGraphicsBase&) override { return true; }
  void HandleWheel(int x, int y, const IMouseState& state, int clicks) override;
  void HandleKey(int x, int y, int key) override;
  void HandleLeave() override { ++leaves; }

  std::vector<int> wheelClicks;
  std::vector<int> keys;
  int leaves = 0;
};

// Panel geometry (editor pixels).
constexpr int kPanelWidth = 432;
constexpr int kPanelHeight = 357;
constexpr int kKnobX = 100, kKnobY = 100, kKnobSize = 36;
constexpr int kSwitchX = 220, kSwitchY = 100, kSwitchW = 30, kSwitchH = 30;
constexpr IBounds kLogo{340, 300, 420, 350};
constexpr IBounds kRecorder{300, 20, 340, 60};

struct TestBitmaps
{
  TestBitmaps();
  std::unique_ptr<RasterMemoryBitmap> background, knob, toggle, overlay;
};

// One plug-in with its editor and a host window the editor opens in.
class EditorHarness
{
public:
  explicit EditorHarness(const TestBitmaps& bitmaps, int hostX = 0, int hostY = 0);
  ~EditorHarness();

  TestPlug plug;
  IEditorWindow* editor = nullptr; // owned by plug
  RecordingControl* recorder = nullptr;
  IBitmapOverlayControl* overlay = nullptr;
  HWND host = nullptr;

  HWND Open();
  HWND Window() const { return static_cast<HWND>(editor->WindowHandle()); }
  POINT ScreenPoint(int x, int y) const;
  double Level() const { return plug.Param(0)->ToNormalized(); }
  double Channel() const { return plug.Param(1)->Value(); }
};

// Dispatches every message already queued, without waiting for more.
void DispatchPending();
// Waits briefly for a message to arrive (any kind, the editor's timer included), then dispatches
// what is queued.
void WaitAndDispatch();
// Dispatches messages until the condition holds; false when it never did (see WaitUntil.h).
template <class F> bool PumpUntil(F condition) { return WaitUntil(condition, WaitAndDispatch); }

// Every control of the panel drawn: nothing left for a timer tick to paint.
bool PanelClean(const IGraphicsBase& editor);
// The panel drawn and no value-entry request waiting for a tick: what the screen shows stays.
bool Settled(const EditorHarness& h);
// Delivers the editor's timer message directly: ticks counted by the test, not by the clock.
void DeliverTicks(const EditorHarness& h, int ticks);

// Real input through SendInput, at screen coordinates.
void MouseMoveTo(POINT p);
void MouseButton(bool right, bool down);
void MouseClick(POINT p, bool right = false);
// Two left clicks at `p` handed to the system in one go, so that no delay on a loaded machine
// can stretch them beyond the double-click time.
void MouseDoubleClick(POINT p);
void TypeText(const char* text);
void PressKey(WORD vk);

// The pixels the window shows (window DC read into a 32-bit DIB), 0x00RRGGBB per pixel.
std::vector<uint32_t> CaptureWindow(HWND window, int width, int height);

// The value-entry box of an editor window (child id 99), or null.
HWND FindValueEntryBox(HWND editorWindow);
std::string WindowClass(HWND w);
std::string WindowText(HWND w);
