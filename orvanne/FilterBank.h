#pragma once
// The amp's filters and clippers: one FilterBank of plain coefficient and memory arrays, the
// routines that design its sections, and the per-sample stages of the two channels.
//
// Biquad sections are direct form I with coefficients already divided by a0:
//
//   y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2      (evaluated left to right)
//   x2 <- x1, x1 <- x, y2 <- y1, y1 <- y
//
// One-pole sections are first-order low-passes y = b*x - a*y_prev with b = 1 - p, a = -p.
//
// The evaluation order of every expression below is the sound: changing a grouping changes the
// output in the last bits, so the stages are written exactly in the order they are defined, and
// the block kernel (ProcessAmpBlock) reproduces them bit for bit.
//
// Denormals are kept away by adding kTiny to every filter output passed on as a signal, never by
// changing the processor's floating-point mode.

#include <cmath>

constexpr int kBiquadCount = 32;
constexpr int kOnePoleCount = 8;
constexpr double kTiny = 1e-20;

struct OnePoleBank
{
  double b[kOnePoleCount];
  double a[kOnePoleCount];
  double y[kOnePoleCount];
};

// Section k of the biquad bank is element k of each of the nine arrays. Sections 0-5, 8, 10-21 and
// one-pole sections A0-A2, B0-B2 are used; the rest stay zero.
struct FilterBank
{
  double b0[kBiquadCount];
  double b1[kBiquadCount];
  double b2[kBiquadCount];
  double a1[kBiquadCount];
  double a2[kBiquadCount];
  double x1[kBiquadCount];
  double x2[kBiquadCount];
  double y1[kBiquadCount];
  double y2[kBiquadCount];
  OnePoleBank poleA;
  OnePoleBank poleB;
};

enum class FilterKind
{
  LowPass,
  HighPass,
  Peaking,
  LowShelf,
  HighShelf
};

// Fixed places of the sections in the bank.
enum BiquadSection
{
  kInputLowPass = 0,
  kClipLowPass = 1,
  kClipShelf = 2,
  kHighGainHighPass = 3,
  kHighGainLowPass = 4,
  kHighGainShelf = 5,
  kToneLow = 8,
  kToneHigh = 10,
  kVoicingFirst = 11,
  kVoicingLast = 18,
  kCleanHighPass = 19,
  kCleanLowPass = 20,
  kCleanShelf = 21
};

// Designs biquad section k (f0 and rate in Hz, bandwidth in octaves for LowPass, HighPass and
// Peaking, gain in dB for Peaking and the shelves). The section's memories are left as they are.
// A design that comes out non-finite or not strictly stable (a corner at, near or above the
// Nyquist frequency) is redone with the corner at kMaxCornerRatio * rate; every other design,
// including a stable one with its corner above Nyquist, is kept exactly as given.
void DesignSection(FilterBank& bank, FilterKind kind, int k, double f0, double bandwidth,
                   double gainDb, double rate);
constexpr double kMaxCornerRatio = 0.45;

// One-pole low-pass i of a pole bank with corner fc: p = e^(-2*pi*fc/rate), b = 1 - p, a = -p.
void DesignOnePole(OnePoleBank& bank, int i, double fc, double rate);

// The two tone controls, low and high from 0 to 1: a 500 Hz low shelf of -6..+6 dB (section 8)
// and a two-octave 6000 Hz peak of -9..+9 dB (section 10).
void DesignToneLow(FilterBank& bank, double low, double rate);
void DesignToneHigh(FilterBank& bank, double high, double rate);

// Zeroes every section's memories and keeps its coefficients: the bank then sounds as one just
// designed.
void ClearFilterMemories(FilterBank& bank);

// Clears every coefficient and memory, then designs every used section at the given rate.
void DesignFilterBank(FilterBank& bank, double rate, double low, double high);

// Output gain for Level 0..1: the upper quarter of an exponential taper, 0 at Level 0 and
// 0.0585260 (-24.65 dB) at Level 1.
extern const double kLevelNorm;  // 1 / (1 - e^-3)
double LevelGain(double level);

// The only nonlinearity: slope 5 at zero, +-0.5 from |d| = 0.2 on. A NaN gives 0.5 with its sign.
// Written with selects rather than branches: a signal near the knee would mispredict them.
inline double SoftClip(double d)
{
  const double magnitude = std::fabs(d);
  const double inner = (1.0 - magnitude / 0.4) * d * 0.5 * 10.0;
  const double rail = std::copysign(0.5, d);  // only reached with |d| >= 0.2, so -0 never matters
  return magnitude < 0.2 ? inner : rail;
}

// A non-finite input sample would stay in the recursive memories for good; it enters as silence.
// Finite samples pass unchanged (s - s is 0 only for them).
inline double SanitizeInput(double s)
{
  return (s - s == 0.0) ? s : 0.0;
}

// Written once for scalars and for the block kernels' vectors of sections, so that all evaluate
// in the same order. Internal linkage: each kernel's translation unit has its own copy, built
// for its own instruction set.
template <class T>
static inline T BiquadOutput(T b0, T b1, T b2, T a1, T a2, T x, T x1, T x2, T y1, T y2)
{
  return b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
}

template <class T>
static inline T OnePoleOutput(T b, T a, T x, T yPrev)
{
  return b * x - a * yPrev;
}

