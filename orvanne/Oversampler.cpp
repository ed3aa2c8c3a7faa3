/*
 * Carries the amp's signal up to two or four times the host's rate and back through half-band
 * stages. Each pass puts new samples after the kept history, filters, then keeps the newest for
 * the next, so blocks join seamlessly. DesignOversampler comes first; then each OversampleInput is
 * paired with a DecimateOutput of the same n.
 */
#include "Oversampler.h"

#include <cstring>

#include "FilterBank.h"

namespace
{
constexpr int kHistoryBytes = kHalfBandHistory * static_cast<int>(sizeof(double));

// After a pass of n new samples the last kHalfBandHistory of them become the history.
void KeepHistory(double* samples, int n)
{
  // The ranges overlap when n is shorter than the history, hence memmove; n = 0 changes nothing.
  std::memmove(samples, samples + n, kHistoryBytes);
}

// The design stays, so changing the factor needs no new filter design.
void ClearStage(HalfBandStage& stage)
{
  std::memset(stage.low, 0, sizeof stage.low);
  std::memset(stage.even, 0, sizeof stage.even);
  std::memset(stage.odd, 0, sizeof stage.odd);
}

// Splits n pairs of the high-rate stream v into the stage's phases, after their history.
void SplitPhases(HalfBandStage& stage, const double* v, int n)
{
  double* even = stage.even + kHalfBandHistory;
  double* odd = stage.odd + kHalfBandHistory;
  for (int m = 0; m < n; ++m)
  {
    even[m] = v[2 * m];
    odd[m] = v[2 * m + 1];
  }
}

// The same for v delayed by one sample, whose first sample is `carried`, the one before v.
void SplitPhasesDelayed(HalfBandStage& stage, const double* v, int n, double& carried)
{
  double* even = stage.even + kHalfBandHistory;
  double* odd = stage.odd + kHalfBandHistory;
  for (int m = 0; m < n; ++m)
  {
    // With n = 2, v = a b c d and z carried, even gets z b, odd gets a c, and d is carried on.
    even[m] = m == 0 ? carried : v[2 * m - 1];
    odd[m] = v[2 * m];
  }
  if (n > 0)
    carried = v[2 * n - 1];
}

void Decimate(HalfBandStage& stage, int n, double* out)
{
  HalfBandDown(stage.design, stage.even + kHalfBandHistory, stage.odd + kHalfBandHistory, n, out);
  KeepHistory(stage.even, n);
  KeepHistory(stage.odd, n);
}
} // namespace

void DesignOversampler(Oversampler& oversampler, double hostRate)
{
  double passband = kOversampleMaxPassbandShare * hostRate;
  if (passband > kOversamplePassbandHz)
    passband = kOversamplePassbandHz;
  // Band edges are fractions of each stage's higher rate: at 48 kHz the share gives 21768 Hz,
  // capped to 20000, so 20000 / 96000 = 0.208 outside and 0.104 inside.
  oversampler.outer.design = DesignHalfBand(passband / (2.0 * hostRate), kOversampleStopbandDb);
  oversampler.inner.design = DesignHalfBand(passband / (4.0 * hostRate), kOversampleStopbandDb);
  ClearOversamplerHistory(oversampler);
}

void SelectOversampling(Oversampler& oversampler, int factor)
{
  oversampler.factor = factor == 2 || factor == 4 ? factor : 1;
  ClearOversamplerHistory(oversampler);
}

void ClearOversamplerHistory(Oversampler& oversampler)
{
  ClearStage(oversampler.outer);
  ClearStage(oversampler.inner);
  oversampler.carried = 0.0;
}

int OversamplerLatency(const Oversampler& oversampler)
{
  const int outer = oversampler.outer.design.pairs;
  const int inner = oversampler.inner.design.pairs;
  switch (oversampler.factor)
  {
  case 2:
    return 2 * outer - 1;
  case 4:
    // With 10 outer and 4 inner pairs: 20 + 4 - 1 = 23 frames.
    return 2 * outer + inner - 1;
  default:
    return 0;
  }
}

double* OversampleInput(Oversampler& oversampler, const double* in0, const double* in1, int n)
{
  HalfBandStage& outer = oversampler.outer;
  double* sums = outer.low + kHalfBandHistory;
  for (int i = 0; i < n; ++i)
    sums[i] = SanitizeInput(in1[i] + in0[i]);
  if (oversampler.factor == 2)
  {
    HalfBandUp(outer.design, sums, n, oversampler.rated);
  }
  else
  {
    // Every factor but 2 lands here, so factor 1 must not be passed through. The inner stage takes
    // 2 * n samples, hence arrays twice the chunk long.
    HalfBandStage& inner = oversampler.inner;
    double* middle = inner.low + kHalfBandHistory;
    HalfBandUp(outer.design, sums, n, middle);
    HalfBandUp(inner.design, middle, 2 * n, oversampler.rated);
    KeepHistory(inner.low, 2 * n);
  }
  KeepHistory(outer.low, n);
  return oversampler.rated;
}

void DecimateOutput(Oversampler& oversampler, int n, double* out0, double* out1)
{
  HalfBandStage& outer = oversampler.outer;
  if (oversampler.factor == 2)
  {
    SplitPhases(outer, oversampler.rated, n);
  }
  else
  {
    HalfBandStage& inner = oversampler.inner;
    SplitPhases(inner, oversampler.rated, 2 * n);
    Decimate(inner, 2 * n, oversampler.middle);
    SplitPhasesDelayed(outer, oversampler.middle, n, oversampler.carried);
  }
  Decimate(outer, n, out0);
  // Both outputs may be one buffer, which memcpy must not copy onto itself.
  if (out1 != out0)
    std::memcpy(out1, out0, static_cast<size_t>(n) * sizeof(double));
}
