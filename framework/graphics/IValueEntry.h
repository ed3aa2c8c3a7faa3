#pragma once
// What a value-entry box is apart from the widget that shows it: the control and parameter it
// edits, the request waiting for the next redraw tick, the text it starts with and how a
// committed text becomes the control's value. Every editor window keeps one and carries its
// requests out on its tick (EditorTick.h), so typed numbers mean the same on every platform.

#include <cstddef>
#include <cstdint>

#include "graphics/IBounds.h"

class IControl;
class IParameter;

enum ValueEntryState : int32_t
{
  EntryIdle = 0,
  EntryEditing = 1, // the box has the keyboard focus; the panel suspends its own processing
  EntryRefresh = 2, // reload the box text from the parameter
  EntryCancel = 3,  // close the box, change nothing
  EntryCommit = 4,  // apply the box text, then close it
};

class IValueEntry
{
public:
  // Room for the text read back from a box: at most 31 typed characters count.
  static constexpr int kTextSize = 32;

  // Remembers what the box edits; false, with nothing changed, when either is null or a box is
  // already open. The state is left as it is.
  bool Begin(IControl* control, IParameter* parameter);
  // Forgets the box: no control, no parameter, state idle.
  void End();

  bool IsOpen() const { return mControl != nullptr; }
  IControl* Control() const { return mControl; }
  IParameter* Parameter() const { return mParameter; }
  ValueEntryState State() const { return mState; }
  void SetState(ValueEntryState state) { mState = state; }

  // The parameter's current value as the box shows it.
  void CurrentText(char (&text)[kTextSize]) const;
  // Sets the control from a committed text: an exact value text of an enumerated parameter (value
  // 0 when none matches) or a typed number (ReadDecimal: 0 when the text does not start with
  // one); only the first 31 characters count and the parameter clamps what lies outside its range.
  void Commit(const char* text) const;

private:
  IControl* mControl = nullptr;
  IParameter* mParameter = nullptr;
  ValueEntryState mState = EntryIdle;
};

// Where the box over the control at `rect` goes, the same on every window system: a text field
// centred on the control, at least 36 x 16; a list of value texts of at most `longest`
// characters, 8 pixels a character plus 24 wide and `height` tall, centred across the control
// with its top edge on the control's centre line. Those sizes are the 100 % panel's; on a panel
// at `percent` they grow with it (`height` is already the panel's).
IBounds ValueFieldBounds(const IBounds& rect, int percent);
IBounds ValueListBounds(const IBounds& rect, size_t longest, int height, int percent);

// The size menu's entries, one per size of kScalePercents (EditorScale.h).
extern const char* const kScaleMenuTexts[];
// The menu's place for a right click at (x, y) on a panel of `panelWidth` x `panelHeight` at
// `percent`: as wide as a value list of the same texts and `height` tall, its corner at the
// click, moved in to fit.
IBounds ScaleMenuBounds(int x, int y, int panelWidth, int panelHeight, int height, int percent);
// The size a menu entry's text stands for, 0 for none. The entry of a size is its ScaleIndex.
int ScaleMenuPercent(const char* text);
