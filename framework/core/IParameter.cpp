/*
 * Converts one parameter between host position, real units and display text. A definition call
 * sets the range, step, decimals and starting value; value texts are then appended to a byte
 * buffer of fixed-size entries. Lookups scan that buffer from the front, so with duplicates the
 * earliest entry wins. Positions pass through the range on the way in and out, and text comes from
 * a matching entry or else from number formatting.
 */
#include "IParameter.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "NumberText.h"
#include "ParamDef.h"
#include "TextCopy.h"

namespace
{
constexpr int kMaxPrecision = 6;

// Decimals needed to show multiples of the step: the number of times it must be scaled by ten
// to become whole, at most kMaxPrecision.
int PrecisionForStep(double step)
{
  // A step of 0.25 goes 2.5, 25 and gives 2; a step such as 1/3 may never become whole, so the cap
  // ends the loop.
  double x = step;
  int precision = 0;
  while (x != std::floor(x))
  {
    ++precision;
    x *= 10.0;
    if (precision >= kMaxPrecision)
      break;
  }
  return precision;
}

bool FitsInt(double v) { return v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0; }
} // namespace

void IParameter::DefineContinuous(const char* name, double defaultValue, double min, double max,
                                  double step, const char* label)
{
  if (mKind == Unset)
    mKind = Continuous;
  CopyBounded(mName, kTextSize, name);
  CopyBounded(mLabel, kTextSize, label);
  mMin = min;
  mDefault = defaultValue;
  SetValue(defaultValue);
  mStep = step;
  // Keeps the range at least one step wide, so that with a positive step ToNormalized never
  // divides by zero. An enumeration of one value gets 0..1.
  mMax = max < min + step ? min + step : max;
  mDisplayPrecision = PrecisionForStep(step);
}

void IParameter::DefineEnumerated(const char* name, int defaultValue, int count)
{
  // Must precede the call below, which would otherwise mark an unset parameter Continuous.
  if (mKind == Unset)
    mKind = Enumerated;
  DefineContinuous(name, defaultValue, 0.0, count - 1.0, 1.0, "");
}

void IParameter::Define(const ParamDef& def)
{
  // An enumeration takes only its maximum from the entry: 3 becomes a count of 4 and then the
  // range 0..3 in steps of 1.
  if (def.kind == Enumerated)
    DefineEnumerated(def.name, static_cast<int>(def.defaultValue), static_cast<int>(def.max) + 1);
  else
    DefineContinuous(def.name, def.defaultValue, def.min, def.max, def.step, def.label);
  for (int v = 0; v < def.valueTextCount; ++v)
    AddValueText(v, def.valueTexts[v]);
}

void IParameter::AddValueText(int value, const char* text)
{
  const int n = ValueTextCount();
  if (!mValueTexts.Resize((n + 1) * static_cast<int>(sizeof(ValueText)), false))
    return;
  ValueText& entry = mValueTexts.As<ValueText>()[n];
  entry.value = value;
  CopyBounded(entry.text, kTextSize, text);
}

int IParameter::ValueTextCount() const { return mValueTexts.Size() / static_cast<int>(sizeof(ValueText)); }

const IParameter::ValueText* IParameter::FindValueText(int value) const
{
  const ValueText* entries = mValueTexts.As<ValueText>();
  for (int i = 0, n = ValueTextCount(); i < n; ++i)
    if (entries[i].value == value)
      return &entries[i];
  return nullptr;
}

const char* IParameter::ValueTextFor(int value) const
{
  const ValueText* entry = FindValueText(value);
  return entry ? entry->text : "";
}

bool IParameter::ValueForText(const char* text, int& value) const
{
  if (!text)
    return false;
  const ValueText* entries = mValueTexts.As<ValueText>();
  for (int i = 0, n = ValueTextCount(); i < n; ++i)
  {
    if (std::strcmp(entries[i].text, text) == 0)
    {
      value = entries[i].value;
      return true;
    }
  }
  return false;
}

bool IParameter::ValueFromTypedText(const char* text, double& value) const
{
  // With value texts, only those texts are accepted: a typed "2" fails unless an entry reads
  // exactly that.
  if (ValueTextCount() > 0)
  {
    int v = 0;
    if (!ValueForText(text, v))
      return false;
    value = v;
    return true;
  }
  return text && ParseDecimal(text, value);
}

double IParameter::ValueForNormalized(double x) const
{
  double v = mMin + x * (mMax - mMin);
  // Rounds half up to a multiple of the step counted from zero, not from min.
  if (mKind != Continuous)
    v = mStep * std::floor(v / mStep + 0.5);
  return v >= mMax ? mMax : v;
}

double IParameter::ToNormalized() const { return ToNormalized(Value()); }

double IParameter::ToNormalized(double v) const
{
  // Stored values are not clamped when set, so one outside the range reports the nearest end.
  if (v < mMin)
    v = mMin;
  else if (v > mMax)
    v = mMax;
  return (v - mMin) / (mMax - mMin);
}

void IParameter::FormatValue(double v, bool isNormalised, char* out) const
{
  // Neither rounds nor caps: in 0..3, position 0.5 becomes 1.5 and shows the text of 1, while
  // ValueForNormalized gives 2.
  if (isNormalised)
    v = mMin + v * (mMax - mMin);

  // The text lookup truncates where setting from a position rounds.
  if (ValueTextCount() > 0 && FitsInt(v))
  {
    const ValueText* entry = FindValueText(static_cast<int>(v));
    // An empty text counts as none, and the number is shown instead.
    if (entry && entry->text[0])
    {
      CopyBounded(out, kTextSize, entry->text);
      return;
    }
  }

  if (v == 0.0 || std::isnan(v))
    CopyBounded(out, kTextSize, "0");
  else if (mDisplayPrecision == 0)
  {
    // Through int, a value just below zero shows as "0"; trunc would give "-0".
    FormatFixed(FitsInt(v) ? static_cast<int>(v) : std::trunc(v), 0, out, kTextSize);
  }
  else
  {
    FormatFixed(v, mDisplayPrecision, out, kTextSize);
  }
}
