#pragma once
// Fits one biquad section to a wanted frequency response: the coefficients whose response on a
// grid of frequencies comes closest, in relative terms, to given complex values. The amp uses it
// to make sections that run at a multiple of the host's rate sound, within the audio band, as
// the sections designed at the host's rate do (MatchedFilterBank).
//
// The fit is Steiglitz-McBride: each pass solves the linear least-squares problem
// B - T*A = 0 (T the wanted response, B and A the section's numerator and denominator),
// weighted by the last pass's 1/|A|, which turns the equation error into the error of the
// response itself once the passes settle. Each problem is solved by Householder QR on scaled
// columns: at low frequencies and high rates the five columns are nearly parallel, and the
// normal equations would square a condition number that reaches 1e9 there.

#include <complex>

struct BiquadCoefficients
{
  double b0, b1, b2, a1, a2;
};

// Points of every fit; enough for a biquad's five coefficients over a log-spaced audio band.
constexpr int kFitPoints = 96;

// The frequencies of a fit as angles at the rate the fitted section runs, each with a weight.
struct FitGrid
{
  double theta[kFitPoints];
  std::complex<double> z1[kFitPoints]; // e^(-j theta)
  std::complex<double> z2[kFitPoints]; // e^(-2j theta)
  double weight[kFitPoints];
};

// Fills theta, z1 and z2 for frequencies (Hz) at a rate; the weights are the caller's.
void SetFitFrequencies(FitGrid& grid, const double* hz, double rate);

inline std::complex<double> BiquadResponse(const BiquadCoefficients& c, std::complex<double> z1,
                                           std::complex<double> z2)
{
  return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// Finite, with both poles strictly inside the unit circle (the stability triangle).
bool IsStableBiquad(const BiquadCoefficients& c);

// The weighted sum of squared relative errors of a section's response against `wanted`.
double FitError(const FitGrid& grid, const std::complex<double>* wanted, const BiquadCoefficients& c);

// The section that best matches `wanted` (kFitPoints values, none zero) on the grid, starting
// from `start`, whose poles weight the first pass. False, with `fitted` untouched, when no
// stable section comes out closer to `wanted` (by FitError) than `start` is; so a fit never makes
// a design worse, even where the problem is beyond the solver (near-parallel columns at rates far
// above the grid's frequencies).
bool FitBiquad(const FitGrid& grid, const std::complex<double>* wanted,
               const BiquadCoefficients& start, BiquadCoefficients& fitted);
