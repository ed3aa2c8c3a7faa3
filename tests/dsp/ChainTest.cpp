// The signal chain: the block kernel against the sample-by-sample cascade, and the chain's
// behaviours (mono sum, identical outputs, silence, Drive and Level extremes, channel switches,
// non-finite input).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "DspTestSupport.h"
#include "FilterBank.h"
#include "KernelParam.h"
#include "ReferenceCascade.h"

namespace
{
constexpr double kRate = 44100.0;
constexpr int kGuard = 8;
constexpr double kCanary = 12345.678;

// Output buffers with canaries on both sides, to catch writes outside the block.
struct GuardedOut
{
  explicit GuardedOut(int frames) : data(static_cast<size_t>(frames + 2 * kGuard), kCanary) {}
  double* Frames() { return data.data() + kGuard; }
  bool CanariesIntact(int frames) const
  {
    for (int i = 0; i < kGuard; ++i)
      if (data[size_t(i)] != kCanary || data[size_t(kGuard + frames + i)] != kCanary)
        return false;
    return true;
  }
  std::vector<double> data;
};

FilterBank DesignedBank(double low = 0.5, double high = 0.5)
{
  FilterBank f;
  DesignFilterBank(f, kRate, low, high);
  return f;
}

bool SameBits(const double* a, const double* b, int n)
{
  return n == 0 || std::memcmp(a, b, sizeof(double) * size_t(n)) == 0;
}

const char* Name(AmpChannel c) { return c == AmpChannel::Dirty ? "Dirty" : "Clean"; }

// Every behaviour below holds for each build of the kernel.
class Chain : public dsptest::OnEachKernel<>
{
};

// The kernel must reproduce the cascade exactly, block after block, with the state carried over
// and the channel switched between blocks, for sizes around and below each build's pipeline depths
// and on both sides of the 4-lane builds' switches from two passes to one pipeline (each size
// runs on both channels over the three rounds).
TEST_P(Chain, KernelMatchesCascadeBitForBit)
{
  const int sizes[] = {0, 1, 2,  3,  17, 64, 1000, 14,  15,  16, 5,
                       6, 7, 9, 10, 11, 255, 256, 63, 127, 128};
  const std::vector<double> left = dsptest::TestSignal(6100, 0.8, 7);
  const std::vector<double> right = dsptest::TestSignal(6100, 0.5, 9);
  FilterBank fast = DesignedBank(0.2, 0.9), slow = fast;
  int pos = 0, block = 0;
  for (int round = 0; round < 3; ++round)
    for (int n : sizes)
    {
      const bool clean = (block++ + round) % 3 == 2;
      const AmpChannel channel = clean ? AmpChannel::Clean : AmpChannel::Dirty;
      const AmpSettings s{channel, LevelGain(0.5 + 0.1 * round), 0.3 * round};
      GuardedOut f0(n), f1(n), s0(n), s1(n);
      ProcessAmpBlock(fast, s, &left[size_t(pos)], &right[size_t(pos)], f0.Frames(), f1.Frames(), n);
      ProcessAmpBlockReference(slow, s, &left[size_t(pos)], &right[size_t(pos)], s0.Frames(),
                               s1.Frames(), n);
      SCOPED_TRACE(testing::Message() << Name(channel) << " block of " << n);
      ASSERT_TRUE(SameBits(f0.Frames(), s0.Frames(), n));
      ASSERT_TRUE(SameBits(f1.Frames(), s1.Frames(), n));
      ASSERT_TRUE(f0.CanariesIntact(n) && f1.CanariesIntact(n));
      ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << "filter memories differ";
      pos += n;
    }
}

// Hosts process in place, and may hand the same buffer for both outputs or cross them over.
TEST_P(Chain, InPlaceProcessingMatchesSeparateBuffers)
{
  enum Buffer { kA, kB };
  const struct
  {
    Buffer out0, out1;
  } layouts[] = {{kA, kB}, {kB, kA}, {kA, kA}, {kB, kB}};
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
    for (const auto& layout : layouts)
      for (int n : {777, 9})
      {
        SCOPED_TRACE(testing::Message() << Name(channel) << " layout " << layout.out0 << layout.out1
                                        << " frames " << n);
        const AmpSettings s{channel, LevelGain(0.7), 0.6};
        std::vector<double> a = dsptest::TestSignal(n, 0.9, 3), b = dsptest::TestSignal(n, 0.4, 5);
        std::vector<double> o0(a.size()), o1(a.size());
        FilterBank f = DesignedBank(), g = f;
        ProcessAmpBlock(f, s, a.data(), b.data(), o0.data(), o1.data(), n);
        double* buffers[] = {a.data(), b.data()};
        ProcessAmpBlock(g, s, a.data(), b.data(), buffers[layout.out0], buffers[layout.out1], n);
        EXPECT_TRUE(SameBits(buffers[layout.out0], o0.data(), n));
        EXPECT_TRUE(SameBits(buffers[layout.out1], o1.data(), n));
      }
}

TEST_P(Chain, MonoSumFeedsBothIdenticalOutputs)
{
  const int n = 3000;
  const std::vector<double> x = dsptest::TestSignal(n, 0.6, 11), zero(static_cast<size_t>(n), 0.0);
  std::vector<double> twice(x);
  for (double& v : twice)
    v *= 2.0;
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
  {
    SCOPED_TRACE(Name(channel));
    const AmpSettings s{channel, LevelGain(0.5), 0.5};
    auto run = [&](const std::vector<double>& in0, const std::vector<double>& in1,
                   std::vector<double>* out1 = nullptr) {
      FilterBank f = DesignedBank();
      std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n));
      ProcessAmpBlock(f, s, in0.data(), in1.data(), o0.data(), o1.data(), n);
      if (out1)
        *out1 = o1;
      return o0;
    };
    std::vector<double> otherOut;
    const std::vector<double> leftOnly = run(x, zero, &otherOut);
    EXPECT_TRUE(SameBits(leftOnly.data(), otherOut.data(), n)) << "outputs differ";
    EXPECT_TRUE(SameBits(leftOnly.data(), run(zero, x).data(), n)) << "inputs not symmetric";
    EXPECT_TRUE(SameBits(run(x, x).data(), run(twice, zero).data(), n)) << "sum not plain";
  }
}

