// What the adaptor does with an attached editor: the flag, the rectangle, opening and closing
// through the dispatcher, and host automation mirrored into the bound controls.

#include <gtest/gtest.h>

#include "VstTestSupport.h"
#include "controls/IControl.h"
#include "graphics/IHeadlessEditor.h"

namespace
{
// The headless editor, told whether to claim it can make windows, with a fake window handle.
class FakeWindowEditor : public IHeadlessEditor
{
public:
  FakeWindowEditor(IEffectBase* plug, bool windows, std::vector<std::string>& log)
    : IHeadlessEditor(plug, 432, 357, 24), mWindows(windows), mLog(log)
  {
  }
  bool SupportsWindow() const override { return mWindows; }
  void* OpenEditorWindow(void* parent) override
  {
    mLog.push_back("open");
    return parent;
  }
  void CloseEditorWindow() override { mLog.push_back("close"); }

private:
  bool mWindows;
  std::vector<std::string>& mLog;
};

class ProbeControl : public IControl
{
public:
  ProbeControl(IEffectBase* plug, int param) : IControl(plug, IBounds{0, 0, 10, 10}, param, IBlendMode()) {}
  bool Render(IGraphicsBase&) override { return true; }
  // Records the parameter's value at the moment the plug-in mirrors a new one here.
  void MirrorValue(double value) override
  {
    paramWhenMirrored = Params()->Param(ParamIdx())->Value();
    IControl::MirrorValue(value);
  }
  double paramWhenMirrored = -1.0;
};

class EditorEffect : public TestEffect
{
public:
  explicit EditorEffect(bool windows)
    : TestEffect(TestEffect::Options()), editor(new FakeWindowEditor(this, windows, log))
  {
    probe = new ProbeControl(this, 1);
    editor->AddControl(probe);
    AttachEditor(editor);
  }
  void EditorOpened() override { log.push_back("opened"); }
  void EditorClosing() override { log.push_back("closing"); }

  std::vector<std::string> log;
  FakeWindowEditor* editor;
  ProbeControl* probe;
};

bool gWindows = true;

AEffect* CreateEditorEffect(bool windows)
{
  gWindows = windows;
  return CreateEffectInstance(RecordingHost::Callback, []() -> IEffectBase* { return new EditorEffect(gWindows); });
}

EditorEffect* Of(AEffect* e)
{
  return static_cast<EditorEffect*>(EffectOf(e));
}
} // namespace

TEST(Editor, AnnouncedOnlyWhenItCanMakeAWindow)
{
  RecordingHost host;
  for (bool windows : {true, false})
  {
    AEffect* e = CreateEditorEffect(windows);
    EXPECT_EQ(e->flags, windows ? 0x1019 : 0x1018);
    ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 357);
    EXPECT_EQ(rect->right, 432);
    Dispatch(e, effClose);
  }
}

TEST(Editor, OpenCloseAndMirroredAutomation)
{
  RecordingHost host;
  AEffect* e = CreateEditorEffect(true);
  EditorEffect* plug = Of(e);
  int parent = 0;
  EXPECT_EQ(Dispatch(e, effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(Dispatch(e, effEditOpen, 0, 0, nullptr), 0); // no window came back
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
  EXPECT_EQ(plug->log, (std::vector<std::string>{"open", "opened", "open", "closing", "close"}));

  // The control follows host automation; the host hears nothing back.
  EXPECT_DOUBLE_EQ(plug->probe->Value(), 0.5);
  host.calls.clear();
  e->setParameter(e, 1, 0.25f);
  EXPECT_DOUBLE_EQ(plug->probe->Value(), 0.25);
  // The controls are set before the parameter takes the value.
  EXPECT_DOUBLE_EQ(plug->probe->paramWhenMirrored, 0.5);
  EXPECT_EQ(host.Count(audioMasterAutomate), 0);
  // A program change and a chunk load refresh it as well.
  Dispatch(e, effSetProgram, 0, 1);
  EXPECT_NEAR(plug->probe->Value(), 0.1, 1e-12);
  std::vector<unsigned char> chunk = StateChunk({0.5, 0.9, 0.5, 0.5, 1.0});
  EXPECT_EQ(Dispatch(e, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data()), 1);
  EXPECT_NEAR(plug->probe->Value(), 0.9, 1e-12);

  // A new size reaches the rectangle the host asks for next.
  plug->editor->ResizeEditor(500, 400);
  ERect* rect = nullptr;
  Dispatch(e, effEditGetRect, 0, 0, &rect);
  EXPECT_EQ(rect->right, 500);
  EXPECT_EQ(rect->bottom, 400);
  Dispatch(e, effClose);
}
