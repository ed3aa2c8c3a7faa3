// The soft bypass's dry path: delayed by the latency across block boundaries, output i fed by
// input i (silence without one), and blocks longer than its room left to the processing.

#include <gtest/gtest.h>

#include <vector>

#include "core/ISoftBypass.h"

namespace
{
// Bypassed and past the fade (a rate of 1 Hz makes the fade one frame long), over blocks of
// `block` frames; the processing's output is a constant that the dry path must replace.
std::vector<double> BypassedOutput(ISoftBypass& bypass, int frames, int block, int channel)
{
  bypass.Set(true, 1.0);
  std::vector<double> in0(static_cast<size_t>(frames)), result;
  for (int i = 0; i < frames; ++i)
    in0[size_t(i)] = i + 1;
  for (int first = 0; first < frames; first += block)
  {
    std::vector<double> out0(size_t(block), -7.0), out1(size_t(block), -7.0);
    double* ins[1] = {&in0[size_t(first)]};
    double* outs[2] = {out0.data(), out1.data()};
    bypass.TakeDry(ins, 1, block);
    bypass.Mix(outs, 2, block);
    result.insert(result.end(), outs[channel], outs[channel] + block);
  }
  return result;
}

TEST(SoftBypass, DryPathIsTheInputDelayedByTheLatency)
{
  for (int delay : {0, 1, 3, 7})
  {
    ISoftBypass bypass;
    bypass.Reserve(2, 4);
    bypass.SetDelay(delay);
    EXPECT_EQ(bypass.NeedsDry(), delay > 0) << delay;
    const std::vector<double> out = BypassedOutput(bypass, 16, 4, 0);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(out[size_t(i)], i < delay ? 0.0 : double(i + 1 - delay)) << delay << " at " << i;
  }
}

TEST(SoftBypass, OutputsWithoutAnInputFadeToSilence)
{
  ISoftBypass bypass;
  bypass.Reserve(2, 8);
  const std::vector<double> out = BypassedOutput(bypass, 8, 8, 1);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[size_t(i)], 0.0) << i;
}

TEST(SoftBypass, BlocksLongerThanTheRoomKeepTheProcessing)
{
  ISoftBypass bypass;
  bypass.Reserve(2, 4);
  for (double v : BypassedOutput(bypass, 16, 8, 0))
    EXPECT_EQ(v, -7.0);
}
} // namespace
