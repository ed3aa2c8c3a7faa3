#include "HalfBand.h"

#include <algorithm>
#include <cmath>

#include "AmpKernel.h"
#include "HalfBandLoops.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The zeroth-order modified Bessel function of the first kind, by its power series, whose terms
// are all positive: summed until they no longer change the sum.
double BesselI0(double x)
{
  const double q = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 500; ++k)
  {
    term *= q / (static_cast<double>(k) * k);
    if (term < sum * 1e-17)
      break;
    sum += term;
  }
  return sum;
}

// Kaiser's shape parameter for a stopband rejection of `a` dB.
double KaiserBeta(double a)
{
  if (a > 50.0)
    return 0.1102 * (a - 8.7);
  return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
}

HalfBandDesign KaiserHalfBand(int pairs, double beta)
{
  HalfBandDesign design;
  design.pairs = pairs;
  const double half = 2.0 * pairs - 1.0; // the centre's distance from either end
  const double norm = BesselI0(beta);
  double sum = 0.0;
  for (int t = 0; t < pairs; ++t)
  {
    const double n = 2.0 * t - half; // odd, from -(2K-1) to -1
    const double ratio = n / half;
    const double window = BesselI0(beta * std::sqrt(1.0 - ratio * ratio)) / norm;
    design.up[t] = 2.0 * std::sin(kPi * n / 2.0) / (kPi * n) * window;
    sum += design.up[t];
  }
  for (int t = 0; t < pairs; ++t)
  {
    design.up[t] /= 2.0 * sum;
    design.down[t] = design.up[t] / 2.0;
  }
  return design;
}

// The largest response, in dB, from `stop` (a share of the filter's rate) to half the rate, on a
// grid fine enough for the stopband's lobes: the zero-phase response is 1/2 plus each tap
// h[2t] = down[t] at its odd distance from the centre, twice.
double StopbandPeakDb(const HalfBandDesign& design, double stop)
{
  constexpr int kPoints = 1024;
  double peak = 0.0;
  for (int i = 0; i <= kPoints; ++i)
  {
    const double share = stop + (0.5 - stop) * i / kPoints;
    double h = 0.5;
    for (int t = 0; t < design.pairs; ++t)
      h += 2.0 * design.down[t] * std::cos(2.0 * kPi * share * (2 * design.pairs - 1 - 2 * t));
    peak = std::max(peak, std::fabs(h));
  }
  return 20.0 * std::log10(peak);
}

} // namespace

HalfBandDesign DesignHalfBand(double pass, double attenuationDb)
{
  const double a = attenuationDb < 21.0 ? 21.0 : attenuationDb;
  // Kaiser's estimate of the length falls a few dB short for short filters: it is where the
  // search starts, and pairs are added until the stopband meets the rejection asked for.
  const double transition = kPi * (1.0 - 4.0 * pass);
  const double length = (a - 7.95) / (2.285 * transition) + 1.0;
  int pairs = static_cast<int>(std::ceil((length + 1.0) / 4.0));
  pairs = pairs < 1 ? 1 : pairs > kMaxHalfBandPairs ? kMaxHalfBandPairs : pairs;
  HalfBandDesign design = KaiserHalfBand(pairs, KaiserBeta(a));
  while (design.pairs < kMaxHalfBandPairs && StopbandPeakDb(design, 0.5 - pass) > -a)
    design = KaiserHalfBand(design.pairs + 1, KaiserBeta(a));
  return design;
}


namespace
{
typedef double Lanes2 __attribute__((vector_size(16)));
typedef long long LaneIndex2 __attribute__((vector_size(16)));

void Interleave2(double* y, Lanes2 filtered, Lanes2 delayed)
{
  halfband_loops::Store(y, __builtin_shuffle(filtered, delayed, LaneIndex2{0, 2}));
  halfband_loops::Store(y + 2, __builtin_shuffle(filtered, delayed, LaneIndex2{1, 3}));
}

bool UseFourLanes()
{
#if defined(ORV_AVX2_KERNEL)
  return SelectedAmpKernel() != AmpKernel::Sse2;
#else
  return false;
#endif
}
} // namespace

void HalfBandUp(const HalfBandDesign& design, const double* x, int n, double* y)
{
#if defined(ORV_AVX2_KERNEL)
  if (UseFourLanes())
    return RunHalfBandAvx2(design, HalfBandStep::Up, x, nullptr, n, y);
#endif
  halfband_loops::Up<Lanes2>(design, x, n, y, Interleave2);
}

void HalfBandDown(const HalfBandDesign& design, const double* even, const double* odd, int n, double* y)
{
#if defined(ORV_AVX2_KERNEL)
  if (UseFourLanes())
    return RunHalfBandAvx2(design, HalfBandStep::Down, even, odd, n, y);
#endif
  halfband_loops::Down<Lanes2>(design, even, odd, n, y);
}
