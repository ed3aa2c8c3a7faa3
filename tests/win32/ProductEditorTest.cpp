// The product's own panel (its artwork from the resources linked into this program) in a real
// window: what the screen shows equals what the same model draws without any window.

#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "ProductPlugin.h"
#include "graphics/IGraphicsBase.h"

namespace
{
constexpr int kWidth = 432, kHeight = 357;

// The library's load hook records its module; here the program is the module.
ProductPlugin* NewProduct()
{
  platform::SetModuleHandle(GetModuleHandleA(nullptr));
  return new ProductPlugin(QuietHost);
}

// A host frame with the plug-in's editor open in it.
struct OpenProduct
{
  OpenProduct() : plug(NewProduct())
  {
    RECT r = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    window = static_cast<HWND>(plug->Editor()->OpenEditorWindow(frame));
    if (window)
      WaitUntilDrawn();
  }
  // The panel's ticks have painted everything the plug-in changed.
  void WaitUntilDrawn() const
  {
    EXPECT_TRUE(PumpUntil([&] { return PanelClean(*plug->Editor()); }));
  }
  ~OpenProduct()
  {
    plug->Editor()->CloseEditorWindow();
    DestroyWindow(frame);
  }
  std::unique_ptr<ProductPlugin> plug;
  HWND frame = nullptr;
  HWND window = nullptr;
};

// The same model drawn into its surface with no window at all.
std::vector<uint32_t> DrawnWithoutWindow(const ProductPlugin& plug)
{
  IGraphicsBase* editor = plug.Editor();
  editor->MarkAllDirty();
  editor->DrawRegion(IBounds{0, 0, kWidth, kHeight});
  const uint32_t* p = editor->SurfacePixels();
  std::vector<uint32_t> pixels(p, p + kWidth * kHeight);
  for (uint32_t& v : pixels)
    v &= 0xFFFFFFu;
  return pixels;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += a[i] != b[i];
  return n;
}
} // namespace

TEST(ProductEditor, ScreenEqualsTheWindowlessDrawingOfTheSameState)
{
  OpenProduct shown;
  ASSERT_NE(shown.window, nullptr);
  std::unique_ptr<ProductPlugin> owned(NewProduct());
  ProductPlugin& reference = *owned;

  struct State
  {
    double level, drive;
    int channel;
  } states[] = {{0.5, 0.5, 1}, {1.0, 0.0, 0}, {0.25, 0.8, 1}};
  for (const State& s : states)
  {
    for (IEffectBase* p : {shown.plug->Plug(), reference.Plug()})
    {
      p->Param(0)->SetValue(s.level);
      p->Param(1)->SetValue(s.drive);
      p->Param(4)->SetValue(s.channel);
      p->SyncEditorFromParams();
    }
    shown.WaitUntilDrawn();
    std::vector<uint32_t> screen = CaptureWindow(shown.window, kWidth, kHeight);
    EXPECT_EQ(Differing(screen, DrawnWithoutWindow(reference)), 0) << "level " << s.level;
  }

  // The information panel, opened by a real click on the logo in one and by the model's own
  // pointer routing in the other.
  std::vector<uint32_t> closed = CaptureWindow(shown.window, kWidth, kHeight);
  POINT logo = {39, 297};
  ClientToScreen(shown.window, &logo);
  MouseClick(logo);
  IMouseState left{true, false, false, false, false};
  reference.Editor()->PointerDown(39, 297, left);
  reference.Editor()->PointerUp(39, 297, left);
  std::vector<uint32_t> drawn = DrawnWithoutWindow(reference);
  std::vector<uint32_t> screen;
  // The click reaches the window some time later, and its tick paints later still.
  PumpUntil([&] {
    screen = CaptureWindow(shown.window, kWidth, kHeight);
    return Differing(screen, drawn) == 0;
  });
  EXPECT_EQ(Differing(screen, drawn), 0);
  EXPECT_GT(Differing(screen, closed), 10000) << "the panel opened";
}

TEST(ProductEditor, TwoOpenInstancesShareTheClassAndEachKeepsWorking)
{
  OpenProduct first;
  {
    OpenProduct second;
    ASSERT_NE(first.window, nullptr);
    ASSERT_NE(second.window, nullptr);
    EXPECT_EQ(IEditorWindow::WindowClassUsers(), 2);
  }
  EXPECT_EQ(IEditorWindow::WindowClassUsers(), 1);
  WNDCLASSA wc;
  auto* editor = static_cast<IEditorWindow*>(first.plug->Editor());
  EXPECT_TRUE(GetClassInfoA(static_cast<HINSTANCE>(editor->ModuleInstance()),
                            IEditorWindow::kWindowClassName, &wc))
      << "closing one editor keeps the class for the other";

  // The remaining editor still follows its plug-in: Channel to Clean moves the switch.
  std::vector<uint32_t> before = CaptureWindow(first.window, kWidth, kHeight);
  first.plug->Param(4)->SetValue(0);
  first.plug->Plug()->SyncEditorFromParams();
  first.WaitUntilDrawn();
  std::vector<uint32_t> after = CaptureWindow(first.window, kWidth, kHeight);
  int changed = 0, outsideSwitch = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (before[y * kWidth + x] != after[y * kWidth + x])
      {
        ++changed;
        outsideSwitch += !(x >= 139 && x < 169 && y >= 35 && y < 65);
      }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outsideSwitch, 0);
}
