// Coefficient design: the published figures at 44100 Hz, the level law, the clipper, the tone
// controls' gains, and stability at every common rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "DspTestSupport.h"
#include "BiquadFit.h"
#include "FilterBank.h"
#include "MatchedFilterBank.h"

namespace
{
using dsptest::MagnitudeDb;
using dsptest::PoleRadius;

// Half a unit in the 12th significant digit of the reference figure; a figure that is zero but
// for rounding (the cosine of three quarters of a turn) is held to 1e-15.
double TwelveDigits(double ref)
{
  const double exponent = std::floor(std::log10(std::fabs(ref)));
  return std::max(0.5 * std::pow(10.0, exponent - 11.0) * 1.001, std::fabs(ref) < 1e-12 ? 1e-15 : 0.0);
}

struct BiquadFigures
{
  int section;
  double b0, b1, b2, a1, a2;
};

TEST(FilterDesign, SectionsAt44100MatchPublishedFigures)
{
  FilterBank f;
  DesignFilterBank(f, 44100.0, 0.5, 0.5);
  const BiquadFigures table[] = {
      {0, 0.00204694848618, 0.00409389697237, 0.00204694848618, -1.90253658449, 0.910724378434},
      {11, 1.01845059496, -1.94508547925, 0.929367515592, -1.94596700782, 0.94693658199},
      {12, 1.00800244192, -1.99790426488, 0.98997482634, -1.99790426488, 0.997977268263},
  };
  for (const BiquadFigures& t : table)
  {
    SCOPED_TRACE(t.section);
    const int k = t.section;
    EXPECT_NEAR(f.b0[k], t.b0, TwelveDigits(t.b0));
    EXPECT_NEAR(f.b1[k], t.b1, TwelveDigits(t.b1));
    EXPECT_NEAR(f.b2[k], t.b2, TwelveDigits(t.b2));
    EXPECT_NEAR(f.a1[k], t.a1, TwelveDigits(t.a1));
    EXPECT_NEAR(f.a2[k], t.a2, TwelveDigits(t.a2));
  }
  EXPECT_NEAR(f.poleA.b[0], 0.0979374829259, TwelveDigits(0.0979374829259));
  EXPECT_NEAR(f.poleA.a[0], -0.902062517074, TwelveDigits(-0.902062517074));
  EXPECT_NEAR(f.poleB.b[0], 0.0975586486812, TwelveDigits(0.0975586486812));
  EXPECT_NEAR(f.poleB.a[0], -0.902441351319, TwelveDigits(-0.902441351319));
}

// Further sections, worked out separately in double precision from the design formulas: the
// shelves and a voicing peak at 48 kHz, the tone controls at their extremes, and at 8000 Hz three
// corners above Nyquist whose designs are stable and therefore kept exactly as written.
TEST(FilterDesign, SectionsMatchIndependentFigures)
{
  const struct
  {
    double rate, low, high;
    BiquadFigures c;
  } table[] = {
      {48000.0, 0.0, 1.0, {2, 3.26699814636, -5.21145520387, 2.17033589839, -1.22448804084, 0.45036688172}},
      {48000.0, 0.0, 1.0, {5, 0.185530767921, 0.0618645747181, 0.0354914486901, -1.11979592016, 0.40268271149}},
      {48000.0, 0.0, 1.0, {13, 1.52308800714, -1.67769643619, 0.292837529855, -1.67769643619, 0.815925536996}},
      {48000.0, 0.0, 1.0, {21, 6.40734872336, -10.6767585303, 4.57828406506, -1.07491529292, 0.38378955108}},
      {48000.0, 0.0, 1.0, {8, 0.992042777544, -1.94561091172, 0.954064176183, -1.94536406576, 0.946353799686}},
      {48000.0, 0.0, 1.0, {10, 1.47865160636, -1.04195116278, -0.00511014062616, -1.04195116278, 0.473541465736}},
      {8000.0, 0.5, 0.0, {5, 0.134615801084, -0.0299226281667, 0.0242740275583, -1.431754287, 0.560721487479}},
      {8000.0, 0.5, 0.0, {10, 0.382896791372, 1.59917679464e-17, -0.295841661368, 1.59917679464e-17, -0.912944869996}},
      {8000.0, 0.5, 0.0, {20, 0.071031042951, 0.142062085902, 0.071031042951, -0.0378432078736, -0.678032620323}},
  };
  for (const auto& t : table)
  {
    SCOPED_TRACE(testing::Message() << "section " << t.c.section << " at " << t.rate);
    FilterBank f;
    DesignFilterBank(f, t.rate, t.low, t.high);
    const int k = t.c.section;
    EXPECT_NEAR(f.b0[k], t.c.b0, TwelveDigits(t.c.b0));
    EXPECT_NEAR(f.b1[k], t.c.b1, TwelveDigits(t.c.b1));
    EXPECT_NEAR(f.b2[k], t.c.b2, TwelveDigits(t.c.b2));
    EXPECT_NEAR(f.a1[k], t.c.a1, TwelveDigits(t.c.a1));
    EXPECT_NEAR(f.a2[k], t.c.a2, TwelveDigits(t.c.a2));
  }
  FilterBank f;
  DesignFilterBank(f, 48000.0, 0.5, 0.5);
  const struct
  {
    const OnePoleBank& bank;
    int i;
    double b, a;
  } poles[] = {{f.poleA, 1, 0.230334587507, -0.769665412493},
               {f.poleA, 2, 0.297724269462, -0.702275730538},
               {f.poleB, 1, 0.0900004145853, -0.909999585415}};
  for (const auto& p : poles)
  {
    EXPECT_NEAR(p.bank.b[p.i], p.b, TwelveDigits(p.b)) << p.i;
    EXPECT_NEAR(p.bank.a[p.i], p.a, TwelveDigits(p.a)) << p.i;
  }
}

TEST(FilterDesign, FullDesignClearsMemoriesAndLeavesUnusedSectionsZero)
{
  FilterBank f;
  std::memset(&f, 0x5a, sizeof f);
  DesignFilterBank(f, 48000.0, 0.3, 0.7);
  for (int k = 0; k < kBiquadCount; ++k)
  {
    EXPECT_EQ(f.x1[k], 0.0);
    EXPECT_EQ(f.x2[k], 0.0);
    EXPECT_EQ(f.y1[k], 0.0);
    EXPECT_EQ(f.y2[k], 0.0);
  }
  for (int k : {6, 7, 9, 22, 31})
    EXPECT_EQ(f.b0[k] + f.b1[k] + f.b2[k] + f.a1[k] + f.a2[k], 0.0) << k;
  for (int i = 0; i < kOnePoleCount; ++i)
  {
    EXPECT_EQ(f.poleA.y[i], 0.0);
    EXPECT_EQ(f.poleB.y[i], 0.0);
  }
  for (int i = 3; i < kOnePoleCount; ++i)
    EXPECT_EQ(f.poleA.b[i] + f.poleA.a[i] + f.poleB.b[i] + f.poleB.a[i], 0.0) << i;
  // The tone sections follow the values handed in.
  FilterBank g = f;
  DesignToneLow(g, 0.3, 48000.0);
  DesignToneHigh(g, 0.7, 48000.0);
  EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0);
}

