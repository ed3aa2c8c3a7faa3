// The sound must not change: every build reproduces the renders in tests/dsp/golden, made by
// scripts/regen-golden-dsp from the native build. The Windows builds use other maths libraries
// for the coefficient design, so the comparison allows 1e-12 of the render's peak. Each build of
// the block kernel renders every case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "GoldenRender.h"
#include "KernelParam.h"

namespace
{
std::string GoldenPath(const char* file)
{
#ifdef _WIN32
  // Under Wine the source tree is on drive Z:.
  return std::string("Z:") + ORV_GOLDEN_DIR + "/" + file;
#else
  return std::string(ORV_GOLDEN_DIR) + "/" + file;
#endif
}

// Parameters: the case, the kernel.
class Golden : public dsptest::OnEachKernel<std::tuple<int, AmpKernel>>
{
};

TEST_P(Golden, RenderMatches)
{
  const golden::Case& c = golden::kCases[std::get<0>(GetParam())];
  std::vector<double> expected;
  ASSERT_TRUE(golden::Read(GoldenPath(c.file), expected)) << GoldenPath(c.file);
  ASSERT_EQ(expected.size(), size_t(golden::kFrames));

  std::vector<double> out0, out1;
  golden::Render(c, out0, out1);
  EXPECT_EQ(out0, out1) << "outputs differ";

  double peak = 0.0, worst = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i)
  {
    peak = std::max(peak, std::fabs(expected[i]));
    const double err = std::fabs(out0[i] - expected[i]);
    if (!(err <= worst))
    {
      worst = err;
      at = i;
    }
  }
  ASSERT_GT(peak, 1e-3) << "render is silent";
  char relative[32];
  std::snprintf(relative, sizeof relative, "%.3g", worst / peak);
  RecordProperty("worst_relative", relative);
  EXPECT_LE(worst, 1e-12 * peak) << c.file << ": worst difference " << worst << " at sample "
                                 << at << ", peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Renders, Golden,
                         ::testing::Combine(::testing::Range(0, golden::kCaseCount),
                                            ::testing::ValuesIn(kAmpKernels)));
} // namespace
