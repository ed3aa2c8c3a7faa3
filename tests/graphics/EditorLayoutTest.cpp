// The product's panel built for real: artwork from the library's resources, decoded once per
// process, drawn into the off-screen surface by the draw pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorTestKit.h"
#include "controls/IBitmapControl.h"
#include "controls/IKnobControl.h"
#include "OrvanneParams.h"
#include "orvanne/editor/EditorLayout.h"
#include "core/GrowBuffer.h"
#include "graphics/BitmapCache.h"
#include "graphics/IHeadlessEditor.h"
#include "raster/RasterBitmap.h"

namespace
{
using namespace orvanne_editor;

// Only the first of the five flags is set; the value-entry test further down sets only the second
// instead.
const IMouseState kLeft{true, false, false, false, false};

// googletest builds a new fixture object for each test, so parameter values, recorded events and
// control states never carry over from one test to the next. The decoded artwork does, because it
// sits in a cache shared by the whole process.
class PanelLayoutTest : public testing::Test
{
protected:
  void SetUp() override
  {
    editor = BuildOrvanneEditor(&plug);
    // A fatal failure here makes googletest skip the test body, so the tests use the pointer
    // without checking it again.
    ASSERT_NE(editor, nullptr);
    // As the plug-in's entry point does: the core takes the panel over and shows its values.
    plug.AttachEditor(editor);
    Redraw();
  }

  void Redraw()
  {
    editor->MarkAllDirty();
    // The loop normally ends when nothing is left to collect. The limit of four rounds stops a
    // control that keeps marking itself dirty from hanging the test.
    for (int i = 0; i < 4; ++i)
    {
      // A new, empty region for each round keeps the area of the previous round out of the next
      // one.
      IBounds region;
      if (!editor->CollectDirty(region))
        break;
      editor->DrawRegion(region);
    }
  }

  // Copies the pixels out row by row, so a result taken earlier stays as it was when the surface
  // is drawn again. Right and bottom are exclusive, and surface rows are Width() pixels apart with
  // no padding.
  std::vector<uint32_t> Pixels(const IBounds& r)
  {
    std::vector<uint32_t> out;
    const uint32_t* surface = editor->SurfacePixels();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        out.push_back(surface[y * editor->Width() + x]);
    return out;
  }

  // The knob's picture after the panel has shown value v.
  std::vector<uint32_t> KnobAt(int knob, double v)
  {
    editor->ShowParamValue(knob, v, true);
    Redraw();
    // Controls 2 to 5 are the knobs of parameters 0 to 3, so one number serves as parameter index
    // above and as control offset here.
    return Pixels(editor->Control(2 + knob)->GetRect());
  }

