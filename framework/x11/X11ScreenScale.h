#pragma once
// The size the X11 screen asks for: X has no scale of its own per window, so desktops publish the
// font resolution they scale by as the Xft.dpi resource in the root window's RESOURCE_MANAGER
// property (what xrdb sets); 96 dots per inch is 100 %.

#include <X11/Xlib.h>

// The size (EditorScale.h) nearest to Xft.dpi / 96 on `display`'s screen; 0 when the resource is
// missing or not a positive number.
int X11ScreenScalePercent(Display* display);
