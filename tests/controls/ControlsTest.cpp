/*
 * Drives the knob, switch and overlay controls with simulated pointer input and checks their
 * values, the frames they paint and the events that reach the plug-in. The panel tests share a
 * fixture in which a recording graphics context keeps the blits and a recording plug-in keeps the
 * events: 'B' and 'E' open and close a gesture, 'A' carries a value. The remaining tests build a
 * control outside that fixture. Both logs accumulate, so a test clears them before the step it
 * examines.
 */
#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"

namespace
{
// Field order as used here: left button, right button, shift, control; the fifth flag stays false
// in all four. The shift and control states also hold the left button.
const IMouseState kLeft{true, false, false, false, false};
const IMouseState kRight{false, true, false, false, false};
const IMouseState kShift{true, false, true, false, false};
const IMouseState kControl{true, false, false, true, false};

// The drag behaviour without a picture.
struct BareKnob : IKnobControl
{
  using IKnobControl::IKnobControl;
  bool Render(IGraphicsBase&) override { return true; }
};

// The product's panel geometry with a recording context: background, switch on parameter 4,
// four knobs on parameters 0..3, the about overlay on top.
class PanelTest : public testing::Test
{
protected:
  void SetUp() override
  {
    gfx = new RecordingGraphics(&plug, 432, 357, 0);
    // Sizes are set before the strips are loaded, since a control's rectangle is the image size
    // with the height divided by the frame count: 2340 / 65 = 36 for a knob.
    gfx->sizes[100] = {30, 60};
    gfx->sizes[101] = {36, 2340};
    gfx->sizes[102] = {432, 357};
    gfx->sizes[103] = {391, 221};
    gfx->SetBackground(102, "img/background.png");
    // The order of adding fixes the indices the helpers below rely on: background 0, switch 1,
    // knobs 2 to 5, overlay 6. The overlay comes last so that it is drawn above the rest.
    gfx->AddControl(new ISwitchControl(&plug, 139, 35, 4, gfx->LoadFilmStrip(100, "s", 2)));
    const IBitmapRef knob = gfx->LoadFilmStrip(101, "k", 65);
    for (int i = 0; i < 4; ++i)
      gfx->AddControl(new IKnobMultiControl(&plug, 177 + 40 * i, 29, i, knob,
                                            KnobDirection::Vertical, 4.0));
    gfx->AddControl(new IBitmapOverlayControl(&plug, 19, 97, gfx->LoadFilmStrip(103, "a", 1),
                                              IBounds(24, 282, 54, 312)));
    plug.AttachEditor(gfx); // shows every parameter's value: knobs 0.5, switch 0
    // Paints the first frame, after which the closed overlay takes clicks only on the logo.
    Settle();
    plug.events.clear();
  }

  // Ticks until nothing is left to paint, at most four times so that a control that never gets
  // clean cannot hang the test, then forgets the blits.
  void Settle()
  {
    for (int i = 0; i < 4 && gfx->Tick(); ++i)
    {
    }
    gfx->blits.clear();
  }

  IControl* Knob(int i) { return gfx->Control(2 + i); }
  IControl* Switch() { return gfx->Control(1); }
  IControl* Overlay() { return gfx->Control(6); }

  // The frame a full redraw paints for the control with the given rectangle.
  int FrameShown(const IControl* c)
  {
    // Earlier recorded blits are lost here. A control is found by its rectangle, which works
    // because no two on this panel share one. Frames count from 1, so the final 0 means it painted
    // nothing.
    gfx->blits.clear();
    gfx->DrawRegion(IBounds(0, 0, 432, 357));
    for (const BlitRecord& b : gfx->blits)
      if (b.dest == c->GetRect())
        return FrameOfBlit(b);
    return 0;
  }

  RecordingPlug plug;
  RecordingGraphics* gfx = nullptr; // owned by plug
};

TEST_F(PanelTest, ControlsTakeTheirRectanglesFromTheStrips)
{
  EXPECT_TRUE(Switch()->GetRect() == IBounds(139, 35, 169, 65));
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Knob(i)->GetRect() == IBounds(177 + 40 * i, 29, 213 + 40 * i, 65)) << i;
  EXPECT_TRUE(Overlay()->GetRect() == IBounds(19, 97, 410, 318));
  EXPECT_EQ(Overlay()->ParamIdx(), -1);
  for (int i = 1; i < 7; ++i)
  {
    EXPECT_EQ(gfx->Control(i)->Blend().kind, BlendAlpha) << i;
    EXPECT_EQ(gfx->Control(i)->Blend().weight, 1.0f) << i;
  }
}