  RecordingPlug plug;
  IGraphicsBase* editor = nullptr; // owned by plug
};

TEST_F(PanelLayoutTest, SizeAndControlsAreThePanels)
{
  EXPECT_EQ(editor->Width(), kWidth);
  EXPECT_EQ(editor->Height(), kHeight);
  EXPECT_EQ(editor->FrameRate(), 24);
  // Fatal, because the loop below asks for controls 0 to 8 by index.
  ASSERT_EQ(editor->ControlCount(), 9);

  // Listed in control order, which the other tests rely on when they fetch a control by number. A
  // param of -1 means the control is bound to no parameter. The knobs are 36 px wide and stand 40
  // px apart: 177, 217, 257, 297.
  const struct
  {
    IBounds rect;
    int param;
  } expected[] = {
    {{0, 0, 432, 357}, -1},  {{139, 35, 169, 65}, 4}, {{177, 29, 213, 65}, 0},
    {{217, 29, 253, 65}, 1}, {{257, 29, 293, 65}, 2}, {{297, 29, 333, 65}, 3},
    {{370, 39, 390, 59}, -1}, {{21, 47, 51, 77}, 5},  {{19, 97, 410, 318}, -1},
  };
  for (int i = 0; i < 9; ++i)
  {
    const IControl* c = editor->Control(i);
    EXPECT_TRUE(c->GetRect() == expected[i].rect) << i;
    EXPECT_EQ(c->ParamIdx(), expected[i].param) << i;
    EXPECT_EQ(c->Blend().kind, i == 0 || i == 6 ? BlendOpaque : BlendAlpha) << i;
    EXPECT_EQ(c->Blend().weight, 1.0f) << i;
    EXPECT_FALSE(c->IsHidden());
  }
  // The cast is unchecked: if the order of the controls changes, this index has to change with it.
  const auto* knob = static_cast<const IKnobMultiControl*>(editor->Control(2));
  EXPECT_EQ(knob->Direction(), KnobDirection::Vertical);
  EXPECT_EQ(knob->Gearing(), 4.0);
  const auto* overlay = static_cast<const IBitmapOverlayControl*>(editor->Control(8));
  // This is the 30 x 30 px logo area that opens the information panel when clicked, not the area
  // the panel covers.
  EXPECT_TRUE(overlay->HiddenTarget() == IBounds(24, 282, 54, 312));
}

TEST_F(PanelLayoutTest, ArtworkHasTheStripSizesAndIsDecodedOncePerProcess)
{
  const struct
  {
    int id;
    // The height is that of the whole strip, frames stacked downwards: 2340 / 65 gives 36 px for a
    // knob frame, 90 / 3 gives 30 px for a quality frame.
    int width, height, frames;
    // Taking the editor as an argument lets one table row fetch the same artwork from both panels.
    // The lambdas capture nothing, so they convert to plain function pointers.
    const IBitmapRef& (*from)(IGraphicsBase*);
  } strips[] = {
    {kBackgroundId, 432, 357, 1,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IBitmapControl*>(e->Control(0))->Bitmap();
     }},
    {kSwitchId, 30, 60, 2,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IBitmapControl*>(e->Control(1))->Bitmap();
     }},
    {kKnobId, 36, 2340, 65,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IKnobMultiControl*>(e->Control(2))->Bitmap();
     }},
    {kLampOffId, 20, 20, 1,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IBitmapControl*>(e->Control(6))->Bitmap();
     }},
    {kQualityId, 30, 90, 3,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IBitmapControl*>(e->Control(7))->Bitmap();
     }},
    {kAboutId, 391, 221, 1,
     [](IGraphicsBase* e) -> const IBitmapRef& {
       return static_cast<const IBitmapControl*>(e->Control(8))->Bitmap();
     }},
  };
  RecordingPlug second;
  IGraphicsBase* other = BuildOrvanneEditor(&second);
  // The second plug takes its panel over as the fixture's does, so the test must not delete it.
  second.AttachEditor(other);
  for (const auto& s : strips)
  {
    const IBitmapRef& ref = s.from(editor);
    // Fatal, because the size checks below read through this pointer.
    ASSERT_NE(ref.bitmap, nullptr) << s.id;
    EXPECT_EQ(ref.width, s.width) << s.id;
    EXPECT_EQ(ref.height, s.height) << s.id;
    EXPECT_EQ(ref.frames, s.frames) << s.id;
    EXPECT_EQ(ref.bitmap->Width(), s.width) << s.id;
    EXPECT_EQ(ref.bitmap->Height(), s.height) << s.id;
    // A second instance's editor shares the first one's pixels.
    EXPECT_EQ(s.from(other).bitmap, ref.bitmap) << s.id;
  }
  // The four knobs share one strip.
  for (int i = 3; i < 6; ++i)
    EXPECT_EQ(static_cast<const IKnobMultiControl*>(editor->Control(i))->Bitmap().bitmap,
              strips[2].from(editor).bitmap);
}

TEST_F(PanelLayoutTest, KeepingABitmapTheCacheHoldsAddsNoSecondOwner)
{
  BitmapCache& cache = BitmapCache::Shared();
  const IBitmapRef knob = static_cast<const IKnobMultiControl*>(editor->Control(2))->Bitmap();
  // The cache is shared by the process and already holds other artwork, so the counts are compared
  // with this starting point and not with fixed numbers.
  const int before = cache.EntryCount();
  // A second entry would destroy the strip a second time at unload.
  editor->KeepBitmap(knob);
  EXPECT_EQ(cache.EntryCount(), before);

  // Half size in both directions: 1170 / 65 leaves 18 px a frame. Making the copy already enters
  // it in the cache, which is why keeping it afterwards must not raise the count again.
  const IBitmapRef copy = editor->ScaledCopy(knob, 18, 1170);
  EXPECT_EQ(cache.EntryCount(), before + 1);
  editor->KeepBitmap(copy);
  EXPECT_EQ(cache.EntryCount(), before + 1);
  // One drop removes the copy's only entry: nothing is left pointing at the freed pixels.
  editor->DropBitmap(copy);
  EXPECT_EQ(cache.EntryCount(), before);
}

