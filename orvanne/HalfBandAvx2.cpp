// The half-band steps with four outputs per vector, compiled for AVX2 (without FMA) in an object
// of its own, like the block kernel's 4-lane builds.

#include <immintrin.h>

#include "HalfBandLoops.h"

namespace
{
typedef double Lanes4 __attribute__((vector_size(32)));

void Interleave4(double* y, Lanes4 filtered, Lanes4 delayed)
{
  // f0 d0 f2 d2 | f1 d1 f3 d3, then the 128-bit halves put in order.
  const __m256d low = _mm256_unpacklo_pd(filtered, delayed);
  const __m256d high = _mm256_unpackhi_pd(filtered, delayed);
  _mm256_storeu_pd(y, _mm256_permute2f128_pd(low, high, 0x20));
  _mm256_storeu_pd(y + 4, _mm256_permute2f128_pd(low, high, 0x31));
}
} // namespace

void RunHalfBandAvx2(const HalfBandDesign& design, HalfBandStep step, const double* in, const double* odd, int n,
                     double* out)
{
  if (step == HalfBandStep::Up)
    halfband_loops::Up<Lanes4>(design, in, n, out, Interleave4);
  else
    halfband_loops::Down<Lanes4>(design, in, odd, n, out);
}
