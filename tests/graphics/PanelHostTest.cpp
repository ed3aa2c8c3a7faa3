// The product's panel inside the real plug-in class, seen from a host: what the user does on the
// panel arrives through the VST host callback as begin-edit, automation and end-edit.

#include <gtest/gtest.h>

#include <vector>

#include "OrvanneAmp.h"
#include "ProductPlugin.h"
#include "controls/IControl.h"
#include "graphics/IGraphicsBase.h"
#include "vst/VstAbi.h"

namespace
{
struct Call
{
  VstInt32 opcode;
  VstInt32 index;
  float opt;
};

// The host callback gets no pointer to the test, so it finds the running test's list here. While
// this is null, calls are dropped.
std::vector<Call>* gCalls = nullptr;

VstIntPtr VSTCALLBACK RecordingCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                        float opt)
{
  // Version 2400 stands for VST 2.4. Other requests are answered with 0, and only the three edit
  // messages are recorded, so the tests can count them exactly.
  if (opcode == audioMasterVersion)
    return 2400;
  if (gCalls && (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
                 opcode == audioMasterAutomate))
    gCalls->push_back({opcode, index, opt});
  return 0;
}

class PanelHostTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // Set before the plug-in is made, so an edit message sent during its construction would be
    // recorded and break the counts.
    gCalls = &calls;
    amp = new ProductPlugin(RecordingCallback);
    editor = amp->Editor();
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override
  {
    // The plug-in goes first, while the list its callback writes to is still in place.
    delete amp;
    gCalls = nullptr;
  }

  std::vector<Call> calls;
  ProductPlugin* amp = nullptr;
  IGraphicsBase* editor = nullptr;
  const IMouseState left{true, false, false, false, false};
};

TEST_F(PanelHostTest, ReportsThePanelSizeAndShowsTheDefaults)
{
  ERect* rect = nullptr;
  ASSERT_EQ(amp->Effect()->dispatcher(amp->Effect(), effEditGetRect, 0, 0, &rect, 0.0f), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 432);
  EXPECT_EQ(rect->bottom - rect->top, 357);
  // Controls 2 to 5 are the knobs, each starting at the middle of its range; control 1 is the
  // channel switch.
  for (int knob = 2; knob < 6; ++knob)
    EXPECT_DOUBLE_EQ(editor->Control(knob)->Value(), 0.5) << knob;
  EXPECT_DOUBLE_EQ(editor->Control(1)->Value(), amp->Param(OrvanneAmp::kChannel)->ToNormalized());
}

TEST_F(PanelHostTest, KnobDragIsOneEditGestureWithAutomation)
{
  editor->PointerDown(235, 47, left);
  editor->PointerDrag(235, 11, left); // 36 px up: a quarter of the range
  // The first 36 px took the knob from 0.5 to 0.75, so the full range is 144 px. These 71 px more
  // would lead to about 1.24, and the value stops at 1.0.
  editor->PointerDrag(235, -60, left);
  editor->PointerUp(235, -60, left);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(calls[0].index, OrvanneAmp::kDrive);
  EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
  EXPECT_EQ(calls[1].index, OrvanneAmp::kDrive);
  EXPECT_FLOAT_EQ(calls[1].opt, 0.75f);
  EXPECT_EQ(calls[2].opcode, audioMasterAutomate);
  EXPECT_FLOAT_EQ(calls[2].opt, 1.0f);
  EXPECT_EQ(calls[3].opcode, audioMasterEndEdit);
  EXPECT_EQ(calls[3].index, OrvanneAmp::kDrive);
  EXPECT_DOUBLE_EQ(amp->Param(OrvanneAmp::kDrive)->ToNormalized(), 1.0);
}

TEST_F(PanelHostTest, SwitchClickAutomatesTheChannelThenFramesTheGesture)
{
  const double before = amp->Param(OrvanneAmp::kChannel)->Value();
  editor->PointerDown(150, 50, left);
  editor->PointerUp(150, 50, left);
  ASSERT_EQ(calls.size(), 3u);
  // The switch changes its value while it handles the press, and the begin is sent after that, so
  // the automation comes ahead of the gesture.
  EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
  EXPECT_EQ(calls[0].index, OrvanneAmp::kChannel);
  EXPECT_EQ(calls[1].opcode, audioMasterBeginEdit);
  EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(amp->Param(OrvanneAmp::kChannel)->Value(), 1.0 - before);
}

// The Quality selector steps Normal, High, Best and round again, one click at a time, and the
// plug-in takes each (its latency with it).
TEST_F(PanelHostTest, SelectorClicksStepTheQualityRound)
{
  // The selector starts at 0, so three clicks give 1, 2 and back to 0.
  const double steps[] = {1.0, 2.0, 0.0};
  for (double expected : steps)
  {
    editor->PointerDown(36, 62, left);
    editor->PointerUp(36, 62, left);
    EXPECT_EQ(amp->Param(OrvanneAmp::kQuality)->Value(), expected);
    // The delay reported to the host is above zero for the two upper settings and returns to zero
    // with the first.
    EXPECT_EQ(amp->Effect()->initialDelay > 0, expected > 0.0);
  }
}

TEST_F(PanelHostTest, HostParameterChangeReachesTheKnob)
{
  // The call takes the host's path into the plug-in, and the knob must follow without an edit
  // message going back, which the host could take for a user's edit.
  amp->Effect()->setParameter(amp->Effect(), OrvanneAmp::kHigh, 0.25f);
  EXPECT_DOUBLE_EQ(editor->Control(5)->Value(), 0.25);
  EXPECT_TRUE(editor->Control(5)->NeedsRedraw());
  EXPECT_TRUE(calls.empty()); // the host is not told back
}
} // namespace
