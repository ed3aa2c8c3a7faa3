/*
 * Drives the editor's window-independent drawing context without a window and checks which
 * controls it draws, which one gets the pointer, wheel or key, and what the host hears of it. A
 * recording context, a recording plug-in and probe controls each write down what reaches them, and
 * the tests compare those records with the expected order. New controls start dirty, so tests that
 * look at drawing first run ticks until the panel is clean, clear the records and only then act.
 * Control indexes follow stacking order, with the background at 0 once it is set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditorTestKit.h"
#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"

namespace
{
// A control that writes down what the context asks of it.
class ProbeControl : public IControl
{
public:
  // Several probes write to one string, so it shows the order between controls as well as within
  // one, and the tag tells them apart. The string is borrowed and must outlive any call on the
  // probe.
  ProbeControl(IEffectBase* plug, const IBounds& rect, int param, std::string* log, char tag)
      : IControl(plug, rect, param, IBlendMode()), mLog(log), mTag(tag)
  {
  }
  void HandlePress(int, int, const IMouseState&) override { Note("press"); }
  void HandleRelease(int, int, const IMouseState&) override { Note("release"); }
  void HandleDrag(int, int, int dx, int dy, const IMouseState&) override
  {
    // The numbers are the step since the previous pointer position, not the distance from the
    // press.
    Note("drag" + std::to_string(dx) + "," + std::to_string(dy));
  }
  void HandleDoubleClick(int, int, const IMouseState&) override { Note("double"); }
  void HandleWheel(int, int, const IMouseState&, int clicks) override
  {
    Note("wheel" + std::to_string(clicks));
  }
  void HandleKey(int, int, int key) override { Note("key" + std::to_string(key)); }
  void HandleLeave() override { Note("leave"); }
  bool Render(IGraphicsBase&) override
  {
    Note("render");
    return true;
  }

private:
  // Entries end in a space, so tag a and "press" give "a:press ", and the expected strings need
  // that trailing space too.
  void Note(const std::string& what) { *mLog += std::string(1, mTag) + ":" + what + " "; }
  std::string* mLog;
  char mTag;
};

// A panel of two knobs, on parameters 0 and 1, over the background. `gDuringBuild` runs after
// the background is made, where a host's thread gets in while the artwork is being decoded.
std::function<void()> gDuringBuild;

// The order fixes the indexes: background 0, then the knobs, so the knob of parameter p is
// Control(1 + p). The int argument is ignored.
void BuildTwoKnobs(IGraphicsBase& editor, int)
{
  editor.SetBackground(102, "img/background.png");
  // At this point the new knobs do not exist yet, so a value mirrored by the hook cannot reach
  // them directly.
  if (gDuringBuild)
    gDuringBuild();
  const IBitmapRef knob = editor.LoadFilmStrip(101, "img/knob.png", 65);
  editor.AddControl(new IKnobMultiControl(editor.Params(), 177, 29, 0, knob));
  editor.AddControl(new IKnobMultiControl(editor.Params(), 217, 29, 1, knob));
}

class GraphicsBaseTest : public testing::Test
{
protected:
  // The image sizes are keyed by resource id and have to be set before a test loads artwork. The
  // background is as large as the panel, and 2340 rows in 65 frames make knob frames of 36 by 36.
  void SetUp() override
  {
    gfx = new RecordingGraphics(&plug, 432, 357, 0);
    gfx->sizes[102] = {432, 357};
    gfx->sizes[101] = {36, 2340};
    plug.AttachEditor(gfx);
  }

  // Bare panel: background at 0, probe a over (100,100)-(150,150) bound to parameter 1,
  // probe b over (140,140)-(200,200) unbound, on top of a.
  void BuildProbes()
  {
    gfx->SetBackground(102, "img/background.png");
    gfx->AddControl(new ProbeControl(&plug, IBounds(100, 100, 150, 150), 1, &log, 'a'));
    gfx->AddControl(new ProbeControl(&plug, IBounds(140, 140, 200, 200), -1, &log, 'b'));
  }

  // Stops at the first tick that finds nothing to draw. The limit of four makes a control that
  // never comes clean fail a later check instead of hanging the test.
  void DrainTicks()
  {
    for (int i = 0; i < 4 && gfx->Tick(); ++i)
    {
    }
  }

  RecordingPlug plug;
  RecordingGraphics* gfx = nullptr; // owned by plug
  // Declared after plug, so it is destroyed first, while the probes still point to it. A probe
  // must therefore not write here from a destructor.
  std::string log;
  IMouseState left{true, false, false, false, false};
};

TEST(GraphicsBase, FrameRateDefaultsTo24WhenNotPositive)
{
  RecordingPlug plug;
  const struct
  {
    int given, expected;
  } cases[] = {{0, 24}, {-3, 24}, {1, 1}, {30, 30}};
  for (const auto& c : cases)
  {
    RecordingGraphics g(&plug, 10, 10, c.given);
    EXPECT_EQ(g.FrameRate(), c.expected) << c.given;
  }
}

TEST_F(GraphicsBaseTest, BackgroundGoesFirstEvenWhenAddedLast)
{
  gfx->AddControl(new ProbeControl(&plug, IBounds(1, 1, 2, 2), 0, &log, 'a'));
  gfx->SetBackground(102, "img/background.png");
  ASSERT_EQ(gfx->ControlCount(), 2);
  // The background has moved below the probe that was added before it; otherwise it would paint
  // over that probe.
  const IControl* bg = gfx->Control(0);
  EXPECT_TRUE(bg->GetRect() == IBounds(0, 0, 432, 357));
  EXPECT_TRUE(bg->GetTargetRect() == IBounds(0, 0, 432, 357));
  EXPECT_EQ(bg->ParamIdx(), -1);
  EXPECT_EQ(bg->Blend().kind, BlendOpaque);
  EXPECT_EQ(bg->Blend().weight, 1.0f);
  EXPECT_TRUE(bg->NeedsRedraw());
}

TEST_F(GraphicsBaseTest, CollectDirtyUnitesDirtyRectanglesAndClearsNothing)
{
  BuildProbes();
  DrainTicks();

  // Starts with odd bounds so that a write to the region would show: when nothing is dirty it has
  // to stay as it was.
  IBounds region(1, 2, 3, 4);
  EXPECT_FALSE(gfx->CollectDirty(region));
  EXPECT_TRUE(region == IBounds(1, 2, 3, 4));

  gfx->Control(1)->MarkDirty(false);
  IBounds empty;
  EXPECT_TRUE(gfx->CollectDirty(empty));
  EXPECT_TRUE(empty == IBounds(100, 100, 150, 150));

  gfx->Control(2)->MarkDirty(false);
  IBounds both;
  EXPECT_TRUE(gfx->CollectDirty(both));
  // The union of (100,100)-(150,150) and (140,140)-(200,200) takes the smallest left and top and
  // the largest right and bottom.
  EXPECT_TRUE(both == IBounds(100, 100, 200, 200));
  // Collecting only reads the marks; it is drawing that clears them, so a region collected but not
  // drawn is not lost.
  EXPECT_TRUE(gfx->Control(1)->NeedsRedraw());
}

TEST_F(GraphicsBaseTest, DrawRegionWithoutControlsPresentsNothing)
{
  EXPECT_TRUE(gfx->DrawRegion(IBounds(0, 0, 10, 10)));
  EXPECT_TRUE(gfx->presented.empty());
}

TEST_F(GraphicsBaseTest, DrawRegionDrawsWhatMeetsItBottomToTopAndCleansEverything)
{
  BuildProbes();
  gfx->Control(2)->SetHidden(true);
  DrainTicks();
  log.clear();
  gfx->blits.clear();
  gfx->presented.clear();

  // The hidden probe is marked as well, to see that it is cleaned although it is not rendered.
  for (int i = 0; i < 3; ++i)
    gfx->Control(i)->MarkDirty(false);
  // Touches probe a only; b is hidden anyway.
  ASSERT_TRUE(gfx->DrawRegion(IBounds(120, 120, 145, 145)));
  EXPECT_EQ(log, "a:render ");
  ASSERT_EQ(gfx->blits.size(), 1u); // the background
  // The background spans the whole panel, but its blit is limited to the region being repainted.
  EXPECT_TRUE(gfx->blits[0].drawRegion == IBounds(120, 120, 145, 145));
  ASSERT_EQ(gfx->presented.size(), 1u);
  EXPECT_TRUE(gfx->presented[0] == IBounds(120, 120, 145, 145));
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(gfx->Control(i)->NeedsRedraw()) << i;
}

TEST_F(GraphicsBaseTest, PartialRepaintLeavesControlsOutsideItDirty)
{
  BuildProbes();
  DrainTicks();
  // A knob turned by the user, then a window exposure repaints only another corner.
  gfx->Control(2)->MarkDirty(false);
  // This corner meets the background but not probe b. Clearing b's mark here would leave its old
  // picture on the panel until something else marked it.
  gfx->DrawRegion(IBounds(0, 0, 20, 20));
  EXPECT_TRUE(gfx->Control(2)->NeedsRedraw());
  log.clear();
  EXPECT_TRUE(gfx->Tick());
  // Probe a was clean, but it overlaps b between 140 and 150, so it is drawn again, and before b
  // because it lies underneath.
  EXPECT_EQ(log, "a:render b:render ");
  EXPECT_FALSE(gfx->Control(2)->NeedsRedraw());
}

TEST_F(GraphicsBaseTest, ControlWithoutAreaIsCleanedByTheTickThatCollectedIt)
{
  BuildProbes();
  // A strip with more frames than rows gives a control of height 0: it meets no region, not
  // even the one it collected, and must not keep the timer redrawing for ever.
  gfx->AddControl(new ProbeControl(&plug, IBounds(100, 100, 136, 100), 2, &log, 'z'));
  DrainTicks();
  EXPECT_FALSE(gfx->Tick());
  // The drain has already cleaned the new probe once; marking it again checks a single tick on its
  // own: the first collects and cleans it, the second finds nothing.
  gfx->Control(3)->MarkDirty(false);
  EXPECT_TRUE(gfx->Tick());
  EXPECT_FALSE(gfx->Control(3)->NeedsRedraw());
  EXPECT_FALSE(gfx->Tick());
}

TEST_F(GraphicsBaseTest, HiddenAndDimmedControlsAreNotFound)
{
  BuildProbes();
  // The point lies in both probes and the topmost one wins. As b is dimmed and a hidden, the
  // search falls through to the background, and a point off the panel gives -1.
  EXPECT_EQ(gfx->ControlAt(145, 145), 2);
  gfx->Control(2)->SetDimmed(true);
  EXPECT_EQ(gfx->ControlAt(145, 145), 1);
  gfx->Control(1)->SetHidden(true);
  EXPECT_EQ(gfx->ControlAt(145, 145), 0);
  EXPECT_EQ(gfx->ControlAt(500, 500), -1);

  // A dimmed control still draws, at weight 0.25.
  DrainTicks();
  log.clear();
  gfx->DrawRegion(IBounds(0, 0, 432, 357));
  EXPECT_EQ(log, "b:render ");
  EXPECT_EQ(gfx->Control(2)->Blend().weight, 0.25f);
}

TEST_F(GraphicsBaseTest, ShowParamValueConvertsOwnUnitsAndReachesEveryBoundControl)
{
  // The range 0 to 10 makes the two units differ: 2.5 in the parameter's own units is 0.25
  // normalized.
  plug.Param(1)->DefineContinuous("Gain", 5.0, 0.0, 10.0, 0.1);
  BuildProbes();
  gfx->AddControl(new ProbeControl(&plug, IBounds(1, 1, 5, 5), 1, &log, 'c'));
  gfx->AddControl(new ProbeControl(&plug, IBounds(1, 1, 5, 5), 3, &log, 'd'));

  gfx->ShowParamValue(1, 2.5, false);
  EXPECT_DOUBLE_EQ(gfx->Control(1)->Value(), 0.25);
  EXPECT_DOUBLE_EQ(gfx->Control(3)->Value(), 0.25);
  EXPECT_DOUBLE_EQ(gfx->Control(4)->Value(), 0.0);

  // With true the value is already normalized and is taken as it is; converting it again would
  // give 0.075.
  gfx->ShowParamValue(1, 0.75, true);
  EXPECT_DOUBLE_EQ(gfx->Control(1)->Value(), 0.75);
  EXPECT_DOUBLE_EQ(gfx->Control(3)->Value(), 0.75);
  // Mirroring never goes back to the host.
  EXPECT_TRUE(plug.events.empty());
}

TEST_F(GraphicsBaseTest, ValueMirroredWhileTheControlIsBeingDrawnIsPaintedNextTick)
{
  gfx->AddControl(new IKnobMultiControl(&plug, 177, 29, 0, gfx->LoadFilmStrip(101, "k", 65)));
  gfx->ShowParamValue(0, 0.0, true);
  DrainTicks();

  gfx->ShowParamValue(0, 0.5, true);
  // The host's next value arrives after the knob has read its value but before it is cleaned.
  gfx->onBlit = [this] { gfx->ShowParamValue(0, 1.0, true); };
  gfx->blits.clear();
  ASSERT_TRUE(gfx->Tick());
  gfx->onBlit = nullptr;
  ASSERT_EQ(gfx->blits.size(), 1u);
  // Value 0.5 selects frame 1 + 0.5 * 64 = 33, so this blit still shows the value from before the
  // late one. Value 1.0 gives frame 65.
  EXPECT_EQ(FrameOfBlit(gfx->blits[0]), 33);

  // Cleaning after the draw must keep the mark set by the late value, or the knob would stay at
  // frame 33 while its value is 1.0.
  EXPECT_TRUE(gfx->Control(0)->NeedsRedraw());
  DrainTicks();
  EXPECT_EQ(FrameOfBlit(gfx->blits.back()), 65);
  EXPECT_FALSE(gfx->Control(0)->NeedsRedraw());
}

TEST_F(GraphicsBaseTest, PressOnBarePanelCapturesBackgroundWithoutGesture)
{
  BuildProbes();
  gfx->PointerDown(10, 10, left);
  // The background is a control too and can hold the capture, but it is bound to no parameter, so
  // no gesture is sent.
  EXPECT_EQ(gfx->CapturedControl(), 0);
  gfx->PointerUp(10, 10, left);
  EXPECT_EQ(gfx->CapturedControl(), -1);
  EXPECT_TRUE(plug.events.empty());
}

TEST_F(GraphicsBaseTest, PressMissingEveryControlLeavesContextIdle)
{
  gfx->AddControl(new ProbeControl(&plug, IBounds(100, 100, 150, 150), 1, &log, 'a'));
  gfx->PointerDown(10, 10, left);
  EXPECT_EQ(gfx->CapturedControl(), -1);
  gfx->PointerDrag(20, 20, left);
  gfx->PointerUp(10, 10, left);
  EXPECT_EQ(log, "");
  EXPECT_TRUE(plug.events.empty());
}

TEST_F(GraphicsBaseTest, CaptureRoutesDragWheelAndReleaseToThePressedControl)
{
  BuildProbes();
  gfx->PointerDown(110, 110, left);
  EXPECT_EQ(log, "a:press ");
  ASSERT_EQ(plug.events.size(), 1u);
  // B begins and E ends a gesture. The probe changes no value, so no automation appears between
  // them.
  EXPECT_TRUE(plug.events[0] == (HostEvent{'B', 1, 0.0}));

  log.clear();
  gfx->PointerDrag(110, 105, left);
  gfx->PointerDrag(110, 105, left); // same pixel again: nothing
  gfx->PointerDrag(300, 300, left); // outside every control: still the captured one
  gfx->PointerWheel(160, 160, left, 2);
  gfx->PointerUp(400, 20, left);
  // The steps are 105 - 110 = -5 down, then 300 - 110 = 190 across and 300 - 105 = 195 down. The
  // wheel turned over probe b and the release far away still go to a, which holds the capture.
  EXPECT_EQ(log, "a:drag0,-5 a:drag190,195 a:wheel2 a:release ");
  ASSERT_EQ(plug.events.size(), 2u);
  EXPECT_TRUE(plug.events[1] == (HostEvent{'E', 1, 0.0}));

  log.clear();
  gfx->PointerWheel(160, 160, left, -1); // no capture: the control under the pointer
  gfx->PointerDrag(120, 120, left);      // no capture: nothing
  EXPECT_EQ(log, "b:wheel-1 ");
}

TEST_F(GraphicsBaseTest, DoubleClickCapturesNothingAndSendsNoBeginGesture)
{
  BuildProbes();
  gfx->PointerDown(110, 110, left);
  gfx->PointerUp(110, 110, left);
  EXPECT_FALSE(gfx->PointerDoubleClick(110, 110, left));
  EXPECT_EQ(gfx->CapturedControl(), -1);
  gfx->PointerDrag(110, 90, left);
  gfx->PointerUp(110, 110, left);
  EXPECT_EQ(log, "a:press a:release a:double a:release ");
  // The second release still reaches probe a although nothing is captured, and it reports an end.
  // That is why there are two ends for one begin.
  const std::vector<HostEvent> expected = {{'B', 1, 0.0}, {'E', 1, 0.0}, {'E', 1, 0.0}};
  EXPECT_EQ(plug.events, expected);
}

TEST_F(GraphicsBaseTest, KeysGoToTheControlUnderThePointerAndLeaveToAll)
{
  BuildProbes();
  gfx->KeyPressed(145, 145, 7);
  gfx->KeyPressed(500, 500, 8);
  gfx->PointerLeft();
  // At (145,145) the key goes to b, the topmost probe; the key at (500,500) meets no control and
  // is dropped.
  EXPECT_EQ(log, "b:key7 a:leave b:leave ");
  EXPECT_FALSE(gfx->PointerHover(145, 145, left));
}

TEST_F(GraphicsBaseTest, DrawFrameReadsTheFrameRows)
{
  // The references hold no pixels; finding the source row takes only the height and the frame
  // count.
  const IBitmapRef knob(nullptr, 36, 2340, 65);
  const IBitmapRef picture(nullptr, 391, 221, 1);
  const struct
  {
    IBitmapRef ref;
    int frame;
    // Frames count from 1, so frame 33 of 65 starts at 32 * 36 = 1152. Frame 0 reads from row 0,
    // frame 66 is not held back and gives 65 * 36 = 2340, and a picture with one frame starts at
    // row 0 for any frame number.
    int srcY;
  } cases[] = {
    {knob, 1, 0}, {knob, 33, 1152}, {knob, 65, 2304}, {knob, 66, 2340}, {knob, 0, 0},
    {picture, 1, 0}, {picture, 5, 0},
    {IBitmapRef(nullptr, 30, 100, 3), 2, 33}, // 100/3 rounds to the nearest row
    {IBitmapRef(nullptr, 30, 100, 3), 3, 67},
  };
  for (const auto& c : cases)
  {
    gfx->blits.clear();
    const IBlendMode blend(BlendAdditive, 0.5f);
    EXPECT_TRUE(gfx->DrawFrame(c.ref, IBounds(5, 6, 41, 42), c.frame, &blend));
    ASSERT_EQ(gfx->blits.size(), 1u);
    EXPECT_EQ(gfx->blits[0].srcY, c.srcY) << c.ref.height << "/" << c.frame;
    EXPECT_EQ(gfx->blits[0].srcX, 0);
    EXPECT_TRUE(gfx->blits[0].dest == IBounds(5, 6, 41, 42));
    EXPECT_EQ(gfx->blits[0].blendKind, BlendAdditive);
  }
}

TEST_F(GraphicsBaseTest, ResizeDestroysControlsReleasesCaptureAndTellsThePlugIn)
{
  BuildProbes();
  gfx->PointerDown(110, 110, left);
  // Resizing in the middle of a press destroys the captured control, so the capture has to go with
  // it; the release below would otherwise be sent to a control that is gone.
  gfx->ResizeEditor(500, 400);
  EXPECT_EQ(gfx->ControlCount(), 0);
  EXPECT_EQ(gfx->CapturedControl(), -1);
  EXPECT_EQ(gfx->Width(), 500);
  EXPECT_EQ(gfx->Height(), 400);
  EXPECT_EQ(plug.editorRect, std::make_pair(500, 400));
  gfx->PointerUp(110, 110, left);
  ASSERT_EQ(plug.events.size(), 1u); // the begin of the press; no release reached a control
}

TEST_F(GraphicsBaseTest, RebuiltControlsKeepTheirDefaultsAndShowTheValuesMirroredDuringTheBuild)
{
  gfx->BuildPanel(BuildTwoKnobs);
  // The first value mirrored into a knob becomes its default. The 0.6 that follows for parameter 0
  // changes the value only, and the rebuild must keep 0.2 as the default.
  gfx->ShowParamValue(0, 0.2, true);
  gfx->ShowParamValue(1, 0.3, true);
  plug.Param(0)->SetFromNormalized(0.6);
  gfx->ShowParamValue(0, 0.6, true);
  // The host's value reaches the editor while the new panel is built, before it is stored (a
  // host value is mirrored first; a VST 3 one reaches the store on the next audio block).
  gDuringBuild = [this] { gfx->ShowParamValue(1, 0.9, true); };
  gfx->OfferPlayerScale(150);
  gDuringBuild = nullptr;

  ASSERT_EQ(gfx->ScalePercent(), 150);
  ASSERT_EQ(gfx->ControlCount(), 3);
  const struct
  {
    int param;
    double defaultValue;
    // Parameter 0 gets 0.6, which was both stored and mirrored. Parameter 1 was never stored by
    // this test, so 0.9 can only come from the value mirrored during the build.
    double value;
  } cases[] = {{0, 0.2, 0.6}, {1, 0.3, 0.9}};
  for (const auto& c : cases)
  {
    const IControl* knob = gfx->Control(1 + c.param);
    ASSERT_EQ(knob->ParamIdx(), c.param);
    EXPECT_DOUBLE_EQ(knob->DefaultValue(), c.defaultValue) << c.param;
    EXPECT_DOUBLE_EQ(knob->Value(), c.value) << c.param;
  }
}

TEST_F(GraphicsBaseTest, RunsDefaultToOpaqueLines)
{
  const IRgba red(255, 255, 0, 0);
  gfx->VerticalRun(red, 3, 1, 9);
  // The first number is the fixed coordinate and the other two are the ends, so 4, 2, 8 runs from
  // (2,4) to (8,4).
  gfx->HorizontalRun(red, 4, 2, 8);
  ASSERT_EQ(gfx->lines.size(), 2u);
  const auto& v = gfx->lines[0];
  const auto& h = gfx->lines[1];
  EXPECT_EQ(v.x1, 3.f); EXPECT_EQ(v.y1, 1.f); EXPECT_EQ(v.x2, 3.f); EXPECT_EQ(v.y2, 9.f);
  EXPECT_EQ(h.x1, 2.f); EXPECT_EQ(h.y1, 4.f); EXPECT_EQ(h.x2, 8.f); EXPECT_EQ(h.y2, 4.f);
  for (const auto& l : gfx->lines)
  {
    EXPECT_EQ(l.blendKind, BlendOpaque);
    EXPECT_EQ(l.blendWeight, 1.0f);
    EXPECT_FALSE(l.antialias);
  }
}
} // namespace
