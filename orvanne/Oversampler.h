#pragma once
// Runs the amp at two or four times the host's rate: the input sum goes up through one half-band
// stage (2x) or two in cascade (4x), the amp renders it at the high rate, and the result comes
// back down through the same stages. Plain buffers sized for kOversampleChunk host frames, so
// nothing is allocated while audio runs; the designs are made once per host rate.
//
// Linear phase rather than minimum phase: the round trip delays every frequency alike, so a host
// that compensates the reported latency lines the result up with other tracks (and a bypassed
// instance with the processed one) at every frequency, and the delay is a whole number of host
// frames, which the latency the plug-in reports is exactly; a minimum-phase design would be
// shorter but delay each frequency differently, by amounts no whole number describes. The delay:
//   2x  2Ka - 1                     (Ka: pairs of the outer stage, host <-> 2x)
//   4x  2Ka + Kb - 1                (Kb: pairs of the inner stage, 2x <-> 4x)
// The inner stage's own round trip, 2Kb - 1 samples at 2x, is odd; one more sample of delay at
// 2x, taken where the down path splits the 2x stream into its phases, makes the whole a multiple
// of two 2x samples: a whole host frame.

#include "HalfBand.h"

// The most latency any design reports (4x, both stages at their longest).
constexpr int kMaxOversamplerLatency = 3 * kMaxHalfBandPairs - 1;

// Host frames one pass of OversampleInput and DecimateOutput takes at most.
constexpr int kOversampleChunk = 256;

// The audio band every design keeps flat: up to 20 kHz, or below 0.4535 of the host rate where
// that is lower (20 kHz at 44.1 kHz), so the transition band fits under the host's half rate.
// Higher host rates get gentler, shorter filters and less latency.
constexpr double kOversamplePassbandHz = 20000.0;
constexpr double kOversampleMaxPassbandShare = 0.4535;
// 60 dB: the Dirty channel's aliases (2.5 kHz at Drive 1) measured the same to 0.01 dB as with
// 70 dB, whose longer filters cost 12 more frames of latency at 44.1 kHz and a tenth more time.
constexpr double kOversampleStopbandDb = 60.0;

// One 2x stage, both directions. Each array holds kHalfBandHistory samples of history, then the
// new ones.
struct HalfBandStage
{
  HalfBandDesign design;
  // The up step's low-rate input.
  double low[kHalfBandHistory + 2 * kOversampleChunk];
  // The down step's high-rate input, split into its even and odd phases.
  double even[kHalfBandHistory + 2 * kOversampleChunk];
  double odd[kHalfBandHistory + 2 * kOversampleChunk];
};

struct Oversampler
{
  int factor = 1; // 1, 2 or 4
  HalfBandStage outer; // host <-> 2x
  HalfBandStage inner; // 2x <-> 4x
  // The amp's signal at the high rate.
  double rated[4 * kOversampleChunk];
  // 4x: the inner stage's output at 2x, and its last sample, delayed into the next pass.
  double middle[2 * kOversampleChunk];
  double carried;
};

// Designs both stages for the host rate (positive, finite) and clears every history.
void DesignOversampler(Oversampler& oversampler, double hostRate);

// Selects 1 (off), 2 or 4 times the host's rate (any other factor means 1) and clears every
// history, so the first pass sounds as a fresh instance's would.
void SelectOversampling(Oversampler& oversampler, int factor);

void ClearOversamplerHistory(Oversampler& oversampler);

// The host frames the round trip at the selected factor delays by: 0 at 1.
int OversamplerLatency(const Oversampler& oversampler);

// The amp's input at the high rate for the next n <= kOversampleChunk host frames: in1[i] +
// in0[i], non-finite sums as silence, up by the selected factor into `rated`, which it returns
// (factor * n samples).
double* OversampleInput(Oversampler& oversampler, const double* in0, const double* in1, int n);

// Brings the n host frames' worth of `rated` back to the host rate, into both outputs.
void DecimateOutput(Oversampler& oversampler, int n, double* out0, double* out1);
