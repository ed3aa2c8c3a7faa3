// The player resizes the real panel while the host automates from its audio thread. Each size's
// artwork is decoded while the editor's lock is free: a setParameter that comes in during a
// decode returns before the decode goes on, so the audio callback never waits for one, and the
// knob made at the new size shows the value it set.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "OrvanneAmp.h"
#include "ProductPlugin.h"
#include "WaitUntil.h"
#include "controls/IControl.h"
#include "graphics/EditorFactory.h"
#include "graphics/IHeadlessEditor.h"
#include "vst/VstAbi.h"

namespace
{
// Runs on the panel's thread before each image is decoded.
std::function<void()> gBeforeDecode;

class WatchedEditor : public IHeadlessEditor
{
public:
  using IHeadlessEditor::IHeadlessEditor;
  RasterBitmap* LoadImageResource(int id, const char* name) override
  {
    if (gBeforeDecode)
      gBeforeDecode();
    return IHeadlessEditor::LoadImageResource(id, name);
  }
};
} // namespace

// Taken instead of the platform's factory: the product builds its panel in a watched editor.
IGraphicsRaster* CreatePlatformEditor(IParameterAccess* params, int width, int height, int frameRate,
                                      void* moduleInstance)
{
  WatchedEditor* editor = new WatchedEditor(params, width, height, frameRate);
  editor->SetModuleInstance(moduleInstance);
  return editor;
}

namespace
{
const IControl* ControlOf(const IGraphicsBase& editor, int param)
{
  for (int i = 0; i < editor.ControlCount(); ++i)
    if (editor.Control(i)->ParamIdx() == param)
      return editor.Control(i);
  return nullptr;
}

// Drive value number k, exact in float and double.
float DriveValue(int k) { return float(k % 97) / 128.0f; }

TEST(PanelResize, HostAutomationNeverWaitsForTheArtworkAndReachesTheRebuiltKnob)
{
  ProductPlugin amp(QuietHost);
  AEffect* fx = amp.Effect();
  amp.Resume(48000.0f, 64);
  IGraphicsBase* editor = amp.Editor();
  ASSERT_NE(editor, nullptr);

  // The audio thread processes and automates Level without pause; when the panel's thread asks
  // for Drive value k, it sets that once.
  std::atomic<bool> stop{false};
  std::atomic<int> asked{0};
  std::atomic<int> answered{0};
  std::thread audio([&] {
    std::vector<float> in(64, 0.1f), out1(64), out2(64);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out1.data(), out2.data()};
    for (unsigned step = 0; !stop.load(); ++step)
    {
      const int k = asked.load();
      if (k != answered.load())
      {
        fx->setParameter(fx, OrvanneAmp::kDrive, DriveValue(k));
        answered.store(k);
      }
      else
        fx->setParameter(fx, OrvanneAmp::kLevel, float(step % 1001u) / 1000.0f);
      if (step % 4 == 0)
        fx->processReplacing(fx, inputs, outputs, 64);
    }
  });

  // A decode waits for a whole setParameter, which cannot finish while the editor's lock is
  // held. After the first stall the test stops waiting: the fault is shown.
  int decodes = 0;
  bool stalled = false;
  gBeforeDecode = [&] {
    ++decodes;
    if (stalled)
      return;
    const int k = asked.load() + 1;
    asked.store(k);
    stalled = !WaitUntil([&] { return answered.load() == k; }, [] { std::this_thread::yield(); });
  };

  for (int percent : {150, 200, 100, 200, 150, 100})
  {
    if (percent == editor->ScalePercent())
      continue;
    const int decodedBefore = decodes;
    editor->OfferPlayerScale(percent);
    ASSERT_EQ(editor->ScalePercent(), percent);
    EXPECT_GT(decodes, decodedBefore) << percent << " % was not decoded again";
    const IControl* knob = ControlOf(*editor, OrvanneAmp::kDrive);
    ASSERT_NE(knob, nullptr);
    // The last Drive the host set came while this panel was being built.
    EXPECT_EQ(knob->Value(), double(DriveValue(asked.load()))) << percent;
  }
  gBeforeDecode = nullptr;
  stop.store(true);
  audio.join();
  EXPECT_FALSE(stalled) << "a setParameter waited for the artwork's decode";
  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
}
} // namespace
