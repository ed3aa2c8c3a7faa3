#include "FilterBank.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "AmpKernel.h"
#include "AmpKernel4Lane.h"

const double kLevelNorm = 1.0 / (1.0 - std::exp(-3.0));

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Calls f(array, length) on each array of section memories: every biquad's x1, x2, y1, y2 and
// every one-pole's y.
template <class F>
void ForEachMemoryArray(FilterBank& bank, F&& f)
{
  for (double* v : {bank.x1, bank.x2, bank.y1, bank.y2})
    f(v, kBiquadCount);
  f(bank.poleA.y, kOnePoleCount);
  f(bank.poleB.y, kOnePoleCount);
}

// The low shelf's two constants are single-precision figures; widening keeps their exact value.
const double kShelfCosineScale = static_cast<double>(0.41f);
const double kShelfQ = static_cast<double>(1.41f);

struct SectionDesign
{
  int section;
  FilterKind kind;
  double f0;
  double bandwidth;
  double gainDb;
};

// Every section whose design depends on the sample rate only.
constexpr SectionDesign kFixedSections[] = {
    {kInputLowPass, FilterKind::LowPass, 650.0, 1.4, 0.0},
    {kClipLowPass, FilterKind::LowPass, 2000.0, 1.4, 0.0},
    {kClipShelf, FilterKind::HighShelf, 3100.0, 0.0, 12.0},
    {kHighGainHighPass, FilterKind::HighPass, 730.0, 1.4, 0.0},
    {kHighGainLowPass, FilterKind::LowPass, 650.0, 1.4, 0.0},
    {kHighGainShelf, FilterKind::HighShelf, 9000.0, 0.0, -24.0},
    // The voicing equaliser.
    {11, FilterKind::LowShelf, 700.0, 0.0, 9.0},
    {12, FilterKind::Peaking, 60.0, 1.0, 19.0},
    {13, FilterKind::Peaking, 3000.0, 1.8, 16.5},
    {14, FilterKind::Peaking, 750.0, 1.0, 5.7},
    {15, FilterKind::Peaking, 1200.0, 0.5, 2.7},
    {16, FilterKind::Peaking, 3500.0, 0.4, 2.4},
    {17, FilterKind::Peaking, 200.0, 2.0, 10.0},
    {18, FilterKind::Peaking, 430.0, 1.4, -4.5},
    {kCleanHighPass, FilterKind::HighPass, 120.0, 1.4, 0.0},
    {kCleanLowPass, FilterKind::LowPass, 6150.0, 1.4, 0.0},
    {kCleanShelf, FilterKind::HighShelf, 3100.0, 0.0, 18.9},
};

constexpr double kPoleACorners[] = {723.431, 2000.0, 2700.0};
constexpr double kPoleBCorners[] = {720.484, 720.484, 723.431};

struct Coefficients
{
  double b0, b1, b2, a1, a2;
};

