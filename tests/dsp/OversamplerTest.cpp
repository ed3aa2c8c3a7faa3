// The half-band designs and the oversampler's round trip: passband ripple and stopband rejection
// of each design, the round trip's delay (a whole number of host frames, the reported latency,
// the same at every frequency), and the same bits whatever the host's block sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DspTestSupport.h"
#include "HalfBand.h"
#include "KernelParam.h"
#include "Oversampler.h"

namespace
{
using dsptest::kPi;

// The zero-phase response of the design's full half-band filter at `share` of its rate: the
// centre tap 1/2 and the taps at odd distances 2K-1-2t, each h[2t] = down[t].
double Response(const HalfBandDesign& d, double share)
{
  double h = 0.5;
  for (int t = 0; t < d.pairs; ++t)
    h += 2.0 * d.down[t] * std::cos(2.0 * kPi * share * (2 * d.pairs - 1 - 2 * t));
  return h;
}

double Db(double gain) { return 20.0 * std::log10(std::fabs(gain)); }

TEST(HalfBand, DesignsKeepThePassbandFlatAndRejectTheStopband)
{
  struct Case
  {
    double pass, attenuation;
  };
  // 20 kHz at 2x from 44.1 kHz (the steepest the plug-in asks for), at 4x, from 48 kHz and 96 kHz.
  const Case cases[] = {{20000.0 / 88200, 70.0}, {20000.0 / 176400, 70.0}, {20000.0 / 96000, 70.0},
                        {20000.0 / 192000, 70.0}, {0.2, 50.0}, {0.1, 90.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pass);
    const HalfBandDesign d = DesignHalfBand(c.pass, c.attenuation);
    ASSERT_GE(d.pairs, 1);
    ASSERT_LE(d.pairs, kMaxHalfBandPairs);
    double ripple = 0.0, rejection = -1000.0;
    for (int i = 0; i <= 2000; ++i)
    {
      const double f = c.pass * i / 2000.0;
      ripple = std::max(ripple, std::fabs(Db(Response(d, f))));
      rejection = std::max(rejection, Db(Response(d, 0.5 - f)));
    }
    EXPECT_LT(rejection, -c.attenuation);
    EXPECT_LT(ripple, 2.0 * Db(1.0 + std::pow(10.0, -c.attenuation / 20.0)));
    // Half the gain at a quarter of the rate, and DC exactly: each branch sums to one.
    EXPECT_NEAR(Response(d, 0.25), 0.5, 1e-15);
    double branch = 0.0;
    for (int t = 0; t < d.pairs; ++t)
      branch += 2.0 * d.up[t];
    EXPECT_NEAR(branch, 1.0, 1e-15);
  }
}

// The host-rate signal through the oversampler with nothing in between, in passes of the sizes
// given in turn.
std::vector<double> RoundTrip(Oversampler& o, const std::vector<double>& in, const std::vector<int>& passes)
{
  std::vector<double> out(in.size()), silence(in.size(), 0.0);
  size_t done = 0;
  for (size_t k = 0; done < in.size(); ++k)
  {
    const int n = static_cast<int>(std::min<size_t>(passes[k % passes.size()], in.size() - done));
    OversampleInput(o, in.data() + done, silence.data() + done, n);
    DecimateOutput(o, n, out.data() + done, out.data() + done);
    done += static_cast<size_t>(n);
  }
  return out;
}

struct RateAndFactor
{
  double rate;
  int factor;
};
constexpr RateAndFactor kSetups[] = {{44100.0, 2}, {44100.0, 4}, {48000.0, 2}, {48000.0, 4},
                                     {96000.0, 2}, {96000.0, 4}, {192000.0, 4}, {22050.0, 4}};

TEST(Oversampler, RoundTripDelaysEveryFrequencyByItsLatencyInWholeHostFrames)
{
  for (const RateAndFactor& s : kSetups)
  {
    SCOPED_TRACE(testing::Message() << s.rate << " Hz x" << s.factor);
    auto o = std::make_unique<Oversampler>();
    DesignOversampler(*o, s.rate);
    SelectOversampling(*o, s.factor);
    const int latency = OversamplerLatency(*o);
    ASSERT_GT(latency, 0);

    // Linear phase: the impulse response is symmetric about the latency, where it peaks, and
    // passes DC at unity gain.
    std::vector<double> impulse(2 * latency + 64, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> y = RoundTrip(*o, impulse, {kOversampleChunk});
    EXPECT_EQ(std::max_element(y.begin(), y.end()) - y.begin(), latency);
    double sum = 0.0;
    for (int k = 1; k <= latency; ++k)
      EXPECT_NEAR(y[size_t(latency - k)], y[size_t(latency + k)], 1e-15) << k;
    for (double v : y)
      sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    for (size_t i = 2 * size_t(latency) + 1; i < y.size(); ++i)
      EXPECT_EQ(y[i], 0.0);

    // A tone in the passband comes out as itself, that many frames late.
    ClearOversamplerHistory(*o);
    std::vector<double> tone(4096);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = std::sin(2 * kPi * 1000.0 * static_cast<double>(i) / s.rate);
    const std::vector<double> late = RoundTrip(*o, tone, {kOversampleChunk});
    double error = 0.0;
    for (size_t i = 2 * size_t(latency); i < tone.size(); ++i)
      error = std::max(error, std::fabs(late[i] - tone[i - size_t(latency)]));
    EXPECT_LT(error, 1e-3);

    // Off (and any factor but 2 and 4, which mean off) adds no delay.
    for (int off : {1, 3})
    {
      SelectOversampling(*o, off);
      EXPECT_EQ(o->factor, 1);
      EXPECT_EQ(OversamplerLatency(*o), 0);
    }
  }
}

// Short passes exercise the scalar remainder beside the vector loop and the history carried from
// pass to pass: every split, on every build of the vector code, gives the bits of whole passes on
// the SSE2 build.
TEST(Oversampler, OutputDoesNotDependOnTheBlockSplitOrTheVectorBuild)
{
  std::vector<double> noise(3000);
  uint32_t seed = 7;
  for (double& v : noise)
  {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  }
  for (int factor : {2, 4})
  {
    SCOPED_TRACE(factor);
    auto render = [&](AmpKernel kernel, const std::vector<int>& passes) {
      const dsptest::ScopedKernel selected(kernel);
      auto o = std::make_unique<Oversampler>();
      DesignOversampler(*o, 44100.0);
      SelectOversampling(*o, factor);
      return RoundTrip(*o, noise, passes);
    };
    const std::vector<double> reference = render(AmpKernel::Sse2, {kOversampleChunk});
    for (AmpKernel kernel : kAmpKernels)
    {
      if (!AmpKernelUsable(kernel))
        continue;
      SCOPED_TRACE(dsptest::KernelName(kernel));
      for (const std::vector<int>& passes : {std::vector<int>{kOversampleChunk}, {1, 3, 4, 5, 7, 64, 2, 255, 13}})
      {
        const std::vector<double> out = render(kernel, passes);
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(double)), 0);
      }
    }
  }
}

// A non-finite input enters as silence, as it does without oversampling, and leaves nothing
// behind in the filters.
TEST(Oversampler, NonFiniteInputEntersAsSilence)
{
  auto o = std::make_unique<Oversampler>();
  DesignOversampler(*o, 48000.0);
  SelectOversampling(*o, 4);
  std::vector<double> in(600, 0.0);
  in[10] = NAN;
  in[11] = INFINITY;
  for (double v : RoundTrip(*o, in, {kOversampleChunk}))
    EXPECT_EQ(v, 0.0);
}
} // namespace
