#include "BiquadFit.h"

#include <cmath>

namespace
{
constexpr int kUnknowns = 5; // b0, b1, b2, a1, a2
constexpr int kRows = 2 * kFitPoints; // each point's real and imaginary part
// Passes of the iteration; the response error settles within four or five.
constexpr int kPasses = 6;

// A least-squares problem of kRows equations, stored by column.
struct LeastSquares
{
  double column[kUnknowns][kRows];
  double rhs[kRows];
};

// Solves min |column * x - rhs| by Householder QR after scaling every column to unit length.
// False when a column is zero or not finite.
bool Solve(LeastSquares& ls, double (&x)[kUnknowns])
{
  double scale[kUnknowns];
  for (int c = 0; c < kUnknowns; ++c)
  {
    double sum = 0.0;
    for (double v : ls.column[c])
      sum += v * v;
    const double norm = std::sqrt(sum);
    if (!(norm > 0.0) || !std::isfinite(norm))
      return false;
    scale[c] = 1.0 / norm;
    for (double& v : ls.column[c])
      v *= scale[c];
  }
  // Reflect columns c.. of rows c.. onto the diagonal; the right-hand side goes with them.
  double diagonal[kUnknowns];
  for (int c = 0; c < kUnknowns; ++c)
  {
    double* v = ls.column[c];
    double sum = 0.0;
    for (int r = c; r < kRows; ++r)
      sum += v[r] * v[r];
    const double norm = std::sqrt(sum);
    if (!(norm > 0.0))
      return false;
    const double alpha = v[c] > 0.0 ? -norm : norm;
    v[c] -= alpha; // v is now the reflection's vector
    double vv = 0.0;
    for (int r = c; r < kRows; ++r)
      vv += v[r] * v[r];
    auto reflect = [&](double* w) {
      double dot = 0.0;
      for (int r = c; r < kRows; ++r)
        dot += v[r] * w[r];
      const double f = 2.0 * dot / vv;
      for (int r = c; r < kRows; ++r)
        w[r] -= f * v[r];
    };
    for (int later = c + 1; later < kUnknowns; ++later)
      reflect(ls.column[later]);
    reflect(ls.rhs);
    diagonal[c] = alpha;
  }
  for (int c = kUnknowns - 1; c >= 0; --c)
  {
    double sum = ls.rhs[c];
    for (int later = c + 1; later < kUnknowns; ++later)
      sum -= ls.column[later][c] * x[later];
    x[c] = sum / diagonal[c];
  }
  for (int c = 0; c < kUnknowns; ++c)
    x[c] *= scale[c];
  return true;
}
} // namespace

void SetFitFrequencies(FitGrid& grid, const double* hz, double rate)
{
  constexpr double kTwoPi = 6.283185307179586476925;
  for (int i = 0; i < kFitPoints; ++i)
  {
    grid.theta[i] = kTwoPi * hz[i] / rate;
    grid.z1[i] = std::polar(1.0, -grid.theta[i]);
    grid.z2[i] = grid.z1[i] * grid.z1[i];
  }
}

bool IsStableBiquad(const BiquadCoefficients& c)
{
  const double sum = c.b0 + c.b1 + c.b2 + c.a1 + c.a2;
  return std::isfinite(sum) && std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 + c.a2;
}

double FitError(const FitGrid& grid, const std::complex<double>* wanted, const BiquadCoefficients& c)
{
  double sum = 0.0;
  for (int i = 0; i < kFitPoints; ++i)
    sum += grid.weight[i] * std::norm(BiquadResponse(c, grid.z1[i], grid.z2[i]) / wanted[i] - 1.0);
  return sum;
}

bool FitBiquad(const FitGrid& grid, const std::complex<double>* wanted,
               const BiquadCoefficients& start, BiquadCoefficients& fitted)
{
  LeastSquares ls;
  // The error counted is relative to the wanted response.
  double relative[kFitPoints];
  for (int i = 0; i < kFitPoints; ++i)
    relative[i] = grid.weight[i] / std::sqrt(std::norm(wanted[i]));
  double a1 = start.a1, a2 = start.a2;
  double x[kUnknowns] = {};
  for (int pass = 0; pass < kPasses; ++pass)
  {
    for (int i = 0; i < kFitPoints; ++i)
    {
      const std::complex<double> z1 = grid.z1[i], z2 = grid.z2[i], t = wanted[i];
      const double w = relative[i] / std::sqrt(std::norm(1.0 + a1 * z1 + a2 * z2));
      const std::complex<double> row[kUnknowns] = {w, w * z1, w * z2, -w * t * z1, -w * t * z2};
      for (int c = 0; c < kUnknowns; ++c)
      {
        ls.column[c][2 * i] = row[c].real();
        ls.column[c][2 * i + 1] = row[c].imag();
      }
      ls.rhs[2 * i] = (w * t).real();
      ls.rhs[2 * i + 1] = (w * t).imag();
    }
    if (!Solve(ls, x))
      return false;
    a1 = x[3];
    a2 = x[4];
  }
  const BiquadCoefficients c = {x[0], x[1], x[2], x[3], x[4]};
  if (!IsStableBiquad(c) || !(FitError(grid, wanted, c) < FitError(grid, wanted, start)))
    return false;
  fitted = c;
  return true;
}
