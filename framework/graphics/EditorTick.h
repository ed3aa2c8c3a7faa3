#pragma once
// The editor's redraw tick and its window life cycle, apart from any window system. A window
// calls PlanTick on every timer tick (Win32) or idle call (X11) and does what it answers; a
// value-entry request goes through RunValueEntryRequest with the window's own box.

#include "graphics/IBounds.h"
#include "graphics/IValueEntry.h"

class IGraphicsBase;

// The widget showing a value-entry box, as the state machine needs it.
class IValueEntryBox
{
public:
  virtual ~IValueEntryBox() = default;
  virtual void SetBoxText(const char* text) = 0;
  // Reads at most size - 1 characters, always terminated.
  virtual void GetBoxText(char* text, int size) = 0;
  // Destroys the widget; the entry is ended by the caller.
  virtual void DestroyBox() = 0;
};

enum class TickWork
{
  Rest,       // nothing to do on this tick
  ValueEntry, // run the value-entry request (RunValueEntryRequest)
  Paint,      // paint `region` now
};

// With a box open and a request pending, the tick is spent on the request; while the box is being
// edited the panel waits. Otherwise the dirty controls' region is collected, and when there is
// something to paint an open box reloads its text on the next tick.
TickWork PlanTick(IGraphicsBase& editor, IValueEntry& entry, bool boxOpen, IBounds& region);

// Carries out the pending request on `box`: refresh its text, cancel, or commit its text to the
// control. Closing destroys the box and ends the entry.
void RunValueEntryRequest(IValueEntry& entry, IValueEntryBox& box);
