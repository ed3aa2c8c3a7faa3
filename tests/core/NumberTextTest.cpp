/*
 * Checks conversions between numbers and text that must not follow the process locale. FormatFixed
 * is held against snprintf in the C locale, ReadDecimal takes the number a text starts with, and
 * ParseDecimal accepts a text only as a whole. The CommaLocale fixture then repeats the main cases
 * with a decimal comma in force.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/IParameter.h"
#include "core/NumberText.h"

namespace
{
// The size argument lets a test force cutting; it must not exceed the 400 characters of the
// buffer.
std::string Fixed(double v, int decimals, int size = 64)
{
  char text[400];
  FormatFixed(v, decimals, text, size);
  return text;
}

// The comma-decimal locale a host may have switched its process to. Missing locale data is a
// broken test machine, not a reason to pass: the setup script generates it.
class CommaLocale : public ::testing::Test
{
protected:
  void SetUp() override
  {
#ifdef _WIN32
    const char* name = "German";
#else
    const char* name = "de_DE.UTF-8";
#endif
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "locale " << name << " is not installed";
    // A successful setlocale does not prove that the comma is in use, so the fixture prints a
    // number to find out.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale does not use a decimal comma";
  }
  // The locale belongs to the whole process; leaving it set would change what snprintf prints in
  // later tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct FixedCase
{
  double v;
  int decimals;
  const char* text;
};

TEST(NumberText, FormatsLikeFixedPrintfInTheCLocale)
{
  // 0.125 and 2.5 are exact ties and go to the even digit. 2.675 has no exact double and is stored
  // slightly below, so it gives 2.67.
  const FixedCase cases[] = {
    {0.5, 3, "0.500"},         {-0.25, 2, "-0.25"},   {0.125, 2, "0.12"},  {2.675, 2, "2.67"},
    {1.5, 0, "2"},             {2.5, 0, "2"},         {-0.0, 1, "-0.0"},   {-0.0005, 3, "-0.001"},
    {1e20, 0, "100000000000000000000"},               {123456789.123456789, 6, "123456789.123457"},
    {HUGE_VAL, 2, "inf"},      {-HUGE_VAL, 0, "-inf"},
  };
  for (const FixedCase& c : cases)
  {
    EXPECT_EQ(Fixed(c.v, c.decimals), c.text) << c.v;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.v);
    EXPECT_EQ(Fixed(c.v, c.decimals), printed) << c.v;
  }
  // Cut like snprintf: size - 1 characters and the terminating zero.
  EXPECT_EQ(Fixed(1e300, 1, 8), "1000000");
  // A size of 1 leaves room for the terminating zero alone.
  EXPECT_EQ(Fixed(1.0, 2, 1), "");
}

struct ReadCase
{
  const char* text;
  double value;
};

TEST(NumberText, ReadsTheTypedNumberAtTheStartOfTheText)
{
  // Point and comma both serve as the decimal sign, but a second one ends the number. An exponent
  // without digits is dropped, so "2e+" reads as 2. "0x10" stops after its first zero.
  const ReadCase cases[] = {
    {"0.25", 0.25},   {"0,25", 0.25},    {"  -3.5dB", -3.5}, {"+7", 7.0},     {"5.", 5.0},
    {",5", 0.5},      {".5e1x", 5.0},    {"2e", 2.0},        {"2e+", 2.0},    {"1E-2", 0.01},
    {"1,5,6", 1.5},   {"1.5.6", 1.5},    {"", 0.0},          {"abc", 0.0},    {"-", 0.0},
    {".", 0.0},       {"inf", 0.0},      {"nan", 0.0},       {"0x10", 0.0},   {"1e999", HUGE_VAL},
    {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}, {"\t\n12", 12.0},
  };
  for (const ReadCase& c : cases)
    EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
  // -0.0 compares equal to 0.0, so the sign has to be tested separately.
  EXPECT_TRUE(std::signbit(ReadDecimal("-0")));
  EXPECT_EQ(ReadDecimal(nullptr), 0.0);
  // Correctly rounded, as strtod reads it.
  EXPECT_EQ(ReadDecimal("0.1"), 0.1);
  EXPECT_EQ(ReadDecimal("2.2250738585072014e-308"), 2.2250738585072014e-308);
}

TEST(NumberText, ParsesOnlyAWholeNumberInRange)
{
  double v = -1.0;
  EXPECT_TRUE(ParseDecimal(" 0,75", v));
  EXPECT_EQ(v, 0.75);
  // Leading blanks are accepted but a trailing one is not. Overflow, and underflow to zero, also
  // count as failure, and a failed call leaves v as it was.
  for (const char* text : {"", "0.5x", "0.5 ", "x", "nan", "inf", "1e999", "1e-999", "0x1p0"})
  {
    v = -1.0;
    EXPECT_FALSE(ParseDecimal(text, v)) << '"' << text << '"';
    EXPECT_EQ(v, -1.0);
  }
  EXPECT_FALSE(ParseDecimal(nullptr, v));
}

TEST_F(CommaLocale, NumbersKeepThePoint)
{
  EXPECT_EQ(Fixed(0.5, 3), "0.500");
  EXPECT_EQ(ReadDecimal("0.25"), 0.25);
  EXPECT_EQ(ReadDecimal("0,25"), 0.25);
  double v = 0.0;
  EXPECT_TRUE(ParseDecimal("0.5", v));
  EXPECT_EQ(v, 0.5);

  // Repeats the check through a parameter, whose step of 0.001 asks for three decimals.
  IParameter p;
  p.DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001);
  char text[IParameter::kTextSize];
  p.FormatValue(p.Value(), false, text);
  EXPECT_STREQ(text, "0.500");
}
} // namespace
