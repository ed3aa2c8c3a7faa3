/*
 * Holds the state of one value-entry box and computes where boxes and the size menu go. Begin
 * pairs a control with its parameter, CurrentText supplies the starting text, and Commit converts
 * the final text and hands the control a normalized value. Commit leaves the box open, so End must
 * follow before Begin can succeed again.
 */
#include "graphics/IValueEntry.h"

#include <cstring>

#include "controls/IControl.h"
#include "core/IParameter.h"
#include "core/NumberText.h"
#include "core/TextCopy.h"
#include "graphics/EditorScale.h"

bool IValueEntry::Begin(IControl* control, IParameter* parameter)
{
  if (!control || !parameter || IsOpen())
    return false;
  mControl = control;
  mParameter = parameter;
  return true;
}

void IValueEntry::End()
{
  mControl = nullptr;
  mParameter = nullptr;
  mState = EntryIdle;
}

void IValueEntry::CurrentText(char (&text)[kTextSize]) const
{
  // Terminated first, so the caller gets an empty string when no box is open.
  text[0] = 0;
  if (mParameter)
    mParameter->FormatValue(mParameter->Value(), false, text);
}

void IValueEntry::Commit(const char* text) const
{
  // Begin sets both pointers and End clears both, so an open box also guarantees a parameter here.
  if (!IsOpen())
    return;
  char typed[kTextSize];
  CopyBounded(typed, kTextSize, text);
  double value = 0.0;
  if (mParameter->ValueTextCount() > 0)
  {
    int v = 0;
    if (mParameter->ValueForText(typed, v))
      value = v;
  }
  else
  {
    value = ReadDecimal(typed);
  }
  mControl->ApplyEnteredValue(mParameter->ToNormalized(value));
}

namespace
{
int CentreX(const IBounds& r) { return static_cast<int>((r.left + r.right) * 0.5f); }
int CentreY(const IBounds& r) { return static_cast<int>((r.top + r.bottom) * 0.5f); }
} // namespace

IBounds ValueFieldBounds(const IBounds& rect, int percent)
{
  const int minWidth = ScaledPixels(36, percent), minHeight = ScaledPixels(16, percent);
  const int w = rect.Width() > minWidth ? rect.Width() : minWidth;
  const int h = rect.Height() > minHeight ? rect.Height() : minHeight;
  // A control spanning 10 to 30 at 100 % has centre 20 and takes the minimum width 36, giving a
  // field from 2 to 38.
  const int left = CentreX(rect) - w / 2, top = CentreY(rect) - h / 2;
  return IBounds(left, top, left + w, top + h);
}

IBounds ValueListBounds(const IBounds& rect, size_t longest, int height, int percent)
{
  const int w = ScaledPixels(8 * static_cast<int>(longest) + 24, percent);
  const int left = CentreX(rect) - w / 2, top = CentreY(rect);
  return IBounds(left, top, left + w, top + height);
}

const char* const kScaleMenuTexts[kScaleCount] = {"100 %", "150 %", "200 %"};

IBounds ScaleMenuBounds(int x, int y, int panelWidth, int panelHeight, int height, int percent)
{
  size_t longest = 0;
  for (const char* t : kScaleMenuTexts)
    if (strlen(t) > longest)
      longest = strlen(t);
  const int w = ValueListBounds(IBounds(), longest, height, percent).Width();
  int left = x + w > panelWidth ? panelWidth - w : x, top = y + height > panelHeight ? panelHeight - height : y;
  // Clamped to zero last, so a menu larger than the panel keeps its top left corner visible and
  // overhangs right or below.
  left = left < 0 ? 0 : left;
  top = top < 0 ? 0 : top;
  return IBounds(left, top, left + w, top + height);
}

int ScaleMenuPercent(const char* text)
{
  // Texts and percentages are matched by index, so both arrays must keep the same order.
  for (int i = 0; i < kScaleCount; ++i)
    if (!strcmp(text, kScaleMenuTexts[i]))
      return kScalePercents[i];
  return 0;
}