TEST_F(PanelTest, KnobDragFollowsGearing)
{
  // Full travel is the knob's height times its gearing, 36 * 4 = 144 pixels, so 72 pixels take a
  // centred knob to either end.
  const double px = 1.0 / 144.0;
  const struct
  {
    const char* what;
    IMouseState state;
    int moves[3]; // successive pointer y offsets from the press point, 0 ends the list
    double expected;
  } cases[] = {
    {"72 up reaches the top", kLeft, {-72, 0, 0}, 1.0},
    {"10 more stay there", kLeft, {-72, -82, 0}, 1.0},
    {"past the stop, 1 down turns back at once", kLeft, {-72, -82, -81}, 1.0 - px},
    {"1 down", kLeft, {1, 0, 0}, 0.5 - px},
    {"72 down reaches the bottom", kLeft, {72, 100, 0}, 0.0},
    {"shift: ten times faster", kShift, {-1, 0, 0}, 0.5 + 1.0 / 14.4},
    {"control: ten times faster", kControl, {2, 0, 0}, 0.5 - 2.0 / 14.4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    gfx->ShowParamValue(1, 0.5, true);
    plug.events.clear();
    gfx->PointerDown(235, 47, c.state);
    // The offsets are from the press point, but the knob adds each movement to its clamped value:
    // at -72 and -82 it stands at 1.0, and going to -81 gives 1 - 1/144 without first using up the
    // overshoot.
    for (int dy : c.moves)
      if (dy != 0)
        gfx->PointerDrag(235, 47 + dy, c.state);
    gfx->PointerUp(235, 47, c.state);
    EXPECT_NEAR(Knob(1)->Value(), c.expected, 1e-12);
    EXPECT_NEAR(plug.Param(1)->Value(), c.expected, 1e-12);
    // A begin, at least one value and an end; this also keeps size() - 2 below from wrapping
    // around.
    ASSERT_GE(plug.events.size(), 3u);
    EXPECT_EQ(plug.events.front().kind, 'B');
    EXPECT_EQ(plug.events.back().kind, 'E');
    EXPECT_EQ(plug.events[plug.events.size() - 2].kind, 'A');
    EXPECT_NEAR(plug.events[plug.events.size() - 2].value, c.expected, 1e-12);
  }
}

TEST_F(PanelTest, DragReachesThePlugInBetweenBeginAndEndOfTheGesture)
{
  gfx->PointerDown(195, 47, kLeft);
  gfx->PointerDrag(195, 46, kLeft);
  gfx->PointerDrag(195, 45, kLeft);
  gfx->PointerUp(500, 500, kLeft); // released off the panel: still the knob's gesture
  const double px = 1.0 / 144.0;
  ASSERT_EQ(plug.events.size(), 4u);
  EXPECT_TRUE(plug.events[0] == (HostEvent{'B', 0, 0.0}));
  EXPECT_EQ(plug.events[1].kind, 'A');
  EXPECT_NEAR(plug.events[1].value, 0.5 + px, 1e-12);
  EXPECT_NEAR(plug.events[2].value, 0.5 + 2 * px, 1e-12);
  EXPECT_TRUE(plug.events[3] == (HostEvent{'E', 0, 0.0}));
}

TEST_F(PanelTest, PressAndReleaseWithoutMovementSendsOnlyTheGesture)
{
  gfx->PointerDown(315, 47, kLeft);
  gfx->PointerUp(315, 47, kLeft);
  const std::vector<HostEvent> expected = {{'B', 3, 0.0}, {'E', 3, 0.0}};
  EXPECT_EQ(plug.events, expected);
  EXPECT_DOUBLE_EQ(Knob(3)->Value(), 0.5);
}

TEST(Knob, HorizontalGainsPerPixelToTheRight)
{
  RecordingPlug plug(2);
  BareKnob knob(&plug, IBounds(0, 0, 36, 36), 0, KnobDirection::Horizontal, 4.0);
  knob.SetValue(0.5);
  // Only the x movement counts for a horizontal knob: the 30 pixels upwards are ignored, and 1
  // pixel adds 1 / (36 * 4).
  knob.HandleDrag(10, 10, 1, -30, kLeft);
  EXPECT_NEAR(knob.Value(), 0.5 + 1.0 / 144.0, 1e-12);
  knob.HandleDrag(10, 10, -2, 0, kLeft);
  EXPECT_NEAR(knob.Value(), 0.5 - 1.0 / 144.0, 1e-12);
}

TEST_F(PanelTest, KnobShowsTheFrameOfItsValue)
{
  // The frame is 1 plus value * 64 rounded to nearest, halves up: 0.5 * 64 = 32 gives 33, and 0.5
  // / 64 is the first value to show frame 2. The 1e-9 cases sit just below a boundary.
  const struct
  {
    double value;
    int frame;
  } cases[] = {
    {0.0, 1}, {0.5, 33}, {1.0, 65},
    {0.5 / 64 - 1e-9, 1}, {0.5 / 64, 2}, {1.5 / 64 - 1e-9, 2}, {1.5 / 64, 3},
    {63.5 / 64, 65},
  };
  EXPECT_EQ(FrameShown(Knob(0)), 33); // the parameters' defaults
  for (const auto& c : cases)
  {
    gfx->ShowParamValue(0, c.value, true);
    EXPECT_EQ(FrameShown(Knob(0)), c.frame) << c.value;
  }
}

TEST_F(PanelTest, WheelStepsAndClamps)
{
  // A click is worth 0.01, or 0.001 with shift or control, so these keys slow the wheel although
  // they speed up a drag. 0.995 + 0.01 and 0.01 - 0.05 stop at the ends.
  const struct
  {
    double start;
    IMouseState state;
    int clicks;
    double expected;
  } cases[] = {
    {0.5, kLeft, 1, 0.51},     {0.5, kShift, 1, 0.501}, {0.5, kControl, 1, 0.501},
    {0.5, kLeft, -3, 0.47},    {0.995, kLeft, 1, 1.0},  {0.01, kLeft, -5, 0.0},
  };
  for (const auto& c : cases)
  {
    gfx->ShowParamValue(2, c.start, true);
    plug.events.clear();
    gfx->PointerWheel(275, 47, c.state, c.clicks);
    EXPECT_NEAR(Knob(2)->Value(), c.expected, 1e-12) << c.start << " " << c.clicks;
    ASSERT_EQ(plug.events.size(), 1u); // the value, without a gesture
    EXPECT_EQ(plug.events[0].kind, 'A');
    EXPECT_NEAR(plug.events[0].value, c.expected, 1e-12);
  }
}

TEST_F(PanelTest, DoubleClickRestoresTheValueShownWhenTheEditorWasTaken)
{
  gfx->ShowParamValue(0, 0.8, true); // a later value is not the default
  gfx->PointerDown(195, 47, kLeft);
  gfx->PointerDrag(195, 20, kLeft);
  gfx->PointerUp(195, 20, kLeft);
  plug.events.clear();

  // A double click arrives as press, release, double click, release. The double click takes the
  // place of the second press and begins no gesture, yet its release still ends one, hence the 'E'
  // without a 'B'.
  gfx->PointerDown(195, 47, kLeft);
  gfx->PointerUp(195, 47, kLeft);
  gfx->PointerDoubleClick(195, 47, kLeft);
  gfx->PointerUp(195, 47, kLeft);
  EXPECT_DOUBLE_EQ(Knob(0)->Value(), 0.5);
  EXPECT_DOUBLE_EQ(plug.Param(0)->Value(), 0.5);
  const std::vector<HostEvent> expected = {
    {'B', 0, 0.0}, {'E', 0, 0.0}, {'A', 0, 0.5}, {'E', 0, 0.0}};
  EXPECT_EQ(plug.events, expected);
}

TEST(Control, DoubleClickWithoutAMirroredValueDoesNothing)
{
  RecordingPlug plug(2);
  BareKnob knob(&plug, IBounds(0, 0, 36, 36), 0);
  // SetValue changes the value without setting a default, so the double click has nothing to
  // restore and must leave 0.3 alone.
  knob.SetValue(0.3);
  knob.HandleDoubleClick(1, 1, kLeft);
  EXPECT_DOUBLE_EQ(knob.Value(), 0.3);
  EXPECT_TRUE(plug.events.empty());
}

TEST(Control, MirroringSetsTheDefaultOnceAndSkipsEqualValues)
{
  RecordingPlug plug(2);
  BareKnob knob(&plug, IBounds(0, 0, 36, 36), 0);
  knob.MarkClean();
  knob.MirrorValue(0.5);
  EXPECT_DOUBLE_EQ(knob.Value(), 0.5);
  EXPECT_DOUBLE_EQ(knob.DefaultValue(), 0.5);
  EXPECT_TRUE(knob.NeedsRedraw());
  EXPECT_TRUE(knob.RedrawRequested());

  // Called twice because a requested redraw lasts two paints; after one call the flag could still
  // be set and hide whether the equal value was skipped.
  knob.MarkClean();
  knob.MarkClean();
  knob.MirrorValue(0.5);
  EXPECT_FALSE(knob.NeedsRedraw());

  knob.MirrorValue(0.7);
  EXPECT_DOUBLE_EQ(knob.Value(), 0.7);
  EXPECT_DOUBLE_EQ(knob.DefaultValue(), 0.5);
  EXPECT_TRUE(plug.events.empty());

  // The first mirrored value counts even when it equals the current one.
  BareKnob fresh(&plug, IBounds(0, 0, 36, 36), 0);
  fresh.MarkClean();
  fresh.MirrorValue(0.0);
  EXPECT_DOUBLE_EQ(fresh.DefaultValue(), 0.0);
  EXPECT_TRUE(fresh.NeedsRedraw());

  // Out of range values are clamped as they are stored.
  fresh.MirrorValue(1.5);
  EXPECT_DOUBLE_EQ(fresh.Value(), 1.0);
}

TEST_F(PanelTest, RequestedRedrawPaintsTwoTicksThenStops)
{
  gfx->ShowParamValue(3, 0.9, true);
  int painted = 0;
  // The limit on painted ends the loop if the knob keeps asking for redraws, and clearing the
  // blits on each pass keeps any from counting twice.
  while (gfx->Tick() && painted < 5)
  {
    for (const BlitRecord& b : gfx->blits)
      if (b.dest == Knob(3)->GetRect())
        ++painted;
    gfx->blits.clear();
  }
  EXPECT_EQ(painted, 2);

  // A plain MarkDirty paints once.
  Knob(3)->MarkDirty(false);
  EXPECT_TRUE(gfx->Tick());
  EXPECT_FALSE(gfx->Tick());
}

TEST_F(PanelTest, SwitchTogglesAndTheFrameFollows)
{
  EXPECT_EQ(FrameShown(Switch()), 1);
  gfx->PointerDown(150, 50, kLeft);
  gfx->PointerUp(150, 50, kLeft);
  EXPECT_DOUBLE_EQ(Switch()->Value(), 1.0);
  EXPECT_EQ(plug.Param(4)->Value(), 1.0);
  EXPECT_EQ(FrameShown(Switch()), 2);

  gfx->PointerDown(150, 50, kLeft);
  gfx->PointerUp(150, 50, kLeft);
  EXPECT_DOUBLE_EQ(Switch()->Value(), 0.0);
  EXPECT_EQ(FrameShown(Switch()), 1);

  // The switch's value reaches the host before the gesture begins.
  const std::vector<HostEvent> expected = {{'A', 4, 1.0}, {'B', 4, 0.0}, {'E', 4, 0.0},
                                           {'A', 4, 0.0}, {'B', 4, 0.0}, {'E', 4, 0.0}};
  EXPECT_EQ(plug.events, expected);

  // The nearest frame is shown, so with two frames the change comes at 0.5.
  gfx->ShowParamValue(4, 0.49, true);
  EXPECT_EQ(FrameShown(Switch()), 1);
  gfx->ShowParamValue(4, 0.5, true);
  EXPECT_EQ(FrameShown(Switch()), 2);
}

TEST_F(PanelTest, RightClickOpensValueEntryAndStillPushesTheSwitchValue)
{
  // A right click does not toggle the switch, yet it sends the unchanged value followed by the
  // usual gesture.
  gfx->PointerDown(150, 50, kRight);
  gfx->PointerUp(150, 50, kRight);
  EXPECT_DOUBLE_EQ(Switch()->Value(), 0.0);
  ASSERT_EQ(gfx->valueEntries.size(), 1u);
  EXPECT_EQ(gfx->valueEntries[0].first, Switch());
  EXPECT_EQ(gfx->valueEntries[0].second, plug.Param(4));
  EXPECT_TRUE(Switch()->RedrawRequested());
  const std::vector<HostEvent> expected = {{'A', 4, 0.0}, {'B', 4, 0.0}, {'E', 4, 0.0}};
  EXPECT_EQ(plug.events, expected);

  gfx->PointerDown(195, 47, kRight); // a knob: value entry only
  gfx->PointerUp(195, 47, kRight);
  ASSERT_EQ(gfx->valueEntries.size(), 2u);
  EXPECT_EQ(gfx->valueEntries[1].first, Knob(0));
  EXPECT_EQ(plug.events.size(), 5u);

  // An entry answered during the press: the switch pushes the entered value, not the old one.
  gfx->onValueEntry = [](IControl* c) { c->ApplyEnteredValue(1.0); };
  plug.events.clear();
  gfx->PointerDown(150, 50, kRight);
  gfx->PointerUp(150, 50, kRight);
  gfx->onValueEntry = nullptr;
  EXPECT_DOUBLE_EQ(Switch()->Value(), 1.0);
  EXPECT_EQ(plug.Param(4)->Value(), 1.0);
  // The first 'A' comes from applying the entry, the second from the switch's own push afterwards.
  const std::vector<HostEvent> entered = {{'A', 4, 1.0}, {'A', 4, 1.0}, {'B', 4, 0.0}, {'E', 4, 0.0}};
  EXPECT_EQ(plug.events, entered);
}

TEST(Switch, WalksEveryFrameAndWrapsPastTheLast)
{
  RecordingPlug plug(2);
  ISwitchControl sw(&plug, 0, 0, 0, IBitmapRef(nullptr, 30, 90, 3));
  // Three frames lie 1 / (3 - 1) = 0.5 apart; a step from 1.0 would give 1.5 and wraps to 0.
  const double expected[] = {0.5, 1.0, 0.0, 0.5};
  for (double e : expected)
  {
    sw.HandlePress(1, 1, kLeft);
    EXPECT_DOUBLE_EQ(sw.Value(), e);
  }
  // A value just above 1 by rounding survives one more click.
  sw.SetValue(1.0005);
  // The right button does not step, so 1.0005 is brought back to 1.0 instead of wrapping to 0.
  sw.HandlePress(1, 1, kRight);
  EXPECT_DOUBLE_EQ(sw.Value(), 1.0);
}

TEST_F(PanelTest, OverlayOpensOnlyOnTheLogoAndClosesOnAnyClickOnIt)
{
  // Until drawn, the overlay takes its whole rectangle; the panel has been drawn already.
  EXPECT_TRUE(Overlay()->GetTargetRect() == IBounds(24, 282, 54, 312));
  const IMouseState none;
  gfx->PointerDown(100, 200, kLeft); // background outside the logo
  gfx->PointerUp(100, 200, kLeft);
  EXPECT_DOUBLE_EQ(Overlay()->Value(), 0.0);

  gfx->PointerDown(53, 311, kLeft); // the logo's last pixel
  gfx->PointerUp(53, 311, kLeft);
  EXPECT_DOUBLE_EQ(Overlay()->Value(), 1.0);
  // The area that takes clicks changes when the overlay is drawn, so the new state is painted
  // before the next click.
  Settle();
  EXPECT_TRUE(Overlay()->GetTargetRect() == Overlay()->GetRect());

  gfx->PointerDown(300, 150, kLeft); // anywhere on the open panel
  gfx->PointerUp(300, 150, kLeft);
  EXPECT_DOUBLE_EQ(Overlay()->Value(), 0.0);
  Settle();

  gfx->PointerDown(30, 290, kLeft);
  gfx->PointerUp(30, 290, kLeft);
  Settle();
  // Open: a click above the panel reaches the knob below.
  gfx->PointerDown(195, 47, kLeft);
  // The drag carries a default mouse state: the knob that took the press keeps following the
  // pointer.
  gfx->PointerDrag(195, 46, none);
  gfx->PointerUp(195, 46, kLeft);
  EXPECT_NEAR(Knob(0)->Value(), 0.5 + 1.0 / 144.0, 1e-12);
  EXPECT_DOUBLE_EQ(Overlay()->Value(), 1.0);
  // Opening and closing never reached the host.
  for (const HostEvent& e : plug.events)
    EXPECT_EQ(e.index, 0);
}

TEST_F(PanelTest, OverlayDrawsOnlyWhenShown)
{
  gfx->blits.clear();
  gfx->DrawRegion(IBounds(0, 0, 432, 357));
  for (const BlitRecord& b : gfx->blits)
    EXPECT_FALSE(b.dest == Overlay()->GetRect());
  gfx->PointerDown(30, 290, kLeft);
  gfx->PointerUp(30, 290, kLeft);
  gfx->blits.clear();
  gfx->DrawRegion(IBounds(0, 0, 432, 357));
  ASSERT_FALSE(gfx->blits.empty());
  EXPECT_TRUE(gfx->blits.back().dest == Overlay()->GetRect()); // drawn last, above the knobs
  EXPECT_EQ(gfx->blits.back().srcY, 0);
}

TEST(Control, DimmingSetsTheWeightRatherThanScalingIt)
{
  RecordingPlug plug(2);
  IBitmapControl c(&plug, 0, 0, 0, IBitmapRef(nullptr, 10, 10, 1));
  c.SetDimmed(true);
  EXPECT_EQ(c.Blend().weight, 0.25f);
  // The weight goes from 1 to 0.25 and back; multiplying by a factor on each call could leave it
  // at 0.25 here.
  c.SetDimmed(false);
  EXPECT_EQ(c.Blend().weight, 1.0f);
}

TEST_F(PanelTest, EnteredValueIsSentOnlyWhenItDiffers)
{
  Knob(1)->ApplyEnteredValue(0.5);
  EXPECT_TRUE(plug.events.empty());
  EXPECT_FALSE(Knob(1)->NeedsRedraw());
  Knob(1)->ApplyEnteredValue(0.25);
  ASSERT_EQ(plug.events.size(), 1u);
  EXPECT_TRUE(plug.events[0] == (HostEvent{'A', 1, 0.25}));
  EXPECT_TRUE(Knob(1)->RedrawRequested());
}

TEST(Control, UnboundControlNeverPushesNorOpensValueEntry)
{
  RecordingPlug plug(2);
  auto* gfx = new RecordingGraphics(&plug, 100, 100, 0);
  auto* c = new IBitmapControl(&plug, 0, 0, -1, IBitmapRef(nullptr, 10, 10, 1));
  gfx->AddControl(c);
  plug.AttachEditor(gfx);
  gfx->PointerDown(5, 5, kRight);
  // The wheel still changes the control's own value, 10 * 0.01 = 0.1, but with parameter -1 there
  // is nothing to send it to.
  gfx->PointerWheel(5, 5, kLeft, 10);
  EXPECT_TRUE(gfx->valueEntries.empty());
  EXPECT_TRUE(plug.events.empty());
  EXPECT_DOUBLE_EQ(c->Value(), 0.1);
}

TEST(Control, ClampRangeAppliesOnEveryMarkDirty)
{
  RecordingPlug plug(2);
  BareKnob knob(&plug, IBounds(0, 0, 36, 36), 0);
  knob.SetClamp(0.2, 0.8);
  // 100 clicks would add 1.0 and pass the upper limit. The plug-in receives the clamped value too,
  // as the last check shows for the lower one.
  knob.HandleWheel(0, 0, kLeft, 100);
  EXPECT_DOUBLE_EQ(knob.Value(), 0.8);
  knob.HandleWheel(0, 0, kLeft, -100);
  EXPECT_DOUBLE_EQ(knob.Value(), 0.2);
  EXPECT_NEAR(plug.Param(0)->Value(), 0.2, 1e-12);
}

TEST(Subject, ObserversHearOncePerRunOfChangesAndLateOnesStillHear)
{
  struct Counter : IObserver
  {
    int calls = 0;
    void SubjectChanged(ISubject*) override { ++calls; }
  };
  RecordingPlug plug(2);
  BareKnob knob(&plug, IBounds(0, 0, 36, 36), 0);
  knob.MarkDirty(false);
  knob.NotifyObservers(); // nobody listening: the change stays pending
  Counter counter;
  knob.AttachObserver(&counter);
  knob.NotifyObservers();
  EXPECT_EQ(counter.calls, 1);
  // Two changes before one notification count as one, and the second notification finds nothing
  // pending, so the counter goes from 1 to 2.
  knob.MarkDirty(false);
  knob.MarkDirty(false);
  knob.NotifyObservers();
  knob.NotifyObservers();
  EXPECT_EQ(counter.calls, 2);
}
} // namespace
