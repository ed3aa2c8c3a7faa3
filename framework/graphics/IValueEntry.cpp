#include "graphics/IValueEntry.h"

#include "controls/IControl.h"
#include "core/IParameter.h"
#include "core/NumberText.h"
#include "core/TextCopy.h"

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
  text[0] = 0;
  if (mParameter)
    mParameter->FormatValue(mParameter->Value(), false, text);
}

void IValueEntry::Commit(const char* text) const
{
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