TEST_P(Chain, SilenceStaysBelowTinyFloor)
{
  const int n = 200000;
  const std::vector<double> zero(static_cast<size_t>(n), 0.0);
  std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n));
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
  {
    FilterBank f = DesignedBank(1.0, 1.0);
    const AmpSettings s{channel, LevelGain(1.0), 1.0};
    ProcessAmpBlock(f, s, zero.data(), zero.data(), o0.data(), o1.data(), n);
    double peak = 0.0;
    for (double v : o0)
      peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1e-15) << Name(channel);
  }
}

TEST_P(Chain, DirtyAtDriveZeroStillPassesClippersButNotHighGainStage)
{
  const int n = 8000;
  const std::vector<double> loud = dsptest::TestSignal(n, 1.0, 13);
  FilterBank f = DesignedBank();
  FilterBank highGainOnly = f;
  std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n));
  ProcessAmpBlock(f, {AmpChannel::Dirty, LevelGain(1.0), 0.0}, loud.data(), loud.data(),
                  o0.data(), o1.data(), n);
  double peak = 0.0;
  for (double v : o0)
    peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 1e-3);

  double stagePeak = 0.0;
  for (double v : loud)
    stagePeak = std::max(stagePeak, std::fabs(HighGainStage(highGainOnly, v + v, HighGainGain(0.0))));
  EXPECT_LT(stagePeak, 1e-15);
}

// Level 0 zeroes the mix exactly: what comes out is the tone sections' own decay, nothing else.
TEST_P(Chain, LevelZeroLeavesOnlyToneSectionDecay)
{
  const int n = 4000;
  const std::vector<double> loud = dsptest::TestSignal(n, 1.0, 17);
  std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n));
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
  {
    FilterBank f = DesignedBank(0.8, 0.2);
    ProcessAmpBlock(f, {channel, LevelGain(0.9), 0.5}, loud.data(), loud.data(), o0.data(),
                    o1.data(), n);
    FilterBank tail = f;
    ProcessAmpBlock(f, {channel, LevelGain(0.0), 0.5}, loud.data(), loud.data(), o0.data(),
                    o1.data(), n);
    for (int i = 0; i < n; ++i)
    {
      double t = Step(tail, kToneLow, 0.0) + kTiny;
      t = Step(tail, kToneHigh, t) + kTiny;
      t = ToneChain(tail, t);
      ASSERT_EQ(o0[size_t(i)], t) << Name(channel) << " sample " << i;
    }
    EXPECT_LT(std::fabs(o0.back()), std::fabs(o0.front()));
  }
}

// A channel switch resets nothing: the shared sections carry on and the other channel's
// sections keep their memories frozen until it is selected again.
TEST_P(Chain, ChannelSwitchFreezesOnlyTheUnselectedNetwork)
{
  const int n = 1500;
  const std::vector<double> x = dsptest::TestSignal(n, 0.7, 19);
  std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n));
  FilterBank f = DesignedBank();
  const AmpSettings dirty{AmpChannel::Dirty, LevelGain(0.5), 0.4};
  const AmpSettings clean{AmpChannel::Clean, LevelGain(0.5), 0.4};
  ProcessAmpBlock(f, dirty, x.data(), x.data(), o0.data(), o1.data(), n);
  const FilterBank afterDirty = f;
  ProcessAmpBlock(f, clean, x.data(), x.data(), o0.data(), o1.data(), n);

  for (int k : {3, 4, 5})
    EXPECT_TRUE(f.y1[k] == afterDirty.y1[k] && f.x1[k] == afterDirty.x1[k]) << k;
  for (int i : {1, 2})
    EXPECT_TRUE(f.poleA.y[i] == afterDirty.poleA.y[i] && f.poleB.y[i] == afterDirty.poleB.y[i]);
  for (int k : {0, 1, 2, 8, 10, 11, 18, 19, 20, 21})
    EXPECT_NE(f.y1[k], afterDirty.y1[k]) << k;
  EXPECT_NE(f.poleA.y[0], afterDirty.poleA.y[0]);
}

