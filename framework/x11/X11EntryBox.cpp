/*
 * Runs a small text field or a pick list in its own X window, drawn entirely by this code.
 * OpenField or OpenList sets the contents and then OpenCanvas makes the bitmap and window; Key and
 * Press change the contents, redraw, and return a state telling the caller to go on, commit or
 * cancel. They never close the box themselves: the caller reads GetBoxText and then calls
 * DestroyBox, or Forget if the window is already gone. Redraw paints everything anew and also
 * publishes the text as the window's name.
 */
#include "x11/X11EntryBox.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "core/TextCopy.h"
#include "graphics/EditorScale.h"
#include "raster/RasterDraw.h"
#include "x11/FreeTypeText.h"
#include "x11/X11ErrorTrap.h"

namespace
{
constexpr long kBoxEvents = ButtonPressMask | KeyPressMask | ExposureMask;

// The Windows box's font at 100 %: 14 pixels, "Arial" or the closest installed face.
constexpr int kTextSize = 14;

constexpr IRgba kPaper(255, 255, 255, 255);
constexpr IRgba kInk(255, 0, 0, 0);
constexpr IRgba kFrame(255, 100, 100, 100);
constexpr IRgba kHighlight(255, 0, 120, 215);
constexpr IRgba kHighlightInk(255, 255, 255, 255);

void Fill(RasterBitmap& b, const IBounds& r, const IRgba& c)
{
  raster::ClearMasked(b, r.left, r.top, r.Width(), r.Height(), 0, c.Pack());
}

void Outline(RasterBitmap& b, const IRgba& c)
{
  const int w = b.Width(), h = b.Height();
  Fill(b, IBounds(0, 0, w, 1), c);
  Fill(b, IBounds(0, h - 1, w, h), c);
  Fill(b, IBounds(0, 0, 1, h), c);
  Fill(b, IBounds(w - 1, 0, w, h), c);
}
} // namespace

X11EntryBox::X11EntryBox(Display* display, FreeTypeText& text) : mDisplay(display), mText(text)
{
}

X11EntryBox::~X11EntryBox() { DestroyBox(); }

ITextStyle X11EntryBox::Style(const IRgba& colour) const
{
  ITextStyle s;
  s.size = ScaledPixels(kTextSize, mPercent);
  s.colour = colour;
  // CaretAt and Redraw work out the text's left edge by centring it themselves, so this alignment
  // must stay in step with them.
  s.align = TextAlignCentre;
  return s;
}

int X11EntryBox::ItemHeight() const
{
  // Redraw multiplies by this height and Press divides by it; both must use the same value for
  // clicks to hit the row shown.
  return ScaledPixels(kItemHeight, mPercent);
}

bool X11EntryBox::OpenCanvas(Window parent, const XWindowAttributes& like)
{
  // The bitmap comes first; if it fails, Create is not run and Destroy finds no window to remove.
  if (!mPicture.Resize(mBounds.Width(), mBounds.Height()) || !mPicture.Pixels() ||
      !mCanvas.Create(mDisplay, parent, like, mBounds.left, mBounds.top, mBounds.Width(),
                      mBounds.Height(), kBoxEvents))
  {
    mCanvas.Destroy(true);
    return false;
  }
  XClassHint hint;
  hint.res_name = const_cast<char*>("orvanne");
  hint.res_class = const_cast<char*>(mList ? "ComboBox" : "Edit");
  XSetClassHint(mDisplay, mCanvas.Handle(), &hint);
  // The keyboard comes to the box while it is open; a host that does not allow that leaves the
  // keys with the window under the pointer, which is ours too.
  {
    // Setting the focus to a window that is not yet viewable, for instance under a hidden parent,
    // is an X error; the trap keeps it from ending the process.
    X11ErrorTrap trap(mDisplay);
    XSetInputFocus(mDisplay, mCanvas.Handle(), RevertToParent, CurrentTime);
  }
  Redraw();
  return true;
}

bool X11EntryBox::OpenField(Window parent, const XWindowAttributes& like, const IBounds& at,
                            const char* text)
{
  if (IsOpen())
    return false;
  mList = false;
  mBounds = at;
  CopyBounded(mField, sizeof mField, text);
  mCaret = static_cast<int>(strlen(mField));
  // The text starts selected, so the first character typed replaces it.
  mAllSelected = true;
  return OpenCanvas(parent, like);
}

