// The bundle's X11 UI loaded through suil, the library LV2 hosts embed UIs with, given the
// host's scale factor among its options: the panel opens at that size, reports it through
// ui:resize and shows the picture the headless snapshot draws at the same size.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <string>
#include <vector>

#include "EditorHostKit.h"

using namespace x11test;

namespace
{
// URIDs numbered in the order they are first asked for, as any host's map does.
LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri)
{
  // The handle is the vector itself and a URID is the entry's index plus one, so 0 is never handed
  // out and stays free to mean "no URID". The first URI asked for gets 1, the second 2, and asking
  // for the first again finds it and returns 1.
  auto& uris = *static_cast<std::vector<std::string>*>(handle);
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri)
      return LV2_URID(i + 1);
  uris.push_back(uri);
  return LV2_URID(uris.size());
}

void Write(SuilController, uint32_t, uint32_t, uint32_t, const void*) {}

// Only logs the request and leaves the host window as it is. Returning 0 tells the UI that the
// request was accepted.
int Resize(LV2UI_Feature_Handle handle, int width, int height)
{
  static_cast<std::vector<std::string>*>(handle)->push_back("resize " + std::to_string(width) + " " +
                                                            std::to_string(height));
  return 0;
}

TEST(Lv2SuilUi, OpensAtTheHostsScaleFactor)
{
  TestDisplay display;
  ASSERT_NE(display.get(), nullptr);
  // Unscaled, the panel is 432 by 357. A factor of 2 doubles that to 864 by 714. A factor of 1.3
  // is expected to open at the 1.5 size: 432 * 1.5 = 648 and 357 * 1.5 = 535.5, rounded up to 536.
  const struct
  {
    float factor;
    const char* scale; // orvanne-render's --scale for the same size
    int width, height;
  } cases[] = {{2.0f, "2", 864, 714}, {1.3f, "1.5", 648, 536}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.factor);
    // The window must have room for the larger panel, 864 by 714, from the start, since Resize
    // never enlarges it.
    HostWindow host(display.get(), 40, 40, 900, 760);
    // The features below point into these two vectors, so they have to outlive the UI. They are
    // new for each case, so no resize from the previous factor can satisfy the checks.
    std::vector<std::string> uris, resizes;
    LV2_URID_Map map = {&uris, Map};
    // Key and type go through the same map the UI is given, so both sides agree on the numbers:
    // scaleFactor becomes 1 and Float 2. The zeroed entry ends the array, which carries no length.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, Map(&uris, LV2_UI__scaleFactor), sizeof(float), Map(&uris, LV2_ATOM__Float),
         &c.factor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2UI_Resize resize = {&resizes, Resize};
    const LV2_Feature parent = {LV2_UI__parent, reinterpret_cast<void*>(host.id())};
    const LV2_Feature resizeFeature = {LV2_UI__resize, &resize};
    const LV2_Feature idle = {LV2_UI__idleInterface, nullptr};
    const LV2_Feature mapFeature = {LV2_URID__map, &map};
    const LV2_Feature optionsFeature = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {&parent, &resizeFeature, &idle, &mapFeature, &optionsFeature, nullptr};

    // Of the four callbacks only the write function is given: no port symbol lookup and no
    // subscriptions.
    SuilHost* suil = suil_host_new(Write, nullptr, nullptr, nullptr);
    // The null container type asks for no toolkit wrapping, so the widget is the UI's own X11
    // window. The library path is joined from string literals, so ORV_LV2_BUNDLE has to end in a
    // slash.
    SuilInstance* ui = suil_instance_new(suil, nullptr, LV2_UI__X11UI, "urn:bellwright:orvanne",
                                         "urn:bellwright:orvanne#ui", LV2_UI__X11UI, ORV_LV2_BUNDLE,
                                         ORV_LV2_BUNDLE "Orvanne_ui.so", features);
    ASSERT_NE(ui, nullptr);
    const Window widget = static_cast<Window>(reinterpret_cast<uintptr_t>(suil_instance_get_widget(ui)));
    const auto* idler = static_cast<const LV2UI_Idle_Interface*>(
        suil_instance_extension_data(ui, LV2_UI__idleInterface));
    ASSERT_NE(idler, nullptr);
    XWindowAttributes a = {};
    ASSERT_TRUE(XGetWindowAttributes(display.get(), widget, &a));
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    // The last report is the one compared, as it is the size a host would be left with.
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), "resize " + std::to_string(c.width) + " " + std::to_string(c.height));

    const Picture expected = Snapshot({}, false, c.scale);
    int differing = -1;
    // The count is stored on each try so that the failure message can print the latest one. The
    // idle call takes the UI's own handle, which suil has to be asked for, and not the
    // SuilInstance.
    EXPECT_TRUE(WaitUntil(
        [&] { return (differing = Differing(Screenshot(display.get(), widget, c.width, c.height), expected)) == 0; },
        [&] { idler->idle(suil_instance_get_handle(ui)); }))
        << differing << " pixels differ from the snapshot";
    // The instance goes before the suil host that made it, and both before the window at the end
    // of the iteration.
    suil_instance_free(ui);
    suil_host_free(suil);
  }
}
} // namespace