TEST(FilterDesign, LevelLawFollowsTable)
{
  EXPECT_NEAR(kLevelNorm, 1.052395696491256, 1e-15);
  EXPECT_EQ(LevelGain(0.0), 0.0);  // exactly silent, not merely small
  const struct
  {
    double level, gain, db;
  } table[] = {{0.25, 0.0108056, -39.33}, {0.5, 0.0238396, -32.45}, {0.75, 0.0395616, -28.05},
               {1.0, 0.0585260, -24.65}};
  for (const auto& t : table)
  {
    EXPECT_NEAR(LevelGain(t.level), t.gain, 5e-8) << t.level;
    EXPECT_NEAR(20.0 * std::log10(LevelGain(t.level)), t.db, 0.005) << t.level;
  }
}

TEST(FilterDesign, SoftClipShape)
{
  const struct
  {
    double in, out, tolerance;
  } table[] = {
      {0.0, 0.0, 0.0},      {0.1, 0.375, 1e-15},  {-0.1, -0.375, 1e-15}, {0.2, 0.5, 0.0},
      {-0.2, -0.5, 0.0},    {-1.0, -0.5, 0.0},    {1e6, 0.5, 0.0},       {0.01, 0.04875, 1e-16},
      {0.19, 0.4987500000000001, 1e-15},
  };
  for (const auto& t : table)
    EXPECT_NEAR(SoftClip(t.in), t.out, t.tolerance) << t.in;
  // The written evaluation order is the one the sound is made of, one ulp above 0.375.
  EXPECT_EQ(SoftClip(0.1), (1.0 - 0.1 / 0.4) * 0.1 * 0.5 * 10.0);
  EXPECT_EQ(std::fabs(SoftClip(std::numeric_limits<double>::quiet_NaN())), 0.5);
}

