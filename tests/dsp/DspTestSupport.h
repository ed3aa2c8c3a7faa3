#pragma once
// Small helpers shared by the amp's tests: a host that answers nothing, a deterministic
// guitar-like test signal and the frequency response and pole radius of one biquad section.

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "FilterBank.h"
#include "vst/VstAbi.h"

namespace dsptest
{
// The POSIX pi macro is not declared under strict C++17 on MinGW.
constexpr double kPi = 3.14159265358979323846;

// The amp asks its host nothing it needs an answer to.
inline VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
  return 0;
}

// A few partials plus a little noise, with a decaying envelope that restarts every 4000 samples so
// the clippers see both loud attacks and quiet tails.
inline std::vector<double> TestSignal(int frames, double amplitude, uint32_t seed = 1)
{
  std::vector<double> out(static_cast<size_t>(frames));
  uint32_t noise = seed;
  for (int i = 0; i < frames; ++i)
  {
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
    const double tt = i / 44100.0;
    const double env = std::exp(-static_cast<double>(i % 4000) / 1500.0);
    const double tone = std::sin(2 * kPi * 110.0 * tt) + 0.5 * std::sin(2 * kPi * 329.6 * tt) +
                        0.25 * std::sin(2 * kPi * 1318.5 * tt);
    out[static_cast<size_t>(i)] = amplitude * (env * tone + n);
  }
  return out;
}

inline double MagnitudeDb(const FilterBank& f, int k, double hz, double rate)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = f.b0[k] + f.b1[k] * z1 + f.b2[k] * z2;
  const std::complex<double> den = 1.0 + f.a1[k] * z1 + f.a2[k] * z2;
  return 20.0 * std::log10(std::abs(num / den));
}

// Largest magnitude of the roots of z^2 + a1 z + a2.
inline double PoleRadius(const FilterBank& f, int k)
{
  const std::complex<double> a1 = f.a1[k], a2 = f.a2[k];
  const std::complex<double> d = std::sqrt(a1 * a1 - 4.0 * a2);
  return std::max(std::abs((-a1 + d) / 2.0), std::abs((-a1 - d) / 2.0));
}

// The used sections of the bank.
constexpr int kUsedBiquads[] = {0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
} // namespace dsptest