bool X11EntryBox::OpenList(Window parent, const XWindowAttributes& like, const IBounds& at,
                           const char* const* items, int count, int selected)
{
  if (IsOpen() || count <= 0)
    return false;
  mList = true;
  mItemCount = count < kMaxItems ? count : kMaxItems;
  for (int i = 0; i < mItemCount; ++i)
    CopyBounded(mItems[i], sizeof mItems[i], items[i]);
  // An index past the end becomes -1, meaning no row; Down then moves to row 0.
  mSelected = selected < mItemCount ? selected : -1;
  mBounds = at;
  return OpenCanvas(parent, like);
}

void X11EntryBox::Forget()
{
  // For a window the server has already destroyed along with its parent; only our own resources
  // are released.
  mCanvas.Destroy(false);
}

void X11EntryBox::DestroyBox()
{
  mCanvas.Destroy(true);
  mItemCount = 0;
  mSelected = -1;
}

void X11EntryBox::SetBoxText(const char* text)
{
  if (mList)
  {
    // Text that matches no item leaves nothing selected; among equal items the last one wins.
    mSelected = -1;
    for (int i = 0; i < mItemCount; ++i)
      if (!strcmp(mItems[i], text))
        mSelected = i;
  }
  else
  {
    CopyBounded(mField, sizeof mField, text);
    mCaret = static_cast<int>(strlen(mField));
  }
  Redraw();
}

void X11EntryBox::GetBoxText(char* text, int size)
{
  if (mList)
    CopyBounded(text, size, mSelected >= 0 ? mItems[mSelected] : "");
  else
    CopyBounded(text, size, mField);
}

ValueEntryState X11EntryBox::Key(KeySym key, const char* typed, int typedLength)
{
  if (key == XK_Return || key == XK_KP_Enter)
    return EntryCommit;
  if (key == XK_Escape)
    return EntryCancel;
  if (mList)
  {
    // The selection stops at both ends and does not wrap.
    if ((key == XK_Up || key == XK_KP_Up) && mSelected > 0)
      --mSelected;
    else if ((key == XK_Down || key == XK_KP_Down) && mSelected + 1 < mItemCount)
      ++mSelected;
    Redraw();
    return EntryEditing;
  }

  int length = static_cast<int>(strlen(mField));
  // The selection is dropped up front for every key, and `replace` remembers it. The default case
  // puts it back when the key typed nothing.
  const bool replace = mAllSelected;
  mAllSelected = false;
  switch (key)
  {
  // The moved bytes include the terminator. With "abcd" and the caret at 2, three bytes ("cd" and
  // the zero) move to index 1, giving "acd" with the caret at 1.
  case XK_BackSpace:
    if (replace)
      mField[0] = 0, mCaret = 0;
    else if (mCaret > 0)
      memmove(mField + mCaret - 1, mField + mCaret, size_t(length - mCaret + 1)), --mCaret;
    break;
  // Delete leaves the caret where it is: "abcd" with the caret at 2 becomes "abd".
  case XK_Delete:
  case XK_KP_Delete:
    if (replace)
      mField[0] = 0, mCaret = 0;
    else if (mCaret < length)
      memmove(mField + mCaret, mField + mCaret + 1, size_t(length - mCaret));
    break;
  case XK_Left:
  case XK_KP_Left:
    // With everything selected, Left goes to the start of the text and Right to its end, rather
    // than one step from the caret.
    mCaret = replace ? 0 : mCaret > 0 ? mCaret - 1 : 0;
    break;
  case XK_Right:
  case XK_KP_Right:
    mCaret = replace ? length : mCaret < length ? mCaret + 1 : length;
    break;
  case XK_Home:
  case XK_KP_Home:
    mCaret = 0;
    break;
  case XK_End:
  case XK_KP_End:
    mCaret = length;
    break;
  default:
    for (int i = 0; i < typedLength; ++i)
    {
      // Unsigned, so that Latin-1 letters above 0x7F do not turn negative and get dropped as
      // control characters.
      const unsigned char c = static_cast<unsigned char>(typed[i]);
      if (c < 0x20 || c == 0x7F)
        continue;
      // The first byte clears a selected text, and later bytes of the same key are inserted behind
      // it. `length` is reset too, because the room test and the move below use it.
      if (replace && i == 0)
        mField[0] = 0, mCaret = 0, length = 0;
      // The box holds what the state machine reads back, and no more.
      if (length >= IValueEntry::kTextSize - 1)
        break;
      // Shifts the tail and its terminator up by one to open a gap at the caret.
      memmove(mField + mCaret + 1, mField + mCaret, size_t(length - mCaret + 1));
      mField[mCaret++] = static_cast<char>(c);
      ++length;
    }
    if (replace && typedLength == 0)
      mAllSelected = true; // a modifier alone keeps the selection
    break;
  }
  Redraw();
  return EntryEditing;
}

