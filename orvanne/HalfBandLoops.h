#pragma once
// The half-band steps' loops, written once for vectors of two and of four outputs: HalfBand.cpp
// builds them with two lanes (SSE2, which every x86 CPU has), HalfBandAvx2.cpp with four. Every
// lane evaluates the branch sum of HalfBand.h in the one order, and the outputs after the last
// whole vector take the same operations one at a time, so all builds give the same bits.
// Internal linkage: each translation unit has its own copy, built for its own instruction set.

#include <cstring>

#include "HalfBand.h"

// The AVX2 build of the two steps (HalfBandAvx2.cpp), for CPUs that AmpKernelUsable says run it;
// `odd` is for Down only.
enum class HalfBandStep
{
  Up,
  Down
};
void RunHalfBandAvx2(const HalfBandDesign& design, HalfBandStep step, const double* in, const double* odd, int n,
                     double* out);

namespace halfband_loops
{
template <class V>
static inline V Load(const double* p)
{
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
static inline void Store(double* p, V v)
{
  std::memcpy(p, &v, sizeof v);
}

// The branch sum for the output whose newest tap is `newest`.
template <class V>
static inline V BranchSum(const double* k, int pairs, const double* newest)
{
  const double* oldest = newest - (2 * pairs - 1);
  V acc = k[0] * (Load<V>(newest) + Load<V>(oldest));
  for (int t = 1; t < pairs; ++t)
    acc = acc + k[t] * (Load<V>(newest - t) + Load<V>(oldest + t));
  return acc;
}

// `Lanes` is a GCC vector of doubles; `Interleave` stores a vector of filtered outputs and one of
// delayed inputs as the high-rate stream, filtered first: f0 d0 f1 d1 ...
template <class Lanes, class Interleave>
static inline void Up(const HalfBandDesign& design, const double* x, int n, double* y, Interleave interleave)
{
  constexpr int kLanes = sizeof(Lanes) / sizeof(double);
  const int pairs = design.pairs;
  const int delay = pairs - 1;
  int m = 0;
  for (; m + kLanes <= n; m += kLanes)
    interleave(y + 2 * m, BranchSum<Lanes>(design.up, pairs, x + m), Load<Lanes>(x + m - delay));
  for (; m < n; ++m)
  {
    y[2 * m] = BranchSum<double>(design.up, pairs, x + m);
    y[2 * m + 1] = x[m - delay];
  }
}

template <class Lanes>
static inline void Down(const HalfBandDesign& design, const double* even, const double* odd, int n, double* y)
{
  constexpr int kLanes = sizeof(Lanes) / sizeof(double);
  const int pairs = design.pairs;
  int m = 0;
  for (; m + kLanes <= n; m += kLanes)
    Store(y + m, BranchSum<Lanes>(design.down, pairs, even + m) + 0.5 * Load<Lanes>(odd + m - pairs));
  for (; m < n; ++m)
    y[m] = BranchSum<double>(design.down, pairs, even + m) + 0.5 * odd[m - pairs];
}
} // namespace halfband_loops
