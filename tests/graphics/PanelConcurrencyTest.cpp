// The real plug-in with its real panel under the traffic of a running host: the audio thread
// processes blocks and automates every parameter through setParameter while the UI thread draws
// the panel and the user turns a knob. With ThreadSanitizer this shows that the draw pass and the
// host's parameter stream share nothing unguarded; in every build it checks that once the
// traffic stops, the ticks that follow leave the surface exactly as a full redraw would.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "OrvanneAmp.h"
#include "ProductPlugin.h"
#include "controls/IControl.h"
#include "core/IParameter.h"
#include "core/NumberText.h"
#include "core/TextCopy.h"
#include "graphics/EditorTick.h"
#include "graphics/IGraphicsBase.h"
#include "graphics/IValueEntry.h"
#include "vst/VstAbi.h"

namespace
{
std::vector<uint32_t> Surface(IGraphicsBase* editor)
{
  const uint32_t* p = editor->SurfacePixels();
  return std::vector<uint32_t>(p, p + editor->Width() * editor->Height());
}

bool Tick(IGraphicsBase* editor)
{
  IBounds region;
  if (!editor->CollectDirty(region))
    return false;
  editor->DrawRegion(region);
  return true;
}

TEST(PanelConcurrency, DrawingWhileTheHostAutomatesAndProcesses)
{
  ProductPlugin amp(QuietHost);
  AEffect* fx = amp.Effect();
  amp.Resume(48000.0f, 64);
  IGraphicsBase* editor = amp.Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->SurfacePixels(), nullptr);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> in(64, 0.1f), out1(64), out2(64);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out1.data(), out2.data()};
    unsigned step = 0;
    while (!stop.load())
    {
      const int param = int(step % 5);
      const float v = param == 4 ? float(step / 5 % 2) : float((step * 7919u) % 1001u) / 1000.0f;
      fx->setParameter(fx, param, v);
      if (step % 4 == 0)
        fx->processReplacing(fx, inputs, outputs, 64);
      ++step;
    }
  });

  const IMouseState left{true, false, false, false, false};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int ticks = 0;
  while (std::chrono::steady_clock::now() < until)
  {
    Tick(editor);
    if (++ticks % 5 == 0)
    {
      editor->PointerDown(235, 47, left);
      editor->PointerDrag(235, 47 - ticks % 17, left);
      editor->PointerUp(235, 47, left);
    }
  }
  stop.store(true);
  audio.join();

  int settle = 0;
  while (Tick(editor) && settle < 5)
    ++settle;
  EXPECT_LT(settle, 5);
  const std::vector<uint32_t> shown = Surface(editor);
  editor->MarkAllDirty();
  while (Tick(editor))
  {
  }
  EXPECT_TRUE(Surface(editor) == shown);
  EXPECT_GT(ticks, 10);
  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
}

// A box that only keeps the text it was given, as a window's widget would show it.
class ShownBox : public IValueEntryBox
{
public:
  void SetBoxText(const char* text) override
  {
    CopyBounded(shown, IValueEntry::kTextSize, text);
    ++refreshes;
  }
  void GetBoxText(char* text, int size) override { CopyBounded(text, size, shown); }
  void DestroyBox() override {}

  char shown[IValueEntry::kTextSize] = {};
  int refreshes = 0;
};

// The value-entry box reads the live parameter on the UI thread (its first text, and again on
// every tick that finds the panel moved) while the host's automation thread writes it.
TEST(PanelConcurrency, ValueEntryReadsWhileTheHostAutomates)
{
  ProductPlugin amp(QuietHost);
  AEffect* fx = amp.Effect();
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  IGraphicsBase* editor = amp.Editor();
  ASSERT_NE(editor, nullptr);
  const int knob = editor->ControlAt(235, 47);
  ASSERT_GE(knob, 0);
  IControl* control = editor->Control(knob);
  IParameter* drive = amp.Param(control->ParamIdx());

  std::atomic<bool> stop{false};
  std::atomic<long> automated{0};
  std::thread automation([&] {
    for (unsigned step = 0; !stop.load(); ++step)
    {
      fx->setParameter(fx, control->ParamIdx(), float(step % 1001u) / 1000.0f);
      automated.fetch_add(1);
    }
  });

  ShownBox box;
  int opened = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until || automated.load() < 1000)
  {
    // Open the box as a right click does, then run the window's ticks for a while.
    IValueEntry entry;
    ASSERT_TRUE(entry.Begin(control, drive));
    entry.SetState(EntryRefresh);
    ++opened;
    for (int t = 0; t < 20; ++t)
    {
      IBounds region;
      switch (PlanTick(*editor, entry, true, region))
      {
      case TickWork::ValueEntry:
        RunValueEntryRequest(entry, box);
        break;
      case TickWork::Paint:
        editor->DrawRegion(region);
        break;
      case TickWork::Rest:
        break;
      }
      const double shown = ReadDecimal(box.shown);
      ASSERT_GE(shown, drive->Min()) << box.shown;
      ASSERT_LE(shown, drive->Max()) << box.shown;
    }
    entry.End();
  }
  stop.store(true);
  automation.join();
  EXPECT_GT(opened, 10);
  EXPECT_GT(box.refreshes, opened);
}
} // namespace
