/*
 * Checks IParameter on its own, without an effect around it. Defining a parameter sets its kind,
 * range and step; SetFromNormalized and ToNormalized then map between a position and a value, and
 * FormatValue turns either one into text. The kind decides whether setting rounds to the step.
 * Many cases pin down where storing and showing differ, and what happens at the ends of the range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/IParameter.h"

namespace
{
// With normalised set, v is a position that is mapped into the range before it is shown; otherwise
// it is the value itself.
std::string Shown(const IParameter& p, double v, bool normalised)
{
  char text[IParameter::kTextSize];
  p.FormatValue(v, normalised, text);
  return text;
}

struct PrecisionCase
{
  double step;
  int precision;
};

class DisplayPrecision : public ::testing::TestWithParam<PrecisionCase>
{
};

TEST_P(DisplayPrecision, FollowsTheDecimalsOfTheStep)
{
  IParameter p;
  // The precision is the number of decimals needed to write the step: 2.5 needs one, 0.125 three
  // and 1.0 none. It stops at 6, which is why 1e-9 does not give 9.
  p.DefineContinuous("p", 0.0, 0.0, 10.0, GetParam().step);
  EXPECT_EQ(p.DisplayPrecision(), GetParam().precision);
}

INSTANTIATE_TEST_SUITE_P(IParameter, DisplayPrecision,
                         ::testing::Values(PrecisionCase{0.001, 3}, PrecisionCase{0.01, 2},
                                           PrecisionCase{0.1, 1}, PrecisionCase{0.5, 1},
                                           PrecisionCase{2.5, 1}, PrecisionCase{0.25, 2},
                                           PrecisionCase{0.125, 3}, PrecisionCase{1.0, 0},
                                           PrecisionCase{1e-6, 6}, PrecisionCase{1e-9, 6}));

TEST(IParameter, FreshParameterHasTheInitialValues)
{
  IParameter p;
  EXPECT_EQ(p.Kind(), Unset);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.Min(), 0.0);
  EXPECT_EQ(p.Max(), 1.0);
  EXPECT_EQ(p.Step(), 1.0);
  EXPECT_STREQ(p.NameText(), "");
  EXPECT_STREQ(p.UnitText(), "");
}

TEST(IParameter, ContinuousLevelMapsAndShowsItsValue)
{
  IParameter p;
  p.DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001, "dB");
  EXPECT_EQ(p.Kind(), Continuous);
  EXPECT_STREQ(p.NameText(), "Level");
  EXPECT_STREQ(p.UnitText(), "dB");
  EXPECT_EQ(p.ToNormalized(), 0.5);
  EXPECT_EQ(Shown(p, 0.5, false), "0.500");
  EXPECT_EQ(Shown(p, 1.0, false), "1.000");
  // Zero drops its decimals and shows as a bare "0" despite a precision of 3, and NaN shows the
  // same.
  EXPECT_EQ(Shown(p, 0.0, false), "0");
  EXPECT_EQ(Shown(p, NAN, false), "0");
  EXPECT_EQ(Shown(p, 0.25, true), "0.250");

  const struct
  {
    double position;
    double value;
  } cases[] = {{1.2, 1.0}, {-0.5, -0.5}, {0.12345, 0.12345}, {1.0, 1.0}};
  for (const auto& c : cases)
  {
    p.SetFromNormalized(c.position);
    EXPECT_EQ(p.Value(), c.value) << c.position; // no rounding to the step, no lower clamp
  }
}

TEST(IParameter, ToNormalizedClampsIntoTheRange)
{
  IParameter p;
  p.DefineContinuous("Gain", 0.0, -10.0, 10.0, 0.1);
  EXPECT_EQ(p.ToNormalized(-20.0), 0.0);
  EXPECT_EQ(p.ToNormalized(20.0), 1.0);
  // (5 - -10) / (10 - -10) = 15 / 20 = 0.75.
  EXPECT_EQ(p.ToNormalized(5.0), 0.75);
}

TEST(IParameter, EnumeratedSwitchRoundsWhenSetAndTruncatesWhenShown)
{
  IParameter p;
  // The arguments are the default value and the number of values, so a count of 2 gives the range
  // 0..1.
  p.DefineEnumerated("Channel", 1, 2);
  p.AddValueText(0, "Clean");
  p.AddValueText(1, "Dirty");
  EXPECT_EQ(p.Kind(), Enumerated);
  EXPECT_EQ(p.Min(), 0.0);
  EXPECT_EQ(p.Max(), 1.0);
  EXPECT_EQ(p.Step(), 1.0);
  EXPECT_EQ(p.DisplayPrecision(), 0);
  EXPECT_EQ(p.Value(), 1.0);

  // The halfway position goes up, as floor(0.5 + 0.5) = 1, and positions above 1 end at the
  // maximum.
  const struct
  {
    double position;
    double value;
  } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {0.6, 1.0}, {3.0, 1.0}};
  for (const auto& c : cases)
  {
    p.SetFromNormalized(c.position);
    EXPECT_EQ(p.Value(), c.value) << c.position;
  }
  EXPECT_EQ(Shown(p, 1.0, false), "Dirty");
  // Showing truncates where setting rounds: 0.7 is shown as entry 0, although setting 0.7 would
  // store 1.
  EXPECT_EQ(Shown(p, 0.7, true), "Clean");
  EXPECT_EQ(Shown(p, 0.0, false), "Clean"); // the text is looked up before zero shows as "0"
}

TEST(IParameter, RoundingCountsStepsFromZeroNotFromMin)
{
  IParameter p;
  // Defining twice combines the rounding of an enumerated parameter with a range and step that
  // DefineEnumerated alone would not give.
  p.DefineEnumerated("Steps", 0, 4);
  p.DefineContinuous("Steps", 0.0, 0.5, 4.5, 2.0); // kind stays Enumerated
  EXPECT_EQ(p.Kind(), Enumerated);
  p.SetFromNormalized(0.0); // 0.5 rounds to the multiple 2 * floor(0.25 + 0.5) = 0
  // The result lies below the minimum of 0.5, so rounding can leave the range.
  EXPECT_EQ(p.Value(), 0.0);

  // Halves round up, also below zero (not away from zero).
  IParameter offset;
  offset.DefineEnumerated("Offset", 0, 5);
  offset.DefineContinuous("Offset", 0.0, -2.0, 2.0, 1.0);
  // Position 0.125 maps to -2 + 0.125 * 4 = -1.5, and floor(-1.5 + 0.5) = -1. Position 0.375 maps
  // to -0.5 and goes up to 0.
  const struct
  {
    double position;
    double value;
  } cases[] = {{0.125, -1.0}, {0.375, 0.0}, {0.625, 1.0}, {0.0, -2.0}};
  for (const auto& c : cases)
  {
    offset.SetFromNormalized(c.position);
    EXPECT_EQ(offset.Value(), c.value) << c.position;
  }
}

TEST(IParameter, RangeSpansAtLeastOneStep)
{
  IParameter one;
  // A single value would give a range of zero width, so the maximum is raised to one step above
  // the minimum.
  one.DefineEnumerated("Only", 0, 1);
  EXPECT_EQ(one.Max(), 1.0);

  IParameter narrow;
  // The maximum of 1 lies below the minimum of 2 and is replaced by 2 + 0.5 = 2.5.
  narrow.DefineContinuous("Narrow", 7.0, 2.0, 1.0, 0.5);
  EXPECT_EQ(narrow.Min(), 2.0);
  EXPECT_EQ(narrow.Max(), 2.5);
  EXPECT_EQ(narrow.Value(), 7.0); // the default is not clamped
}

TEST(IParameter, ValueTextsLookUpExactlyAndFallBack)
{
  IParameter p;
  p.DefineEnumerated("Mode", 0, 3);
  p.AddValueText(0, "Clean");
  p.AddValueText(1, "Dirty");
  p.AddValueText(1, "Second");
  p.AddValueText(2, "");
  // The duplicate and the empty text count as entries too.
  EXPECT_EQ(p.ValueTextCount(), 4);
  EXPECT_STREQ(p.ValueTextFor(1), "Dirty"); // first entry wins
  EXPECT_STREQ(p.ValueTextFor(5), "");
  EXPECT_EQ(Shown(p, 2.0, false), "2"); // an empty text shows the number

  // The marker -7 shows that a failed search leaves the output alone. A match needs the same case
  // and the full text.
  int value = -7;
  EXPECT_TRUE(p.ValueForText("Dirty", value));
  EXPECT_EQ(value, 1);
  value = -7;
  EXPECT_FALSE(p.ValueForText("dirty", value));
  EXPECT_FALSE(p.ValueForText("Dirt", value));
  EXPECT_EQ(value, -7);
}

TEST(IParameter, PrecisionZeroTruncatesTowardZero)
{
  IParameter p;
  // A step of 1.0 gives precision 0, the case in which showing cuts off the fraction.
  p.DefineContinuous("Whole", 0.0, -10.0, 10.0, 1.0);
  EXPECT_EQ(Shown(p, 2.7, false), "2");
  EXPECT_EQ(Shown(p, -2.7, false), "-2");
  EXPECT_EQ(Shown(p, 1e12, false), "1000000000000"); // beyond int, still truncated, no overflow
}

TEST(IParameter, LongTextsAreCutToTheirFields)
{
  const std::string longText(60, 'x');
  IParameter p;
  p.DefineContinuous(longText.c_str(), 0.0, 0.0, 1.0, 0.1, longText.c_str());
  p.AddValueText(0, longText.c_str());
  // Each field keeps 31 characters, followed by the terminating zero.
  EXPECT_EQ(std::string(p.NameText()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.UnitText()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.ValueTextFor(0)), longText.substr(0, 31));
  EXPECT_EQ(Shown(p, 1e300, false).size(), 31u); // a huge number is cut, not overrun
}
} // namespace
