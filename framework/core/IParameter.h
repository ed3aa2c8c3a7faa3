#pragma once
// One automatable parameter. The host sees it as a position 0..1 (normalised), the processing
// reads it in real units, and the host's list and the value-entry box show it as text; this class
// owns the mapping between the three.

#include <atomic>

#include "GrowBuffer.h"

struct ParamDef; // ParamDef.h

enum IParamKind
{
  Unset,
  Enumerated,
  Continuous
};

class IParameter
{
public:
  // Room for a name, unit label or value text including its terminating zero; longer texts are
  // cut to fit.
  static constexpr int kTextSize = 32;

  IParameter() = default;
  IParameter(const IParameter&) = delete;
  IParameter& operator=(const IParameter&) = delete;

  // The first definition decides the kind; a later one keeps it. The default is not clamped.
  void DefineContinuous(const char* name, double defaultValue, double min, double max, double step,
                        const char* label = "");
  void DefineEnumerated(const char* name, int defaultValue, int count);
  // Either of the two above, as the table entry says, and the entry's value texts.
  void Define(const ParamDef& def);

  void AddValueText(int value, const char* text);
  int ValueTextCount() const;
  // Text of the first entry with that value, or "".
  const char* ValueTextFor(int value) const;
  // Exact, case-sensitive match; `value` is untouched when nothing matches.
  bool ValueForText(const char* text, int& value) const;
  // What a host or a user typed, in the parameter's units: one of the value texts for a
  // parameter that has them, otherwise a whole number text (ParseDecimal). False, with `value`
  // untouched, for anything else.
  bool ValueFromTypedText(const char* text, double& value) const;

  // Non-continuous kinds round to a multiple of the step. Above the range the value sticks at
  // max; below it there is no clamp.
  void SetFromNormalized(double x) { SetValue(ValueForNormalized(x)); }
  // The value SetFromNormalized(x) gives, without setting it.
  double ValueForNormalized(double x) const;
  double ToNormalized() const;
  double ToNormalized(double v) const;
  // `out` must hold at least kTextSize bytes.
  void FormatValue(double v, bool isNormalised, char* out) const;

  const char* NameText() const { return mName; }
  const char* UnitText() const { return mLabel; }

  IParamKind Kind() const { return mKind; }
  // Written under the plug-in lock, read by the editor on the UI thread without it: atomic, with
  // no ordering, since each value stands alone.
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  void SetValue(double v) { mValue.store(v, std::memory_order_relaxed); }
  // The value the definition gave.
  double DefaultValue() const { return mDefault; }
  double Min() const { return mMin; }
  double Max() const { return mMax; }
  double Step() const { return mStep; }
  int DisplayPrecision() const { return mDisplayPrecision; }

private:
  struct ValueText
  {
    int value;
    char text[kTextSize];
  };

  const ValueText* FindValueText(int value) const;

  IParamKind mKind = Unset;
  std::atomic<double> mValue{0.0};
  static_assert(std::atomic<double>::is_always_lock_free, "the processing reads values as plain loads");
  double mDefault = 0.0;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  int mDisplayPrecision = 0;
  char mName[kTextSize] = {};
  char mLabel[kTextSize] = {};
  GrowBuffer mValueTexts;
};