TEST(FilterDesign, ToneControlsAtMidpointPassThrough)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0})
  {
    FilterBank f;
    DesignFilterBank(f, rate, 0.5, 0.5);
    for (int k : {int(kToneLow), int(kToneHigh)})
    {
      EXPECT_EQ(f.b0[k], 1.0) << rate << " " << k;
      EXPECT_EQ(f.b1[k], f.a1[k]) << rate << " " << k;
      EXPECT_EQ(f.b2[k], f.a2[k]) << rate << " " << k;
    }
  }
}

TEST(FilterDesign, ToneControlGainsAtTheirFrequencies)
{
  const double rate = 44100.0;
  const struct
  {
    bool low;
    double value, hz, db;
  } table[] = {
      {true, 0.0, 0.0, -6.0},    {true, 0.0, rate / 2, 0.0}, {true, 1.0, 0.0, 6.0},
      {true, 1.0, rate / 2, 0.0}, {false, 1.0, 6000.0, 9.0},  {false, 0.0, 6000.0, -9.0},
  };
  for (const auto& t : table)
  {
    FilterBank f{};
    if (t.low)
      DesignToneLow(f, t.value, rate);
    else
      DesignToneHigh(f, t.value, rate);
    EXPECT_NEAR(MagnitudeDb(f, t.low ? kToneLow : kToneHigh, t.hz, rate), t.db, 1e-9)
        << (t.low ? "low " : "high ") << t.value << " at " << t.hz;
  }
}

// At low rates some corners (9000 Hz shelf, 6000 Hz peak, 6150 Hz low-pass) lie at or above
// Nyquist; designed as written the shelf gets a pole outside the unit circle and the Dirty
// channel runs away to Inf, and just below Nyquist the peak and the low-pass come out NaN. Every
// section must be stable and the chain finite at every rate.
// Given the response of a section at its own rate, the fit finds that section again, from a
// start elsewhere; the low corners at high rates are where the solver's columns are nearly
// parallel.
TEST(FilterDesign, BiquadFitFindsTheSectionWhoseResponseItIsGiven)
{
  const struct
  {
    FilterKind kind;
    double f0, bandwidth, gainDb, rate, startF0;
  } table[] = {
      {FilterKind::LowPass, 650.0, 1.4, 0.0, 88200.0, 2000.0},
      {FilterKind::HighShelf, 3100.0, 0.0, 18.9, 176400.0, 9000.0},
      {FilterKind::Peaking, 60.0, 1.0, 19.0, 192000.0, 200.0},
      {FilterKind::HighPass, 120.0, 1.4, 0.0, 384000.0, 730.0},
  };
  for (const auto& t : table)
  {
    SCOPED_TRACE(testing::Message() << t.f0 << " Hz at " << t.rate);
    FilterBank f{};
    DesignSection(f, t.kind, 0, t.f0, t.bandwidth, t.gainDb, t.rate);
    DesignSection(f, t.kind, 1, t.startF0, t.bandwidth, t.gainDb, t.rate);
    const BiquadCoefficients given = {f.b0[0], f.b1[0], f.b2[0], f.a1[0], f.a2[0]};
    const BiquadCoefficients start = {f.b0[1], f.b1[1], f.b2[1], f.a1[1], f.a2[1]};
    FitGrid grid;
    double hz[kFitPoints];
    for (int i = 0; i < kFitPoints; ++i)
      hz[i] = 10.0 * std::pow(2000.0, static_cast<double>(i) / (kFitPoints - 1));
    SetFitFrequencies(grid, hz, t.rate);
    std::complex<double> wanted[kFitPoints];
    for (int i = 0; i < kFitPoints; ++i)
    {
      grid.weight[i] = 1.0;
      wanted[i] = BiquadResponse(given, grid.z1[i], grid.z2[i]);
    }
    BiquadCoefficients fitted = start;
    ASSERT_TRUE(FitBiquad(grid, wanted, start, fitted));
    EXPECT_LT(FitError(grid, wanted, fitted), 1e-12);
    EXPECT_NEAR(fitted.a1, given.a1, 1e-7);
    EXPECT_NEAR(fitted.a2, given.a2, 1e-7);
    // Starting from the answer there is nothing closer to find, and the start stays.
    EXPECT_FALSE(FitBiquad(grid, wanted, given, fitted));
  }
}