int X11EntryBox::CaretAt(int x)
{
  const ITextStyle style = Style(kInk);
  const int length = static_cast<int>(strlen(mField));
  // The same left edge as Redraw uses for the text; if they differed, clicks would land beside the
  // letters.
  const int start = (mBounds.Width() - mText.Measure(style, mField, length)) / 2;
  int best = 0;
  // Finds the longest prefix ending at or before x. With three letters 10 pixels wide in a box of
  // 100, the text starts at 35; x = 56 passes the ends at 45 and 55 but not 65, so the caret goes
  // to 2. Left of the text it is 0.
  for (int i = 1; i <= length; ++i)
    if (start + mText.Measure(style, mField, i) <= x)
      best = i;
  return best;
}

ValueEntryState X11EntryBox::Press(int x, int y)
{
  if (mList)
  {
    // With rows 20 pixels high, y = 45 is row 2. A click on a row commits at once, whereas a click
    // in the field only places the caret.
    const int item = y / ItemHeight();
    if (x < 0 || x >= mBounds.Width() || item < 0 || item >= mItemCount)
      return EntryEditing;
    mSelected = item;
    Redraw();
    return EntryCommit;
  }
  mAllSelected = false;
  mCaret = CaretAt(x);
  Redraw();
  return EntryEditing;
}

void X11EntryBox::Redraw()
{
  if (!IsOpen())
    return;
  const int w = mPicture.Width(), h = mPicture.Height();
  Fill(mPicture, IBounds(0, 0, w, h), kPaper);
  if (mList)
  {
    for (int i = 0; i < mItemCount; ++i)
    {
      // One pixel is left free at each side for the frame.
      const IBounds row(1, i * ItemHeight(), w - 1, (i + 1) * ItemHeight());
      const bool on = i == mSelected;
      if (on)
        Fill(mPicture, row, kHighlight);
      mText.Draw(mPicture, row, Style(on ? kHighlightInk : kInk), mItems[i],
                 IBounds(row.left, row.top + 1, row.right, row.bottom));
    }
  }
  else
  {
    const ITextStyle style = Style(kInk);
    const int length = static_cast<int>(strlen(mField));
    const int lineHeight = mText.LineHeight(style);
    const int top = (h - lineHeight) / 2;
    const int textWidth = mText.Measure(style, mField, length);
    const int left = (w - textWidth) / 2;
    // One pixel wider than the text on both sides; an empty field has nothing to highlight.
    if (mAllSelected && length > 0)
      Fill(mPicture, IBounds(left - 1, top, left + textWidth + 1, top + lineHeight), kHighlight);
    mText.Draw(mPicture, IBounds(0, 0, w, h), Style(mAllSelected ? kHighlightInk : kInk),
               mField, IBounds(0, top, w, top + lineHeight));
    // The caret shows only without a selection, one pixel wide, right after the characters before
    // it.
    if (!mAllSelected)
    {
      const int caret = left + mText.Measure(style, mField, mCaret);
      Fill(mPicture, IBounds(caret, top, caret + 1, top + lineHeight), kInk);
    }
  }
  // Drawn last, so that row highlights and text cannot cover the frame.
  Outline(mPicture, kFrame);
  mCanvas.Present(mPicture.Pixels(), mPicture.RowSpan(), IBounds(0, 0, w, h));
  Announce();
}

void X11EntryBox::Announce()
{
  char text[IValueEntry::kTextSize];
  GetBoxText(text, sizeof text);
  // The window name lets other X clients read the box's current text; XStoreName stores it as
  // Latin-1, the encoding the field holds.
  XStoreName(mDisplay, mCanvas.Handle(), text);
}