TEST_F(PanelLayoutTest, NoWindowHereButTheSurfaceIsDrawn)
{
#ifndef _WIN32
  EXPECT_FALSE(editor->SupportsWindow());
  EXPECT_EQ(editor->OpenEditorWindow(nullptr), nullptr);
#endif
  ASSERT_NE(editor->SurfacePixels(), nullptr);
  // The background is drawn opaque: outside every control the surface is its picture.
  const RasterBitmap* bg = static_cast<const IBitmapControl*>(editor->Control(0))->Bitmap().bitmap;
  // All three points lie outside the rectangles of controls 1 to 8. The surface is indexed by the
  // panel width, the bitmap by its own row span, since the two need not be equal.
  for (const auto& p : {std::make_pair(5, 5), std::make_pair(420, 340), std::make_pair(100, 20)})
    EXPECT_EQ(editor->SurfacePixels()[p.second * kWidth + p.first],
              bg->Pixels()[p.second * bg->RowSpan() + p.first])
        << p.first << "," << p.second;
}

// The "On" lamp is painted lit on the background; while the host bypasses the plug-in the next
// tick covers it with the unlit picture, and the one after the bypass shows the background again.
TEST_F(PanelLayoutTest, OnLampIsDarkOnlyWhileBypassed)
{
  const IControl* lamp = editor->Control(6);
  const RasterBitmap* unlit = static_cast<const IBitmapControl*>(lamp)->Bitmap().bitmap;
  const RasterBitmap* bg = static_cast<const IBitmapControl*>(editor->Control(0))->Bitmap().bitmap;
  // Cuts a piece of the lamp's size, 20 x 20 px, out of a bitmap: from the origin for the unlit
  // picture, from the lamp's position for the background.
  auto picture = [&](const RasterBitmap* b, int left, int top) {
    std::vector<uint32_t> out;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        out.push_back(b->Pixels()[(top + y) * b->RowSpan() + left + x]);
    return out;
  };
  const IBounds rect = lamp->GetRect();
  ASSERT_EQ(Pixels(rect), picture(bg, rect.left, rect.top));
  // The second bypass shows that the lamp reacts to every change and not just to the first.
  for (bool bypassed : {true, false, true})
  {
    plug.SetBypassed(bypassed);
    IBounds region;
    // Nothing is marked dirty by hand here: collecting has to notice the changed bypass state by
    // itself.
    ASSERT_TRUE(editor->CollectDirty(region)) << bypassed;
    editor->DrawRegion(region);
    EXPECT_EQ(Pixels(rect), bypassed ? picture(unlit, 0, 0) : picture(bg, rect.left, rect.top)) << bypassed;
    // If the two pictures were equal, the comparison above would pass whether or not the lamp was
    // drawn.
    EXPECT_NE(picture(unlit, 0, 0), picture(bg, rect.left, rect.top));
    // A lamp that stayed dirty for as long as the bypass lasts would be redrawn on each tick; it
    // may ask for drawing only when the state changes.
    IBounds none;
    EXPECT_FALSE(editor->CollectDirty(none)) << "nothing more to draw";
  }
}

TEST_F(PanelLayoutTest, KnobsShowTheFrameOfTheirValue)
{
  // With 65 frames the frame is int(64 * v + 0.5) + 1. The value 0.5 gives frame 33, and so does
  // 32.4 / 64, while 31 / 64 and 33 / 64 give the neighbours 32 and 34.
  const auto middle = KnobAt(1, 0.5);
  EXPECT_EQ(KnobAt(1, 32.0 / 64.0 + 0.4 / 64.0), middle);
  EXPECT_NE(KnobAt(1, 31.0 / 64.0), middle);
  EXPECT_NE(KnobAt(1, 33.0 / 64.0), middle);

  const auto bottom = KnobAt(1, 0.0);
  // The end frames cover only half a step: 0.49 + 0.5 still cuts to 0 and frame 1, 0.5 + 0.5
  // reaches 1 and frame 2. At the top, 63.5 + 0.5 already reaches 64 and frame 65.
  EXPECT_EQ(KnobAt(1, 0.49 / 64.0), bottom);
  EXPECT_NE(KnobAt(1, 0.5 / 64.0), bottom);
  const auto top = KnobAt(1, 1.0);
  EXPECT_EQ(KnobAt(1, 63.5 / 64.0), top);
  EXPECT_NE(top, bottom);
}

