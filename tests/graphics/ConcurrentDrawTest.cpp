// The host may change parameters on its audio thread while the UI thread draws. Built with
// ThreadSanitizer this shows the draw pass and the mirroring share no unguarded data; in any build
// it checks that the panel always ends up showing the values last set.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "EditorTestKit.h"
#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"

namespace
{
int ExpectedFrame(double value, int frames)
{
  int n = int(double(frames - 1) * value + 0.5) + 1;
  return n < 1 ? 1 : (n > frames ? frames : n);
}

TEST(ConcurrentDraw, HostParameterStreamNeverLosesAPaint)
{
  RecordingPlug plug(5);
  auto* gfx = new RecordingGraphics(&plug, 432, 357, 0);
  gfx->sizes[101] = {36, 2340};
  gfx->sizes[100] = {30, 60};
  const IBitmapRef knob = gfx->LoadFilmStrip(101, "knob", 65);
  for (int i = 0; i < 4; ++i)
    gfx->AddControl(new IKnobMultiControl(&plug, 177 + 40 * i, 29, i, knob));
  gfx->AddControl(new ISwitchControl(&plug, 139, 35, 4, gfx->LoadFilmStrip(100, "switch", 2)));
  plug.AttachEditor(gfx);

  std::atomic<bool> stop{false};
  std::thread host([&] {
    unsigned step = 0;
    while (!stop.load())
    {
      IScopedLock lock(plug.Lock());
      const int param = int(step % 5);
      const double v = param == 4 ? double(step / 5 % 2) : double((step * 7919u) % 1001u) / 1000.0;
      gfx->ShowParamValue(param, v, true);
      ++step;
    }
  });

  // What the screen shows: the frame last painted for each control, by its left edge.
  std::map<int, int> shown;
  auto tick = [&] {
    const bool drew = gfx->Tick();
    for (const BlitRecord& b : gfx->blits)
      shown[b.dest.left] = FrameOfBlit(b);
    gfx->blits.clear();
    return drew;
  };

  // The UI thread meanwhile draws and, now and then, the user turns knob 0 against the host.
  const IMouseState none;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int ticks = 0;
  while (std::chrono::steady_clock::now() < until)
  {
    tick();
    if (++ticks % 8 == 0)
    {
      gfx->PointerDown(195, 47, none);
      gfx->PointerDrag(195, 47 - ticks % 13, none);
      gfx->PointerUp(195, 47, none);
    }
  }
  stop.store(true);
  host.join();

  // Quiet again: the ticks that follow must bring every control on screen to its last value,
  // and then stop drawing.
  int settle = 0;
  while (tick() && settle < 5)
    ++settle;
  EXPECT_LT(settle, 5);
  for (int i = 0; i < 5; ++i)
  {
    const IControl* control = gfx->Control(i);
    const int frames = i == 4 ? 2 : 65;
    ASSERT_EQ(shown.count(control->GetRect().left), 1u) << i;
    EXPECT_EQ(shown[control->GetRect().left], ExpectedFrame(control->Value(), frames)) << i;
  }
  EXPECT_GT(ticks, 10);
}
} // namespace
