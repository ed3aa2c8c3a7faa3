#pragma once
// The value-entry box of the X11 editor, drawn by us (X11 has no native edit control): a small
// child window of the panel showing either a one-line text field or the list of a parameter's
// value texts. It takes the keyboard while open; what the user does becomes a request of the
// value-entry state machine (EditorTick.h), which the editor's next idle carries out.
//
// For tools that look at windows, the box carries its current text (the field's, or the selected
// entry's) as its window name and "Edit" or "ComboBox" as its class, as the Windows box does.

#include <X11/Xlib.h>

#include "graphics/EditorTick.h"
#include "raster/RasterBitmap.h"
#include "x11/X11Canvas.h"

class FreeTypeText;

class X11EntryBox : public IValueEntryBox
{
public:
  static constexpr int kMaxItems = 64;
  // A list entry's height at 100 %.
  static constexpr int kItemHeight = 18;

  X11EntryBox(Display* display, FreeTypeText& text);
  ~X11EntryBox() override;

  // A text field at `at` (panel coordinates) showing `text`, all of it selected so that typing
  // replaces it.
  bool OpenField(Window parent, const XWindowAttributes& like, const IBounds& at, const char* text);
  // The panel's size in percent: the box's text and list entries grow with it.
  void SetScale(int percent) { mPercent = percent; }
  int ItemHeight() const;
  // A list of `count` texts at `at` (panel coordinates), ItemHeight() a text; `selected` may be -1.
  bool OpenList(Window parent, const XWindowAttributes& like, const IBounds& at,
                const char* const* items, int count, int selected);
  bool IsOpen() const { return mCanvas.Handle() != 0; }
  Window Handle() const { return mCanvas.Handle(); }
  // Where the box lies in the panel.
  const IBounds& Bounds() const { return mBounds; }

  // A key while the box is open: `typed` holds the characters it produces. Answers the request
  // it makes: EntryCommit (Enter), EntryCancel (Escape) or EntryEditing (anything else).
  ValueEntryState Key(KeySym key, const char* typed, int typedLength);
  // A left press at box coordinates: a list entry commits it; in the field it places the caret.
  ValueEntryState Press(int x, int y);
  // The panel's window is gone with the host's: nothing left to destroy on the server.
  void Forget();

  void SetBoxText(const char* text) override;
  void GetBoxText(char* text, int size) override;
  void DestroyBox() override;

private:
  bool OpenCanvas(Window parent, const XWindowAttributes& like);
  void Redraw();
  void Announce();
  int CaretAt(int x);
  ITextStyle Style(const IRgba& colour) const;

  Display* mDisplay;
  FreeTypeText& mText;
  X11Canvas mCanvas;
  RasterMemoryBitmap mPicture;
  IBounds mBounds;
  bool mList = false;
  char mField[IValueEntry::kTextSize] = {};
  int mCaret = 0;
  bool mAllSelected = false;
  char mItems[kMaxItems][IValueEntry::kTextSize] = {};
  int mItemCount = 0;
  int mSelected = -1;
  int mPercent = 100;
};
