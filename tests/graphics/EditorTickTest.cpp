// The window-independent parts every editor window shares: the double-click rule for window
// systems that report presses only, and the redraw tick with its value-entry state machine.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestKit.h"
#include "controls/IControl.h"
#include "core/IParameter.h"
#include "graphics/EditorTick.h"
#include "graphics/IDoubleClick.h"

namespace
{
TEST(DoubleClick, SecondPressSoonAndCloseCompletesOnePair)
{
  struct Case
  {
    const char* what;
    int dx, dy;
    uint32_t later;
    bool doubled;
  } cases[] = {
      {"at once, same pixel", 0, 0, 1, true},
      {"at the interval's end", 0, 0, IDoubleClick::kIntervalMs, true},
      {"just after it", 0, 0, IDoubleClick::kIntervalMs + 1, false},
      {"within the slop", IDoubleClick::kSlop, -IDoubleClick::kSlop, 50, true},
      {"beyond it across", IDoubleClick::kSlop + 1, 0, 50, false},
      {"beyond it down", 0, IDoubleClick::kSlop + 1, 50, false},
  };
  for (const Case& c : cases)
  {
    IDoubleClick rule;
    // A millisecond clock that wraps between the presses changes nothing.
    const uint32_t t0 = 0xFFFFFFF0u;
    EXPECT_FALSE(rule.Press(100, 100, t0)) << c.what;
    EXPECT_EQ(rule.Press(100 + c.dx, 100 + c.dy, t0 + c.later), c.doubled) << c.what;
  }
}

TEST(DoubleClick, ThirdPressStartsANewPairAndResetForgets)
{
  IDoubleClick rule;
  EXPECT_FALSE(rule.Press(5, 5, 1000));
  EXPECT_TRUE(rule.Press(5, 5, 1100));
  EXPECT_FALSE(rule.Press(5, 5, 1200)); // not a second double click
  EXPECT_TRUE(rule.Press(5, 5, 1300));
  EXPECT_FALSE(rule.Press(5, 5, 1400));
  rule.Reset();
  EXPECT_FALSE(rule.Press(5, 5, 1450));
}

// A box that writes down what the state machine asks of it.
class RecordingBox : public IValueEntryBox
{
public:
  void SetBoxText(const char* t) override { log.push_back(std::string("set ") + t); }
  void GetBoxText(char* t, int size) override
  {
    snprintf(t, size_t(size), "%s", typed.c_str());
    log.push_back("get");
  }
  void DestroyBox() override { log.push_back("destroy"); }

  std::string typed;
  std::vector<std::string> log;
};

// A control bound to parameter 0 that draws nothing.
class PlainControl : public IControl
{
public:
  PlainControl(IEffectBase* plug, const IBounds& rect) : IControl(plug, rect, 0, IBlendMode()) {}
  bool Render(IGraphicsBase&) override { return true; }
};

class EditorTickTest : public testing::Test
{
protected:
  void SetUp() override
  {
    knob = new PlainControl(&plug, IBounds(10, 10, 40, 40));
    editor.AddControl(knob);
    editor.DrawRegion(IBounds(0, 0, 100, 100)); // everything clean
  }

  RecordingPlug plug;
  RecordingGraphics editor{&plug, 100, 100, 0};
  IParameter& level = *plug.Param(0);
  IControl* knob = nullptr;
  IValueEntry entry;
  RecordingBox box;
};

TEST_F(EditorTickTest, PaintsTheDirtyRegionAndAnOpenBoxRefreshesAfterwards)
{
  IBounds region;
  EXPECT_EQ(PlanTick(editor, entry, false, region), TickWork::Rest);
  knob->MarkDirty(false);
  EXPECT_EQ(PlanTick(editor, entry, false, region), TickWork::Paint);
  EXPECT_TRUE(region == IBounds(10, 10, 40, 40));

  ASSERT_TRUE(entry.Begin(knob, &level));
  EXPECT_FALSE(entry.Begin(knob, &level)) << "one box at a time";
  EXPECT_EQ(PlanTick(editor, entry, true, region), TickWork::Paint);
  EXPECT_EQ(entry.State(), EntryRefresh);
  EXPECT_EQ(PlanTick(editor, entry, true, region), TickWork::ValueEntry);
  RunValueEntryRequest(entry, box);
  char shown[IValueEntry::kTextSize];
  entry.CurrentText(shown);
  EXPECT_EQ(box.log, std::vector<std::string>{std::string("set ") + shown});
  EXPECT_EQ(entry.State(), EntryIdle);

  // While the box is edited the panel waits, dirty or not.
  entry.SetState(EntryEditing);
  knob->MarkDirty(false);
  EXPECT_EQ(PlanTick(editor, entry, true, region), TickWork::Rest);
}

TEST_F(EditorTickTest, CommitAppliesTheTypedTextAndCancelChangesNothing)
{
  ASSERT_TRUE(entry.Begin(knob, &level));
  entry.SetState(EntryCancel);
  RunValueEntryRequest(entry, box);
  EXPECT_EQ(box.log, std::vector<std::string>{"destroy"});
  EXPECT_FALSE(entry.IsOpen());
  EXPECT_DOUBLE_EQ(knob->Value(), 0.0);

  box.log.clear();
  ASSERT_TRUE(entry.Begin(knob, &level));
  box.typed = "0,25"; // a decimal comma reads as a point
  entry.SetState(EntryCommit);
  RunValueEntryRequest(entry, box);
  EXPECT_EQ(box.log, (std::vector<std::string>{"get", "destroy"}));
  EXPECT_FALSE(entry.IsOpen());
  EXPECT_EQ(entry.State(), EntryIdle);
  EXPECT_DOUBLE_EQ(knob->Value(), 0.25);
}
} // namespace
