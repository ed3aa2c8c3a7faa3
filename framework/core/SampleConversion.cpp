/*
 * Converts sample blocks between float and double, four at a time under SSE2, with a plain loop
 * finishing the remainder or doing all the work elsewhere. For 10 frames the vector loop covers 0
 * to 7 and the scalar loop 8 and 9.
 */
#include "SampleConversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void WidenSamples(const float* source, double* target, int frames)
{
  int s = 0;
#if defined(__SSE2__)
  for (; s + 4 <= frames; s += 4)
  {
    const __m128 f = _mm_loadu_ps(source + s);
    _mm_storeu_pd(target + s, _mm_cvtps_pd(f));
    // The conversion widens only the two low floats, so movehl first brings the upper pair down.
    _mm_storeu_pd(target + s + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
  }
#endif
  for (; s < frames; ++s)
    target[s] = source[s];
}

#if defined(__SSE2__)
namespace
{
__m128 NarrowFour(const double* source)
{
  return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(source)), _mm_cvtpd_ps(_mm_loadu_pd(source + 2)));
}
} // namespace
#endif

void NarrowSamples(const double* source, float* target, int frames)
{
  int s = 0;
#if defined(__SSE2__)
  for (; s + 4 <= frames; s += 4)
    _mm_storeu_ps(target + s, NarrowFour(source + s));
#endif
  for (; s < frames; ++s)
    target[s] = static_cast<float>(source[s]);
}

void AccumulateSamples(const double* source, float* target, int frames)
{
  int s = 0;
#if defined(__SSE2__)
  // The loads and stores are the unaligned kind, so buffers may start at any sample.
  for (; s + 4 <= frames; s += 4)
    _mm_storeu_ps(target + s, _mm_add_ps(_mm_loadu_ps(target + s), NarrowFour(source + s)));
#endif
  for (; s < frames; ++s)
    target[s] += static_cast<float>(source[s]);
}