// One step of biquad section k; returns the raw output the section also keeps.
inline double Step(FilterBank& f, int k, double x)
{
  const double y = BiquadOutput<double>(f.b0[k], f.b1[k], f.b2[k], f.a1[k], f.a2[k], x, f.x1[k],
                                        f.x2[k], f.y1[k], f.y2[k]);
  f.x2[k] = f.x1[k];
  f.x1[k] = x;
  f.y2[k] = f.y1[k];
  f.y1[k] = y;
  return y;
}

inline double OnePole(OnePoleBank& p, int i, double x)
{
  const double y = OnePoleOutput<double>(p.b[i], p.a[i], x, p.y[i]);
  p.y[i] = y;
  return y;
}

// Fixed gains of the stages.
constexpr double kDirtyClipGain = 32.4;
constexpr double kDoubleClipMix = -0.07;
constexpr double kDoubleClipScale = 0.6;
constexpr double kHighGainScale = 2.55;
constexpr double kCleanDirectScale = 10.0;

inline double CleanClipGain(double drive) { return 1.0 + 3.8 * drive; }
inline double DoubleClipGain(double drive) { return 3.0 + 75.0 * drive; }
inline double HighGainGain(double drive) { return 500.0 * drive; }

// The high-passed part of x is amplified, clipped, added back and the sum low-passed and brightened.
inline double ClipStage(FilterBank& f, double x, double gain, bool dirty)
{
  const double u = Step(f, kClipLowPass, x) + kTiny;
  const double l = OnePole(f.poleB, 0, u);
  const double d = (u - l + kTiny) * gain;
  const double q = SoftClip(d);
  const double v = OnePole(f.poleA, 0, u + q) + kTiny;
  const double y = Step(f, kClipShelf, v);
  return dirty ? y + kTiny : 3.0 * y + 3.0 * kTiny;
}

// Dirty channel: the clipper twice in succession, low-passed, minus a little of its high part.
inline double DoubleClipStage(FilterBank& f, double x, double gain)
{
  const double w = OnePole(f.poleA, 1, x) + kTiny;
  const double l = OnePole(f.poleB, 1, w);
  const double d = gain * (w - l + kTiny);
  const double q = SoftClip(SoftClip(d));
  const double p = OnePole(f.poleA, 2, q) + kTiny;
  const double n = OnePole(f.poleB, 2, q);
  return ((q - n + kTiny) * kDoubleClipMix + p) * kDoubleClipScale;
}

// Dirty channel, fed with the unfiltered sum: a band around 700 Hz driven hard into the clipper.
inline double HighGainStage(FilterBank& f, double s, double gain)
{
  double y = Step(f, kHighGainHighPass, s) + kTiny;
  y = Step(f, kHighGainLowPass, y);
  const double d = gain * (y + kTiny);
  const double q = SoftClip(d);
  y = Step(f, kHighGainShelf, q);
  return (y + kTiny) * kHighGainScale;
}

// Clean channel, fed with the unfiltered sum: band-limited and brightened, no clipping.
inline double CleanDirectStage(FilterBank& f, double s)
{
  double y = Step(f, kCleanHighPass, s) + kTiny;
  y = Step(f, kCleanLowPass, y) + kTiny;
  y = Step(f, kCleanShelf, y);
  return (y + kTiny) * kCleanDirectScale;
}

// The fixed eight-band voicing equaliser after the tone controls.
inline double ToneChain(FilterBank& f, double t)
{
  for (int k = kVoicingFirst; k <= kVoicingLast; ++k)
    t = Step(f, k, t) + kTiny;
  return t;
}

enum class AmpChannel
{
  Clean = 0,
  Dirty = 1
};

// One frame of a channel's network on the sanitised input sum s, up to the mix the level scales.
inline double NetworkOutput(FilterBank& f, AmpChannel channel, double s, double drive)
{
  const double F = Step(f, kInputLowPass, s) + kTiny;
  if (channel == AmpChannel::Dirty)
  {
    const double a = HighGainStage(f, s, HighGainGain(drive));
    const double b = ClipStage(f, F, kDirtyClipGain, true);
    const double c = DoubleClipStage(f, F, DoubleClipGain(drive));
    return (b + a) + c;
  }
  const double d = CleanDirectStage(f, s);
  const double b = ClipStage(f, F, CleanClipGain(drive), false);
  return b + d;
}

// One frame of the tone controls and the voicing equaliser on the levelled mix.
inline double ToneOutput(FilterBank& f, double m)
{
  double t = Step(f, kToneLow, m) + kTiny;
  t = Step(f, kToneHigh, t) + kTiny;
  return ToneChain(f, t);
}

// What the chain reads besides the bank; fixed for one block.
struct AmpSettings
{
  AmpChannel channel;
  double levelGain;
  double drive;
};

// The sections fed with the raw input sum (0, 3 and 19) get no kTiny floor in their own memories,
// so after a long digital silence those decay into denormals and every step on them turns slow.
// A memory below kFlushBelow is set to zero at the start of each block: nothing that small can
// change an output, which never falls below the kTiny floor.
constexpr double kFlushBelow = 1e-100;
void FlushDecayedMemories(FilterBank& bank);

// Runs `frames` samples of the mono chain on in1[i] + in0[i] and writes the result to both
// outputs. Outputs may be the same buffers as the inputs. frames <= 0 touches nothing. Starts with
// FlushDecayedMemories, then runs the build of the kernel that AmpKernel.h has selected.
void ProcessAmpBlock(FilterBank& bank, const AmpSettings& settings, const double* in0,
                     const double* in1, double* out0, double* out1, int frames);
