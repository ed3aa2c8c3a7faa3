#pragma once
// What a click leaves: the part of a signal above a corner frequency, through six cascaded
// second-order Butterworth high-passes (72 dB per octave below the corner), and the peak and
// energy of a stretch of it.

#include <algorithm>
#include <cmath>
#include <vector>

inline std::vector<double> Above(const std::vector<double>& x, double hz, double rate)
{
  constexpr int kSections = 6;
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 + std::cos(w)) / 2.0 / a0, b1 = -(1.0 + std::cos(w)) / a0, b2 = b0;
  const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  double x1[kSections] = {}, x2[kSections] = {}, y1[kSections] = {}, y2[kSections] = {};
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i)
  {
    double v = x[i];
    for (int k = 0; k < kSections; ++k)
    {
      const double out = b0 * v + b1 * x1[k] + b2 * x2[k] - a1 * y1[k] - a2 * y2[k];
      x2[k] = x1[k];
      x1[k] = v;
      y2[k] = y1[k];
      y1[k] = out;
      v = out;
    }
    y[i] = v;
  }
  return y;
}

inline double Energy(const std::vector<double>& x)
{
  double e = 0.0;
  for (double v : x)
    e += v * v;
  return e;
}

inline double PeakIn(const std::vector<double>& x, int from, int to)
{
  double peak = 0.0;
  for (int i = std::max(from, 0); i < to && i < static_cast<int>(x.size()); ++i)
    peak = std::max(peak, std::fabs(x[static_cast<size_t>(i)]));
  return peak;
}
