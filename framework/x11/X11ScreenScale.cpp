#include "x11/X11ScreenScale.h"

#include <X11/Xresource.h>

#include <cstring>

#include "core/NumberText.h"
#include "graphics/EditorScale.h"

namespace
{
constexpr double kDotsPerInchAt100 = 96.0;
// Enough for any number a resource could hold for a resolution.
constexpr size_t kMaxValueLength = 31;
} // namespace

int X11ScreenScalePercent(Display* display)
{
  // The property as it was when the connection opened, which is when the window is made.
  const char* resources = display ? XResourceManagerString(display) : nullptr;
  if (!resources)
    return 0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database)
    return 0;
  char* type = nullptr;
  XrmValue value = {};
  int percent = 0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr &&
      value.size > 0 && value.size <= kMaxValueLength + 1)
  {
    char text[kMaxValueLength + 1] = {};
    std::memcpy(text, value.addr, value.size < sizeof text ? value.size : sizeof text - 1);
    percent = SnapScalePercent(ReadDecimal(text) / kDotsPerInchAt100);
  }
  XrmDestroyDatabase(database);
  return percent;
}
