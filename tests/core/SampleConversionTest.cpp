// The block conversions must give exactly what per-sample casts give, whatever the block length
// (the four-at-a-time part and the tail) and for the values where rounding can go wrong.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/SampleConversion.h"

namespace
{
// Doubles halfway between two floats (ties go to even), just off the halfway point, outside the
// float range, below the smallest float, and signed zero.
std::vector<double> AwkwardDoubles()
{
  return {1.0 + std::ldexp(1.0, -24),        1.0 + 3 * std::ldexp(1.0, -24),
          1.0 + std::ldexp(1.0, -24) + 1e-30, -0.1,
          1e39,                              -1e39,
          1e-46,                             -0.0,
          0.3333333333333333,                std::ldexp(1.0, -140),
          65504.000000001,                   -2.5};
}

bool SameBits(float a, float b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SampleConversion, BlocksMatchPerSampleCastsAtEveryLength)
{
  const std::vector<double> doubles = AwkwardDoubles();
  for (int frames = 0; frames <= static_cast<int>(doubles.size()); ++frames)
  {
    std::vector<float> narrowed(frames + 1, 7.0f);
    NarrowSamples(doubles.data(), narrowed.data(), frames);
    std::vector<float> sums(frames + 1);
    for (int s = 0; s <= frames; ++s)
      sums[s] = 1.0f + 0.25f * s;
    std::vector<float> expectedSums = sums;
    AccumulateSamples(doubles.data(), sums.data(), frames);
    for (int s = 0; s < frames; ++s)
    {
      EXPECT_TRUE(SameBits(narrowed[s], static_cast<float>(doubles[s]))) << frames << " " << s;
      expectedSums[s] += static_cast<float>(doubles[s]);
      EXPECT_TRUE(SameBits(sums[s], expectedSums[s])) << frames << " " << s;
    }
    EXPECT_EQ(narrowed[frames], 7.0f) << "wrote past the block of " << frames;
    EXPECT_EQ(sums[frames], expectedSums[frames]) << "wrote past the block of " << frames;

    std::vector<float> floats(frames);
    for (int s = 0; s < frames; ++s)
      floats[s] = static_cast<float>(doubles[s]);
    std::vector<double> widened(frames + 1, 7.0);
    WidenSamples(floats.data(), widened.data(), frames);
    for (int s = 0; s < frames; ++s)
      EXPECT_EQ(widened[s], static_cast<double>(floats[s])) << frames << " " << s;
    EXPECT_EQ(widened[frames], 7.0) << "wrote past the block of " << frames;
  }
}
} // namespace