// The same holds for the banks matched for High and Best (host rate times 2 and 4).
class RateSweep : public ::testing::TestWithParam<double>
{
};

TEST_P(RateSweep, EverySectionStableAndLoudInputStaysFinite)
{
  const double rate = GetParam();
  for (int factor : {1, 2, 4})
  {
    SCOPED_TRACE(testing::Message() << "factor " << factor);
    FilterBank f;
    if (factor == 1)
      DesignFilterBank(f, rate, 1.0, 1.0);
    else
      DesignMatchedFilterBank(f, rate, factor, 1.0, 1.0);
    for (int k : dsptest::kUsedBiquads)
      EXPECT_LT(PoleRadius(f, k), 1.0) << "section " << k;
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_LT(std::fabs(f.poleA.a[i]), 1.0);
      EXPECT_LT(std::fabs(f.poleB.a[i]), 1.0);
    }

    const std::vector<double> in = dsptest::TestSignal(20000, 4.0);
    std::vector<double> out0(in.size()), out1(in.size());
    for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
    {
      const AmpSettings s{channel, LevelGain(1.0), 1.0};
      ProcessAmpBlock(f, s, in.data(), in.data(), out0.data(), out1.data(), int(in.size()));
      double peak = 0.0;
      for (double v : out0)
      {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
      }
      EXPECT_LT(peak, 1000.0) << (channel == AmpChannel::Dirty ? "Dirty" : "Clean");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommonRates, RateSweep,
                         ::testing::Values(8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0,
                                           48000.0, 88200.0, 96000.0, 176400.0, 192000.0,
                                           352800.0, 384000.0));

// Rates that put a corner just below Nyquist, where the bandwidth form overflows (6000 Hz peak,
// 6150 Hz low-pass) or the 9000 Hz shelf gets within a hair of the unit circle; and the limits of
// the rates the plug-in accepts.
INSTANTIATE_TEST_SUITE_P(EdgeRates, RateSweep,
                         ::testing::Values(12001.0, 12100.0, 12301.0, 12310.0, 18000.5, 18001.0,
                                           1000.0, 1000000.0));

TEST(FilterDesign, OnlyUnsafeDesignsAreMoved)
{
  // A slope-1 shelf is at half its gain at its corner, which shows where the corner ended up. At
  // 8000 Hz the 9000 Hz shelf is stable and stays as designed: its response is that of a 1000 Hz
  // shelf. At Nyquist (18000 Hz) and at 16000 and 11025 Hz it would be unstable and is moved.
  const struct
  {
    double rate, expectedCorner;
  } table[] = {{19000.0, 9000.0}, {18001.0, 9000.0}, {18000.0, 18000.0 * kMaxCornerRatio},
               {16000.0, 16000.0 * kMaxCornerRatio}, {11025.0, 11025.0 * kMaxCornerRatio},
               {8000.0, 1000.0}};
  for (const auto& t : table)
  {
    FilterBank f{};
    DesignSection(f, FilterKind::HighShelf, 5, 9000.0, 0.0, -24.0, t.rate);
    EXPECT_NEAR(MagnitudeDb(f, 5, t.expectedCorner, t.rate), -12.0, 1e-6) << t.rate;
  }
}
} // namespace
