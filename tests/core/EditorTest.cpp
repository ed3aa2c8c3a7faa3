/*
 * Checks the link between an effect and its attached editor: who deletes the editor, and when
 * parameter values are pushed to its controls. Probe controls record each mirrored value, and a
 * counting editor reports its own destruction through an int owned by the test. Editors are
 * created with new and handed over by AttachEditor, so the tests never delete them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EditorTestKit.h"
#include "TestEffect.h"
#include "controls/IControl.h"

namespace
{
// Records every value the plug-in mirrors into it.
class MirrorProbe : public IControl
{
public:
  MirrorProbe(IEffectBase* plug, int paramIndex)
    : IControl(plug, IBounds(0, 0, 10, 10), paramIndex, IBlendMode())
  {
  }
  bool Render(IGraphicsBase&) override { return true; }
  void MirrorValue(double value) override
  {
    mirrored.push_back(value);
    IControl::MirrorValue(value);
  }
  std::vector<double> mirrored;
};

class CountedGraphics : public RecordingGraphics
{
public:
  CountedGraphics(IEffectBase* plug, int* destroyed) : RecordingGraphics(plug, 40, 30, 0), mDestroyed(destroyed) {}
  ~CountedGraphics() override { ++*mDestroyed; }

private:
  int* mDestroyed;
};

// The counter has to stay declared before effect: members are destroyed in reverse order, and the
// editor's destructor still increments it while effect is being torn down.
class Editor : public ::testing::Test
{
protected:
  Editor() : effect(2, "1-1 2-2", 4)
  {
    effect.Param(0)->DefineContinuous("Gain", 5.0, -10.0, 10.0, 0.1);
    effect.Param(1)->DefineEnumerated("Channel", 1, 2);
  }

  int destroyed = 0; // outlives the effect, which deletes its editor
  TestEffect effect;
};

TEST_F(Editor, AttachingNothingKeepsNoEditor)
{
  effect.AttachEditor(nullptr);
  EXPECT_EQ(effect.Editor(), nullptr);
}

TEST_F(Editor, AttachPushesNormalisedValuesPreparesAndTakesOwnership)
{
  {
    // A local effect, so that its destruction, and the editor's with it, happens before the last
    // check.
    TestEffect owner(2, "1-1", 1);
    owner.Param(0)->DefineContinuous("Gain", 5.0, -10.0, 10.0, 0.1);
    auto* editor = new CountedGraphics(&owner, &destroyed);
    auto* gain = new MirrorProbe(&owner, 0);
    auto* other = new MirrorProbe(&owner, 1);
    editor->AddControl(gain);
    editor->AddControl(other);
    owner.AttachEditor(editor);
    EXPECT_EQ(owner.Editor(), editor);
    EXPECT_EQ(editor->prepareCount, 1);
    // The default of 5 in the range -10 to 10 normalises to (5 + 10) / 20 = 0.75.
    EXPECT_EQ(gain->mirrored, std::vector<double>{0.75});
    EXPECT_EQ(other->mirrored, std::vector<double>{0.0});
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(Editor, ASecondEditorReplacesAndDeletesTheFirst)
{
  auto* first = new CountedGraphics(&effect, &destroyed);
  auto* second = new CountedGraphics(&effect, &destroyed);
  effect.AttachEditor(first);
  effect.AttachEditor(second);
  // Only the first editor is gone at this point; the second lives until the fixture is destroyed.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(effect.Editor(), second);
}

TEST_F(Editor, LoadingAPresetRefreshesTheControls)
{
  auto* editor = new CountedGraphics(&effect, &destroyed);
  auto* gain = new MirrorProbe(&effect, 0);
  editor->AddControl(gain);
  effect.AttachEditor(editor);

  effect.Param(0)->SetValue(-5.0);
  ASSERT_TRUE(effect.LoadPreset(0)); // unused: captures -5 and shows it
  effect.Param(0)->SetValue(10.0);
  effect.SyncEditorFromParams();
  ASSERT_TRUE(effect.LoadPreset(0)); // restores -5
  // SetValue alone mirrors nothing. The four entries come from attaching (0.75), the first load
  // (-5 gives 0.25), the explicit sync (10 gives 1.0) and the second load.
  EXPECT_EQ(gain->mirrored, (std::vector<double>{0.75, 0.25, 1.0, 0.25}));
}
} // namespace
