#include "graphics/IValueEntry.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "controls/IControl.h"
#include "core/IParameter.h"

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
  char typed[kTextSize] = {};
  if (text)
    strncpy(typed, text, kTextSize - 1);
  double value = 0.0;
  if (mParameter->ValueTextCount() > 0)
  {
    int v = 0;
    if (mParameter->ValueForText(typed, v))
      value = v;
  }
  else
  {
    value = ReadTypedNumber(typed);
  }
  mControl->ApplyEnteredValue(mParameter->ToNormalized(value));
}

// Only the number's own prefix reaches strtod, which by itself would also take "inf", "nan" and
// hexadecimal forms and hand a NaN on to the parameter.
double ReadTypedNumber(const char* text)
{
  const char* p = text;
  while (isspace(static_cast<unsigned char>(*p)))
    ++p;
  const char* start = p;
  if (*p == '+' || *p == '-')
    ++p;
  int digits = 0;
  while (isdigit(static_cast<unsigned char>(*p)))
    ++p, ++digits;
  if (*p == '.')
  {
    ++p;
    while (isdigit(static_cast<unsigned char>(*p)))
      ++p, ++digits;
  }
  if (digits == 0)
    return 0.0;
  if (*p == 'e' || *p == 'E')
  {
    const char* q = p + 1;
    if (*q == '+' || *q == '-')
      ++q;
    if (isdigit(static_cast<unsigned char>(*q)))
    {
      while (isdigit(static_cast<unsigned char>(*q)))
        ++q;
      p = q;
    }
  }
  char number[IValueEntry::kTextSize];
  size_t n = static_cast<size_t>(p - start);
  if (n >= sizeof number)
    n = sizeof number - 1;
  memcpy(number, start, n);
  number[n] = 0;
  return strtod(number, nullptr);
}