TEST_F(PanelLayoutTest, SwitchToggleChangesTheLeverPicture)
{
  const IBounds lever = editor->Control(1)->GetRect();
  // Parameter 4 is the recording plug's last one, two-valued with default 0, so the first click
  // takes it to 1 and the second back to 0.
  const auto clean = Pixels(lever);
  editor->PointerDown(150, 50, kLeft);
  editor->PointerUp(150, 50, kLeft);
  EXPECT_EQ(plug.Param(4)->Value(), 1.0);
  Redraw();
  const auto dirty = Pixels(lever);
  EXPECT_NE(dirty, clean);
  editor->PointerDown(150, 50, kLeft);
  editor->PointerUp(150, 50, kLeft);
  Redraw();
  EXPECT_EQ(Pixels(lever), clean);
}

TEST_F(PanelLayoutTest, LogoOpensTheInformationPanelAndAClickOnItClosesIt)
{
  const IBounds panel(19, 97, 410, 318);
  const auto closed = Pixels(panel);
  // This point is inside the area the panel would cover, so it also shows that the closed panel
  // does not take clicks there.
  editor->PointerDown(200, 150, kLeft); // the background outside the logo
  editor->PointerUp(200, 150, kLeft);
  Redraw();
  EXPECT_EQ(Pixels(panel), closed);

  editor->PointerDown(30, 300, kLeft);
  editor->PointerUp(30, 300, kLeft);
  Redraw();
  // The picture is opaque: the panel shows exactly its pixels.
  const RasterBitmap* about = static_cast<const IBitmapControl*>(editor->Control(8))->Bitmap().bitmap;
  const auto open = Pixels(panel);
  // 410 - 19 by 318 - 97. Fatal, because the loop below indexes the copy by these sizes.
  ASSERT_EQ(open.size(), size_t(391 * 221));
  int differing = 0;
  // The copy is packed at 391 pixels a row, while the bitmap's rows are RowSpan() apart, so the
  // two cannot be compared as one block.
  for (int y = 0; y < 221; ++y)
    for (int x = 0; x < 391; ++x)
      differing += open[y * 391 + x] != about->Pixels()[y * about->RowSpan() + x];
  EXPECT_EQ(differing, 0);

  // Inside the open panel but far from the logo area: a click there closes it too.
  editor->PointerDown(380, 110, kLeft);
  editor->PointerUp(380, 110, kLeft);
  Redraw();
  EXPECT_EQ(Pixels(panel), closed);
  EXPECT_TRUE(plug.events.empty()); // the panel is nobody's parameter
}
#ifndef _WIN32
TEST_F(PanelLayoutTest, HeadlessEditorRecordsValueEntryAndOpensNothing)
{
  auto* headless = static_cast<IHeadlessEditor*>(editor);
  // The point lies on the second knob, control 3, which is bound to parameter 1.
  editor->PointerDown(235, 47, IMouseState{false, true, false, false, false});
  editor->PointerUp(235, 47, IMouseState{false, true, false, false, false});
  EXPECT_EQ(headless->ValueEntryCount(), 1);
  EXPECT_EQ(headless->LastValueEntryControl(), editor->Control(3));
  EXPECT_EQ(headless->LastValueEntryParameter(), plug.Param(1));

  GrowBuffer path;
  editor->AskForFile(&path, 1, "/tmp");
  // The buffer receives an empty string, that is, one byte holding the terminator.
  ASSERT_EQ(path.Size(), 1);
  EXPECT_EQ(static_cast<const char*>(path.Data())[0], '\0');
  IRgba colour(1, 2, 3, 4);
  EXPECT_FALSE(editor->AskForColour(&colour, "pick"));
  EXPECT_TRUE(colour == IRgba(1, 2, 3, 4));
  EXPECT_FALSE(editor->OpenLink("https://example.org", "t", nullptr, nullptr));
  EXPECT_FALSE(editor->HasWindow());

  // Setting up the fixture has already presented regions, so only the increase is checked.
  const int presented = headless->PresentCount();
  editor->Control(2)->MarkDirty(false);
  IBounds region;
  ASSERT_TRUE(editor->CollectDirty(region));
  editor->DrawRegion(region);
  EXPECT_EQ(headless->PresentCount(), presented + 1);
  // Only the marked knob's rectangle is presented, not the whole panel.
  EXPECT_TRUE(headless->LastPresented() == IBounds(177, 29, 213, 65));
}
#endif

