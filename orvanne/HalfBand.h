#pragma once
// Half-band low-pass filters for changing a rate by two, designed here, and their polyphase up-
// and down-sampling steps.
//
// A half-band filter h of length 4K - 1 is linear phase, symmetric about its centre tap
// c = 2K - 1, which is 1/2, and zero at every other even distance from the centre. Split into the
// high rate's two phases, each direction runs one branch of 2K symmetric taps (K multiplications
// per low-rate sample, the taps folded in pairs) beside a pure delay:
//
//   up    y[2m]     = sum_{t<2K} g[t] x[m - t]                    g[t] = 2 h[2t]
//         y[2m + 1] = x[m - (K - 1)]
//   down  y[m]      = sum_{t<2K} d[t] v[2(m - t)] + v[2(m - K) + 1] / 2      d[t] = h[2t]
//
// Each direction delays by c high-rate samples, so a round trip (up, then down) delays by
// 4K - 2 high-rate samples: exactly 2K - 1 low-rate samples, for every design.
//
// The branch sums are evaluated in one order everywhere, acc = k[0](a[0] + b[0]), then
// acc = acc + k[t](a[t] + b[t]) for t = 1 .. K-1, with a[t] the tap t samples back and b[t] the one
// 2K - 1 - t back. The steps run two outputs at a time in SSE2 code or, where the amp's block
// kernel runs a 4-lane build (AmpKernel.h), four at a time in AVX2 code: every build gives the
// same bits (HalfBandLoops.h).

constexpr int kMaxHalfBandPairs = 32;
// Low-rate samples before the first new one that the steps read.
constexpr int kHalfBandHistory = 2 * kMaxHalfBandPairs - 1;

struct HalfBandDesign
{
  int pairs = 0; // K
  // g[t] and d[t] for t < K; the branch's other half mirrors them.
  double up[kMaxHalfBandPairs] = {};
  double down[kMaxHalfBandPairs] = {};
};

// Kaiser-windowed design with the passband up to `pass` (a share of the filter's own, high rate,
// below 1/4), the stopband from 1/2 - `pass`, and at least `attenuationDb` (21 dB or more) of
// stopband rejection, measured on the design: the pairs start at Kaiser's estimate and grow until
// it holds, up to kMaxHalfBandPairs. Scaled so each branch's taps sum to exactly one: DC passes
// both phases alike.
HalfBandDesign DesignHalfBand(double pass, double attenuationDb);

// The low-rate delay of a round trip through a design: 2K - 1.
inline int HalfBandRoundTripDelay(const HalfBandDesign& design) { return 2 * design.pairs - 1; }

// Upsamples n samples at x (with x[-(2K-1)] .. x[-1] the previous ones) into 2n samples at y.
void HalfBandUp(const HalfBandDesign& design, const double* x, int n, double* y);

// Downsamples into n samples at y the high-rate stream split into its phases: even[m] = v[2m],
// odd[m] = v[2m + 1], with even[-(2K-1)] .. even[-1] and odd[-K] .. odd[-1] the previous ones.
void HalfBandDown(const HalfBandDesign& design, const double* even, const double* odd, int n, double* y);