Coefficients ComputeSection(FilterKind kind, double f0, double bandwidth, double gainDb, double rate)
{
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * kPi * f0 / rate;
  const double sn = std::sin(w0);
  const double cs = std::cos(w0);

  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
  switch (kind)
  {
  case FilterKind::LowPass:
  case FilterKind::HighPass:
  case FilterKind::Peaking:
  {
    // The bandwidth form of the classic cookbook biquads.
    const double alpha = sn * std::sinh(std::log(2.0) / 2.0 * bandwidth * w0 / sn);
    if (kind == FilterKind::LowPass)
    {
      b0 = (1.0 - cs) / 2.0;
      b1 = 1.0 - cs;
      b2 = (1.0 - cs) / 2.0;
      a0 = 1.0 + alpha;
      a1 = -2.0 * cs;
      a2 = 1.0 - alpha;
    }
    else if (kind == FilterKind::HighPass)
    {
      b0 = (1.0 + cs) / 2.0;
      b1 = -(1.0 + cs);
      b2 = (1.0 + cs) / 2.0;
      a0 = 1.0 + alpha;
      a1 = -2.0 * cs;
      a2 = 1.0 - alpha;
    }
    else
    {
      b0 = 1.0 + alpha * A;
      b1 = -2.0 * cs;
      b2 = 1.0 - alpha * A;
      a0 = 1.0 + alpha / A;
      a1 = -2.0 * cs;
      a2 = 1.0 - alpha / A;
    }
    break;
  }
  case FilterKind::HighShelf:
  {
    // Shelf slope 1, where 2*sqrt(A)*alpha is sqrt(2A)*sin(w0).
    const double h = std::sqrt(2.0 * A) * sn;
    b0 = A * ((A + 1.0) + (A - 1.0) * cs + h);
    b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
    b2 = A * ((A + 1.0) + (A - 1.0) * cs - h);
    a0 = (A + 1.0) - (A - 1.0) * cs + h;
    a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
    a2 = (A + 1.0) - (A - 1.0) * cs - h;
    break;
  }
  case FilterKind::LowShelf:
  {
    // The amp's own low shelf: the cosine runs at 0.41 of the corner, which softens the
    // transition, while the gains at 0 Hz and at Nyquist stay exactly gainDb and 0 dB.
    const double c = std::cos(kShelfCosineScale * w0);
    const double l = std::sqrt(A) * sn / kShelfQ;
    b0 = A * ((A + 1.0) - (A - 1.0) * c + l);
    b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
    b2 = A * ((A + 1.0) - (A - 1.0) * c - l);
    a0 = (A + 1.0) + (A - 1.0) * c + l;
    a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
    a2 = (A + 1.0) + (A - 1.0) * c - l;
    break;
  }
  }

  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Finite, with both poles strictly inside the unit circle (the stability triangle).
bool IsSafe(const Coefficients& c)
{
  const double sum = c.b0 + c.b1 + c.b2 + c.a1 + c.a2;
  return sum - sum == 0.0 && std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 + c.a2;
}
} // namespace

void DesignSection(FilterBank& bank, FilterKind kind, int k, double f0, double bandwidth,
                   double gainDb, double rate)
{
  Coefficients c = ComputeSection(kind, f0, bandwidth, gainDb, rate);
  // Near Nyquist the bandwidth form overflows (w0 / sin w0 grows without bound) or puts a pole on
  // or beyond the unit circle, and above it a shelf can come out unstable; only such a design is
  // redone lower. A corner above Nyquist whose design is stable stays as it is.
  if (!IsSafe(c))
    c = ComputeSection(kind, kMaxCornerRatio * rate, bandwidth, gainDb, rate);
  bank.b0[k] = c.b0;
  bank.b1[k] = c.b1;
  bank.b2[k] = c.b2;
  bank.a1[k] = c.a1;
  bank.a2[k] = c.a2;
}

void DesignOnePole(OnePoleBank& bank, int i, double fc, double rate)
{
  const double p = std::exp(-2.0 * kPi * fc / rate);
  bank.b[i] = 1.0 - p;
  bank.a[i] = -p;
}

void DesignToneLow(FilterBank& bank, double low, double rate)
{
  DesignSection(bank, FilterKind::LowShelf, kToneLow, 500.0, 0.0, 12.0 * low - 6.0, rate);
}

void DesignToneHigh(FilterBank& bank, double high, double rate)
{
  DesignSection(bank, FilterKind::Peaking, kToneHigh, 6000.0, 2.0, 18.0 * high - 9.0, rate);
}

void DesignFilterBank(FilterBank& bank, double rate, double low, double high)
{
  bank = FilterBank{};
  for (const SectionDesign& d : kFixedSections)
    DesignSection(bank, d.kind, d.section, d.f0, d.bandwidth, d.gainDb, rate);
  DesignToneLow(bank, low, rate);
  DesignToneHigh(bank, high, rate);
  for (int i = 0; i < 3; ++i)
  {
    DesignOnePole(bank.poleA, i, kPoleACorners[i], rate);
    DesignOnePole(bank.poleB, i, kPoleBCorners[i], rate);
  }
}