// What a user interface apart from the plug-in gives the panel (an LV2 UI over its ports): the
// parameters defined from the product's table, and the gestures recorded instead of sent.
class RecordingAccess : public IParameterAccess
{
public:
  RecordingAccess()
  {
    for (int i = 0; i < orvanne_params::kParamCount; ++i)
      mParams[i].Define(orvanne_params::kParams[i]);
  }
  int ParamCount() const override { return orvanne_params::kParamCount; }
  IParameter* Param(int index) const override
  {
    return index >= 0 && index < orvanne_params::kParamCount ? &mParams[index] : nullptr;
  }
  void BeginHostGesture(int index) override { log.push_back("begin " + std::to_string(index)); }
  // Values go to their own list, so the gesture log can be compared exactly, however many steps a
  // drag sends. The value is also stored in the parameter, where NormalisedValue and DisplayText
  // read it back.
  void SetParameterFromGUI(int index, double normalised) override
  {
    mParams[index].SetFromNormalized(normalised);
    sent.push_back(normalised);
  }
  void EndHostGesture(int index) override { log.push_back("end " + std::to_string(index)); }
  void UpdateEditorRect(int width, int height) override
  {
    log.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
  }

  std::vector<std::string> log;
  std::vector<double> sent;

private:
  // Mutable because Param is const yet hands out a pointer through which the parameter can be
  // changed.
  mutable IParameter mParams[orvanne_params::kParamCount];
};

TEST(PanelOverParameterAccess, GesturesReachTheInterfaceAndItsValuesReachTheControls)
{
  RecordingAccess access;
  // No plug takes the panel over here, so the test owns it. It is declared after the access object
  // and therefore destroyed first, while the interface it was built on still exists.
  std::unique_ptr<IGraphicsBase> editor(BuildOrvanneEditor(&access));
  ASSERT_NE(editor, nullptr);
  // Stands in for attaching to a plug, which shows the panel the current values in the fixture.
  for (int i = 0; i < access.ParamCount(); ++i)
    editor->ShowParamValue(i, access.NormalisedValue(i), true);
  editor->PrepareSurfaces();
  EXPECT_EQ(editor->Control(1)->Value(), 1.0); // the switch shows the default, Dirty

  // 72 px up on the 36 px Level knob at gearing 4 moves it by 72 / 36 / 4 = 0.5: from its default
  // to the top.
  editor->PointerDown(195, 47, kLeft);
  // Nine moves of 8 px, each worth 8 / 36 / 4, about 0.056. The last ones have negative y, above
  // the panel's top edge, and the drag still goes on.
  for (int y = 47 - 8; y >= 47 - 72; y -= 8)
    editor->PointerDrag(195, y, kLeft);
  editor->PointerUp(195, 47 - 72, kLeft);
  EXPECT_EQ(access.log, (std::vector<std::string>{"begin 0", "end 0"}));
  ASSERT_FALSE(access.sent.empty());
  // Strictly rising values show that each move sent a new one and that the top was not reached
  // before the last.
  for (size_t i = 1; i < access.sent.size(); ++i)
    EXPECT_GT(access.sent[i], access.sent[i - 1]);
  EXPECT_EQ(access.sent.back(), 1.0);
  EXPECT_EQ(access.NormalisedValue(0), 1.0);
  char text[IParameter::kTextSize];
  access.DisplayText(0, text);
  EXPECT_STREQ(text, "1.000");

  // A double click restores the first value the panel was shown.
  access.sent.clear();
  editor->PointerDoubleClick(195, 47, kLeft);
  EXPECT_EQ(access.sent, std::vector<double>{0.5});

  editor->ResizeEditor(200, 100);
  EXPECT_EQ(access.log.back(), "size 200x100");
}
} // namespace