// A NaN or Inf sample must not stay in the recursive memories: it counts as silence, and the
// output afterwards is exactly what a zero sample would have given.
TEST_P(Chain, NonFiniteInputSampleCountsAsSilence)
{
  const int n = 2000, bad = 700;
  const double inf = std::numeric_limits<double>::infinity();
  const struct
  {
    double left, right;
  } table[] = {{std::numeric_limits<double>::quiet_NaN(), 0.0}, {inf, 0.1}, {-inf, 0.0},
               {inf, -inf}, {0.2, std::numeric_limits<double>::quiet_NaN()}};
  const std::vector<double> x = dsptest::TestSignal(n, 0.5, 23);
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
    for (const auto& t : table)
    {
      std::vector<double> l = x, r = x, lz = x, rz = x;
      l[bad] = t.left;
      r[bad] = t.right;
      lz[bad] = 0.0;
      rz[bad] = 0.0;
      std::vector<double> o0(static_cast<size_t>(n)), o1(static_cast<size_t>(n)), z0(static_cast<size_t>(n)), z1(static_cast<size_t>(n));
      FilterBank f = DesignedBank(), g = f;
      const AmpSettings s{channel, LevelGain(0.5), 0.5};
      ProcessAmpBlock(f, s, l.data(), r.data(), o0.data(), o1.data(), n);
      ProcessAmpBlock(g, s, lz.data(), rz.data(), z0.data(), z1.data(), n);
      EXPECT_TRUE(SameBits(o0.data(), z0.data(), n)) << Name(channel) << " " << t.left << "+" << t.right;
    }

  for (double v : {0.0, -0.0, 1e-310, -3.5, 1e300, std::numeric_limits<double>::max()})
  {
    const double s = SanitizeInput(v);
    EXPECT_EQ(std::memcmp(&s, &v, sizeof v), 0) << v;
  }
}
} // namespace

// After a loud phrase and a long digital silence, the memories of the sections fed with the raw
// sum decay into denormals (and stay there in a limit cycle); the start-of-block flush keeps them
// out without changing a single output sample.
TEST_P(Chain, LongSilenceLeavesNoDenormalsAndChangesNoOutput)
{
  const int phrase = 4000, block = 512, silentBlocks = 900;  // about ten seconds
  const std::vector<double> loud = dsptest::TestSignal(phrase, 1.0, 31);
  const std::vector<double> zero(block, 0.0);
  for (AmpChannel channel : {AmpChannel::Dirty, AmpChannel::Clean})
  {
    SCOPED_TRACE(Name(channel));
    const AmpSettings s{channel, LevelGain(0.5), 0.5};
    FilterBank f = DesignedBank(), unflushed = f;
    std::vector<double> o0(phrase), o1(phrase);
    ProcessAmpBlock(f, s, loud.data(), loud.data(), o0.data(), o1.data(), phrase);
    for (int i = 0; i < phrase; ++i)
      ASSERT_EQ(o0[size_t(i)], CascadeSample(unflushed, s, loud[size_t(i)], loud[size_t(i)]));
    for (int b = 0; b < silentBlocks; ++b)
    {
      ProcessAmpBlock(f, s, zero.data(), zero.data(), o0.data(), o1.data(), block);
      for (int i = 0; i < block; ++i)
        ASSERT_EQ(o0[size_t(i)], CascadeSample(unflushed, s, 0.0, 0.0)) << "block " << b;
    }
    const double* memories[] = {f.x1, f.x2, f.y1, f.y2};
    for (const double* m : memories)
      for (int k = 0; k < kBiquadCount; ++k)
        EXPECT_NE(std::fpclassify(m[k]), FP_SUBNORMAL) << "section " << k;
    for (int i = 0; i < kOnePoleCount; ++i)
      EXPECT_TRUE(std::fpclassify(f.poleA.y[i]) != FP_SUBNORMAL &&
                  std::fpclassify(f.poleB.y[i]) != FP_SUBNORMAL);
    // Unflushed, the input low-pass settles into a limit cycle among the smallest denormals.
    EXPECT_TRUE(std::fpclassify(unflushed.y1[kInputLowPass]) == FP_SUBNORMAL ||
                std::fpclassify(unflushed.y2[kInputLowPass]) == FP_SUBNORMAL);
  }
}

ORV_ON_EACH_KERNEL(Chain);