void ClearFilterMemories(FilterBank& bank)
{
  ForEachMemoryArray(bank, [](double* v, int n) { std::fill(v, v + n, 0.0); });
}

double LevelGain(double level)
{
  return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - level / 4.0))) * kLevelNorm;
}

// The block kernel, SSE2 build (AmpKernel4Lane.cpp holds the 4-lane ones; AmpKernel.cpp picks).
//
// Each biquad is latency bound (its output feeds its next step), but the sections of one sample
// form a long serial chain and consecutive samples are independent across sections. So the chain
// is cut into kStages pipeline stages and, in loop iteration j, stage p works on sample j - p:
// all stages of one iteration are independent and their recursions overlap. Every section still
// sees its samples in order with unchanged arithmetic, so the output is bit-identical to running
// the stages sample by sample.
//
// Independent sections of one iteration are further run two at a time in the two lanes of a
// vector (lane-wise IEEE arithmetic in the same order, so again bit-identical): the two sections
// of stage 0, the two of stage 1, the tone chain as five pairs of neighbouring stages, and in the
// Dirty channel the one-poles B0/B1 (stage 2) and A2/B2 (stage 3). Filter state lives in locals
// for the block, which keeps it apart from the output stores.
//
//   stage 0   sum | pair: input low-pass 650 Hz, side high-pass (Dirty 730 Hz, Clean 120 Hz)
//   stage 1   pair: clip low-pass 2000 Hz, side low-pass (Dirty 650 Hz, Clean 6150 Hz) |
//             Dirty: one-pole A1
//   stage 2   B0 and the clipper | Dirty: B1 and the double clip; clip and 9000 Hz shelf |
//             Clean: 3100 Hz shelf
//   stage 3   A0 | Dirty: A2, B2 and the mix of the double clip
//   stage 4   clip shelf 3100 Hz, channel mix and level
//   stages 5-14: Low shelf, High peak, the eight voicing bands, paired (5,6) (7,8) ... (13,14);
//             stage 14 writes the outputs
namespace
{
typedef double Double2 __attribute__((vector_size(16)));

struct Biquad
{
  double b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

struct BiquadPair
{
  Double2 b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

struct Pole
{
  double b, a, y;
};

struct PolePair
{
  Double2 b, a, y;
};

inline Biquad LoadBiquad(const FilterBank& f, int k)
{
  return {f.b0[k], f.b1[k], f.b2[k], f.a1[k], f.a2[k], f.x1[k], f.x2[k], f.y1[k], f.y2[k]};
}

inline void StoreBiquad(FilterBank& f, int k, const Biquad& s)
{
  f.x1[k] = s.x1;
  f.x2[k] = s.x2;
  f.y1[k] = s.y1;
  f.y2[k] = s.y2;
}

inline BiquadPair LoadPair(const FilterBank& f, int lo, int hi)
{
  return {Double2{f.b0[lo], f.b0[hi]}, Double2{f.b1[lo], f.b1[hi]}, Double2{f.b2[lo], f.b2[hi]},
          Double2{f.a1[lo], f.a1[hi]}, Double2{f.a2[lo], f.a2[hi]}, Double2{f.x1[lo], f.x1[hi]},
          Double2{f.x2[lo], f.x2[hi]}, Double2{f.y1[lo], f.y1[hi]}, Double2{f.y2[lo], f.y2[hi]}};
}

inline void StorePair(FilterBank& f, int lo, int hi, const BiquadPair& s)
{
  const int section[2] = {lo, hi};
  for (int lane = 0; lane < 2; ++lane)
  {
    f.x1[section[lane]] = s.x1[lane];
    f.x2[section[lane]] = s.x2[lane];
    f.y1[section[lane]] = s.y1[lane];
    f.y2[section[lane]] = s.y2[lane];
  }
}

inline Pole LoadPole(const OnePoleBank& bank, int i)
{
  return {bank.b[i], bank.a[i], bank.y[i]};
}

inline PolePair LoadPolePair(const OnePoleBank& lo, int i, const OnePoleBank& hi, int k)
{
  return {Double2{lo.b[i], hi.b[k]}, Double2{lo.a[i], hi.a[k]}, Double2{lo.y[i], hi.y[k]}};
}

template <class Section, class T>
inline T Run(Section& s, T x)
{
  const T y = BiquadOutput<T>(s.b0, s.b1, s.b2, s.a1, s.a2, x, s.x1, s.x2, s.y1, s.y2);
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

template <class Section, class T>
inline T RunPole(Section& p, T x)
{
  const T y = OnePoleOutput<T>(p.b, p.a, x, p.y);
  p.y = y;
  return y;
}

inline double Run(Pole& p, double x)
{
  return RunPole(p, x);
}

inline Double2 Run(PolePair& p, Double2 x)
{
  return RunPole(p, x);
}

// At the block's edges the two stages of a pair are not always both running: the idle lane
// computes on a meaningless input and gets its memories back.
inline Double2 RunPairLanes(BiquadPair& s, Double2 x, bool lo, bool hi)
{
  const BiquadPair before = s;
  const Double2 y = Run(s, x);
  for (int lane = 0; lane < 2; ++lane)
    if (!(lane == 0 ? lo : hi))
    {
      s.x1[lane] = before.x1[lane];
      s.x2[lane] = before.x2[lane];
      s.y1[lane] = before.y1[lane];
      s.y2[lane] = before.y2[lane];
    }
  return y;
}

constexpr int kStages = 15;

// Which stages run in one iteration. In the steady part of a block all do; while the pipeline
// fills and drains the pattern is known at compile time for blocks of at least kStages - 1
// frames, so those iterations are unrolled with it folded in; shorter blocks test it at run time.
struct AllStages
{
  constexpr bool operator()(int) const { return true; }
};

template <int kIteration>
struct Filling
{
  constexpr bool operator()(int p) const { return p <= kIteration; }
};

template <int kPastEnd>
struct Draining
{
  constexpr bool operator()(int p) const { return p > kPastEnd; }
};

struct AnyBlockEdge
{
  int j, frames;
  bool operator()(int p) const { return j - p >= 0 && j - p < frames; }
};

template <class F, int... I>
inline void Unrolled(F&& f, std::integer_sequence<int, I...>)
{
  (f(std::integral_constant<int, I>{}), ...);
}
constexpr int kFirstToneStage = 5;
constexpr int kTonePairs = (kStages - kFirstToneStage) / 2;

// Section run by tone stage 5 + i: the two controls, then the voicing bands.
constexpr int ToneSection(int i)
{
  return i == 0 ? kToneLow : i == 1 ? kToneHigh : kVoicingFirst + (i - 2);
}

// Tone pair i runs stages 5 + 2i and 6 + 2i: lane 0 takes the previous stage's output, lane 1
// its own lane 0 from the previous iteration.
template <int i, class Active>
__attribute__((always_inline)) inline void RunTonePair(BiquadPair (&tone)[kTonePairs],
                                                       Double2 (&tp)[kTonePairs], double m4,
                                                       const Active& active)
{
  constexpr int lo = kFirstToneStage + 2 * i;
  constexpr bool kGuarded = !std::is_same_v<Active, AllStages>;
  const Double2 tiny = {kTiny, kTiny};
  const Double2 x = {i == 0 ? m4 : tp[i == 0 ? 0 : i - 1][1], tp[i][0]};
  if constexpr (kGuarded)
  {
    if (active(lo) || active(lo + 1))
      tp[i] = RunPairLanes(tone[i], x, active(lo), active(lo + 1)) + tiny;
  }
  else
  {
    tp[i] = Run(tone[i], x) + tiny;
  }
}

template <AmpChannel kChannel>
void RunPipelined(FilterBank& f, const AmpSettings& settings, const double* in0,
                  const double* in1, double* out0, double* out1, int frames)
{
  constexpr bool kDirty = kChannel == AmpChannel::Dirty;
  const double level = settings.levelGain;
  const double clipGain = kDirty ? kDirtyClipGain : CleanClipGain(settings.drive);
  const double doubleClipGain = DoubleClipGain(settings.drive);
  const double highGain = HighGainGain(settings.drive);
  const Double2 tiny = {kTiny, kTiny};

  const int sideA = kDirty ? kHighGainHighPass : kCleanHighPass;
  const int sideB = kDirty ? kHighGainLowPass : kCleanLowPass;
  const int sideC = kDirty ? kHighGainShelf : kCleanShelf;

  BiquadPair front0 = LoadPair(f, kInputLowPass, sideA);
  BiquadPair front1 = LoadPair(f, kClipLowPass, sideB);
  Biquad side2 = LoadBiquad(f, sideC);
  Biquad clipShelf = LoadBiquad(f, kClipShelf);
  BiquadPair tone[kTonePairs];
  for (int i = 0; i < kTonePairs; ++i)
    tone[i] = LoadPair(f, ToneSection(2 * i), ToneSection(2 * i + 1));
  Pole clipB = LoadPole(f.poleB, 0);
  Pole clipA = LoadPole(f.poleA, 0);
  Pole doubleA1 = LoadPole(f.poleA, 1);
  // Dirty: B0 and B1 share stage 2, A2 and B2 (both fed with the double clip) stage 3.
  PolePair clipAndDoubleB = LoadPolePair(f.poleB, 0, f.poleB, 1);
  PolePair doubleLowPasses = LoadPolePair(f.poleA, 2, f.poleB, 2);

  // Pipeline registers: the output of stage p for the sample it worked on last. r0 holds stage 0's
  // pair {F, side}; tp[i] holds tone stages 5 + 2i (lane 0) and 6 + 2i (lane 1).
  Double2 r0 = {0.0, 0.0};
  double u1 = 0.0, w1 = 0.0, s1 = 0.0;
  double v2 = 0.0, q2 = 0.0, s2 = 0.0;
  double v3 = 0.0, c3 = 0.0, s3 = 0.0;
  double m4 = 0.0;
  Double2 tp[kTonePairs] = {};

  // Stages run last to first, so each reads what its predecessor left in the previous iteration.
  auto iterate = [&](int j, auto active) __attribute__((always_inline))
  {
    // Written out, so the pairs and their registers are named values, not indexed memory.
    RunTonePair<4>(tone, tp, m4, active);
    RunTonePair<3>(tone, tp, m4, active);
    RunTonePair<2>(tone, tp, m4, active);
    RunTonePair<1>(tone, tp, m4, active);
    RunTonePair<0>(tone, tp, m4, active);
    if (active(kStages - 1))
    {
      out0[j - (kStages - 1)] = tp[kTonePairs - 1][1];
      out1[j - (kStages - 1)] = tp[kTonePairs - 1][1];
    }
    if (active(4))
    {
      const double y = Run(clipShelf, v3);
      if constexpr (kDirty)
        m4 = ((y + kTiny + s3) + c3) * level;
      else
        m4 = (3.0 * y + 3.0 * kTiny + s3) * level;
    }
    if (active(3))
    {
      v3 = Run(clipA, v2) + kTiny;
      if constexpr (kDirty)
      {
        const Double2 pn = Run(doubleLowPasses, Double2{q2, q2});
        const double p = pn[0] + kTiny;
        const double n = pn[1];
        c3 = ((q2 - n + kTiny) * kDoubleClipMix + p) * kDoubleClipScale;
      }
      s3 = s2;
    }
    if (active(2))
    {
      if constexpr (kDirty)
      {
        const Double2 lows = Run(clipAndDoubleB, Double2{u1, w1});
        v2 = u1 + SoftClip((u1 - lows[0] + kTiny) * clipGain);
        q2 = SoftClip(SoftClip(doubleClipGain * (w1 - lows[1] + kTiny)));
        s2 = (Run(side2, SoftClip(highGain * (s1 + kTiny))) + kTiny) * kHighGainScale;
      }
      else
      {
        const double l = Run(clipB, u1);
        v2 = u1 + SoftClip((u1 - l + kTiny) * clipGain);
        s2 = (Run(side2, s1) + kTiny) * kCleanDirectScale;
      }
    }
    if (active(1))
    {
      const Double2 y = Run(front1, r0);
      u1 = y[0] + kTiny;
      if constexpr (kDirty)
      {
        w1 = Run(doubleA1, r0[0]) + kTiny;
        s1 = y[1];
      }
      else
      {
        s1 = y[1] + kTiny;
      }
    }
    if (active(0))
    {
      const double s = SanitizeInput(in1[j] + in0[j]);
      r0 = Run(front0, Double2{s, s}) + tiny;
    }
  };

  constexpr int kEdge = kStages - 1;
  if (frames >= kEdge)
  {
    Unrolled([&](auto n) { iterate(n, Filling<decltype(n)::value>{}); },
             std::make_integer_sequence<int, kEdge>{});
    for (int j = kEdge; j < frames; ++j)
      iterate(j, AllStages{});
    Unrolled([&](auto n) { iterate(frames + n, Draining<decltype(n)::value>{}); },
             std::make_integer_sequence<int, kEdge>{});
  }
  else
  {
    for (int j = 0; j < frames + kEdge; ++j)
      iterate(j, AnyBlockEdge{j, frames});
  }

  StorePair(f, kInputLowPass, sideA, front0);
  StorePair(f, kClipLowPass, sideB, front1);
  StoreBiquad(f, sideC, side2);
  StoreBiquad(f, kClipShelf, clipShelf);
  for (int i = 0; i < kTonePairs; ++i)
    StorePair(f, ToneSection(2 * i), ToneSection(2 * i + 1), tone[i]);
  f.poleA.y[0] = clipA.y;
  if constexpr (kDirty)
  {
    f.poleB.y[0] = clipAndDoubleB.y[0];
    f.poleB.y[1] = clipAndDoubleB.y[1];
    f.poleA.y[1] = doubleA1.y;
    f.poleA.y[2] = doubleLowPasses.y[0];
    f.poleB.y[2] = doubleLowPasses.y[1];
  }
  else
  {
    f.poleB.y[0] = clipB.y;
  }
}
} // namespace

void FlushDecayedMemories(FilterBank& bank)
{
  ForEachMemoryArray(bank, [](double* v, int n) {
    for (int i = 0; i < n; ++i)
      v[i] = std::fabs(v[i]) < kFlushBelow ? 0.0 : v[i];
  });
}

void ProcessAmpBlock(FilterBank& bank, const AmpSettings& settings, const double* in0,
                     const double* in1, double* out0, double* out1, int frames)
{
  if (frames <= 0)
    return;
#if defined(ORV_AVX2_KERNEL)
  const AmpKernel kernel = SelectedAmpKernel();
  if (kernel != AmpKernel::Sse2)
  {
    const bool dirty = settings.channel == AmpChannel::Dirty;
    const ChainGains gains{settings.levelGain,
                           dirty ? kDirtyClipGain : CleanClipGain(settings.drive),
                           DoubleClipGain(settings.drive), HighGainGain(settings.drive)};
#if defined(ORV_AVX512_KERNEL)
    if (kernel == AmpKernel::Avx512)
    {
      RunAmpBlockAvx512(bank, settings.channel, gains, in0, in1, out0, out1, frames);
      return;
    }
#endif
    RunAmpBlockAvx2(bank, settings.channel, gains, in0, in1, out0, out1, frames);
    return;
  }
#endif
  FlushDecayedMemories(bank);
  if (settings.channel == AmpChannel::Clean)
    RunPipelined<AmpChannel::Clean>(bank, settings, in0, in1, out0, out1, frames);
  else
    RunPipelined<AmpChannel::Dirty>(bank, settings, in0, in1, out0, out1, frames);
}
