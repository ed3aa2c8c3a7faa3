// The block kernel for 4-lane 256-bit vectors, compiled twice: for AVX2 (-mavx2), and for
// AVX-512VL (-mavx512vl), which runs the same 256-bit operations with 32 vector registers instead
// of 16, so that far fewer of the loop's vectors live on the stack. Both without FMA and with
// -ffp-contract=off: every lane does the scalar chain's IEEE operations in the scalar chain's
// order, so the output is bit-identical to the sample-by-sample cascade. Nothing here may be
// reached before the CPU check, which is why it calls none of FilterBank.h's inline functions
// with external linkage.
//
// The pipeline is the SSE2 kernel's (FilterBank.cpp): iteration j runs stage p on sample j - p,
// and each vector gathers four sections, one-poles or clippers that read only what earlier
// iterations left behind, so the four lanes are independent. Blocks of FusedFrom() frames or more
// run the whole chain in one 17-stage pipeline; shorter ones in two passes, each its own shorter
// pipeline (11 and 15 stages), whose fills and drains cost less than the one pipeline's, which
// is what dominates short blocks: the first pass writes the High peak's output for every frame
// over its input sum in out0, the second reads it from there. (With its fewer operations per
// frame the one pipeline stays faster for long blocks.) Lanes, with each one's stage:
//
//   front    input low-pass (0), side high-pass (0), clip low-pass (2), side low-pass (2)
//   poles    Dirty: A1 (1), B1 (2), B0 (3); Clean: -, -, B0 (3)
//   clip     Dirty: second clip of the double clip (5), first clip of the double clip (2), the
//            clipper (3), high-gain clip (3); Clean: -, -, the clipper (3)
//   post     Dirty: A2 (6), B2 (6), A0 (4), then the double clip's mix; Clean: -, -, A0 (4)
// One pipeline:
//   shelves  voicing 17 (15), voicing 18 (16), clip shelf (5), side shelf (5); the channel mix and
//            level read the two shelves (6)
//   tone1    Low shelf (7), voicing 11 (9), 13 (11), 15 (13)
//   tone2    High peak (8), voicing 12 (10), 14 (12), 16 (14)
// Two passes, the first:
//   shelves  Low shelf (8), High peak (10), clip shelf (5), side shelf (5); mix and level (6)
// the second:
//   tone1    voicing 11 (0), 13 (4), 15 (8), 17 (12)
//   tone2    voicing 12 (2), 14 (6), 16 (10), 18 (14)
//
// The lanes are placed so that most inputs sit in the lane of their source already: tone2 takes
// tone1's outputs lane for lane, tone1 takes tone2's rotated by one lane. The front vector's
// second pair reads its first pair from two iterations back (hence stage 2), and so do the
// passes' shelves and tone sections, so that no recursion waits for the whole latency of a
// section's input path in every iteration; in the one pipeline the iteration's other work hides
// that latency for the tone sections. Filter state stays in locals for the block.

#include "AmpKernel4Lane.h"

#include <immintrin.h>

#include <type_traits>
#include <utility>

// Everything below has internal linkage: an inline function or template with external linkage
// would also be emitted, under the same name, by the SSE2 translation units, and the linker could
// hand them this copy built for AVX2 or AVX-512.
namespace
{
#define ORV_INLINE __attribute__((always_inline)) inline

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
ORV_INLINE void Unrolled(F&& f, std::integer_sequence<int, I...>)
{
  (f(std::integral_constant<int, I>{}), ...);
}

template <int kPhase>
using Phase = std::integral_constant<int, kPhase>;

// Calls iterate(j, active, phase) for every iteration of a block of `frames` samples, j = 0 ..
// frames + kStages - 2, with `active(p)` telling whether stage p has a sample in iteration j.
// Iterations alternate between phase 0 and phase 1 (see Biquad4), starting with 0 and ending
// with 1: a short block may run one more iteration, with every stage idle, and a long block of
// odd length has swapPhase() called before it drains, so that the drain's phases are constants.
template <int kStages, class Iterate, class SwapPhase>
ORV_INLINE void RunStages(Iterate&& iterate, SwapPhase&& swapPhase, int frames)
{
  constexpr int kEdge = kStages - 1;
  static_assert(kEdge % 2 == 0, "the steady loop starts on phase 0");
  if (frames >= kEdge)
  {
    // The iteration numbers are passed as values: converting the integral_constant would call
    // its operator int, which an unoptimised build emits here as a weak function the SSE2 code
    // may share.
    Unrolled([&](auto n) __attribute__((always_inline)) {
               constexpr int i = decltype(n)::value;
               iterate(i, Filling<i>{}, Phase<i % 2>{});
             },
             std::make_integer_sequence<int, kEdge>{});
    int j = kEdge;
    for (; j + 1 < frames; j += 2)
    {
      iterate(j, AllStages{}, Phase<0>{});
      iterate(j + 1, AllStages{}, Phase<1>{});
    }
    if (j < frames)
    {
      iterate(j, AllStages{}, Phase<0>{});
      swapPhase();
    }
    Unrolled([&](auto n) __attribute__((always_inline)) {
               constexpr int i = decltype(n)::value;
               iterate(frames + i, Draining<i>{}, Phase<i % 2>{});
             },
             std::make_integer_sequence<int, kEdge>{});
  }
  else
  {
    for (int j = 0; j < frames + kEdge; j += 2)
    {
      iterate(j, AnyBlockEdge{j, frames}, Phase<0>{});
      iterate(j + 1, AnyBlockEdge{j + 1, frames}, Phase<1>{});
    }
  }
}

typedef double Double4 __attribute__((vector_size(32)));
typedef long long Mask4 __attribute__((vector_size(32)));

constexpr int kNone = -1;
constexpr int kFusedStages = 17;
constexpr int kPreMixStages = 11;
constexpr int kTailStages = 15;
// From this many frames on the one pipeline's fewer operations per frame outweigh the two passes'
// shorter fills and drains. Measured: with 16 registers the passes are faster at 64 frames and
// slower at 256; with 32 the one pipeline spills far less and is faster from 64 frames on for
// Dirty, from 128 for Clean, whose network is small.
template <AmpChannel kChannel>
constexpr int FusedFrom()
{
#if defined(__AVX512VL__)
  return kChannel == AmpChannel::Dirty ? 64 : 128;
#else
  return 256;
#endif
}

// One-pole sections by number: A0-A7 are 0-7, B0-B7 are kOnePoleCount + 0-7.
constexpr int PoleA(int i) { return i; }
constexpr int PoleB(int i) { return kOnePoleCount + i; }

// What each lane of a vector holds (kNone: nothing, with zero coefficients) and the stage it runs.
struct Lanes
{
  int section[4];
  int stage[4];
};

struct ChannelLayout
{
  Lanes front, poles, post, fusedShelves, preMixShelves;
};

constexpr Lanes kFusedTone1 = {{kToneLow, 11, 13, 15}, {7, 9, 11, 13}};
constexpr Lanes kFusedTone2 = {{kToneHigh, 12, 14, 16}, {8, 10, 12, 14}};
constexpr Lanes kTailTone1 = {{11, 13, 15, 17}, {0, 4, 8, 12}};
constexpr Lanes kTailTone2 = {{12, 14, 16, 18}, {2, 6, 10, 14}};

constexpr ChannelLayout kDirtyLayout = {
    {{kInputLowPass, kHighGainHighPass, kClipLowPass, kHighGainLowPass}, {0, 0, 2, 2}},
    {{PoleA(1), PoleB(1), PoleB(0), kNone}, {1, 2, 3, kNone}},
    {{PoleA(2), PoleB(2), PoleA(0), kNone}, {6, 6, 4, kNone}},
    {{17, 18, kClipShelf, kHighGainShelf}, {15, 16, 5, 5}},
    {{kToneLow, kToneHigh, kClipShelf, kHighGainShelf}, {8, 10, 5, 5}},
};

constexpr ChannelLayout kCleanLayout = {
    {{kInputLowPass, kCleanHighPass, kClipLowPass, kCleanLowPass}, {0, 0, 2, 2}},
    {{kNone, kNone, PoleB(0), kNone}, {kNone, kNone, 3, kNone}},
    {{kNone, kNone, PoleA(0), kNone}, {kNone, kNone, 4, kNone}},
    {{17, 18, kClipShelf, kCleanShelf}, {15, 16, 5, 5}},
    {{kToneLow, kToneHigh, kClipShelf, kCleanShelf}, {8, 10, 5, 5}},
};

// The memories take turns instead of moving: in phase P, x[P] and y[P] hold x1 and y1, x[1 - P]
// and y[1 - P] hold x2 and y2 and take the new input and output, which are x1 and y1 of the next
// phase. That spares two copies per section and iteration.
struct Biquad4
{
  Double4 b0, b1, b2, a1, a2, x[2], y[2];
};

// y1 in phase P: the output of the iteration before.
template <int kPhase>
ORV_INLINE Double4 LastOutput(const Biquad4& s)
{
  return s.y[kPhase];
}

struct Pole4
{
  Double4 b, a, y;
};

inline Double4 Splat(double v)
{
  return Double4{v, v, v, v};
}

// The block's start and end move the memories between the bank and the vectors, inlined so
// that the lane layout is a constant and each vector is built in registers.

// {value(0), value(1), value(2), value(3)} with 0 for lanes without a section.
template <class Value>
ORV_INLINE Double4 Lanewise(const Lanes& lanes, Value value)
{
  auto at = [&](int lane) { return lanes.section[lane] == kNone ? 0.0 : value(lanes.section[lane]); };
  return Double4{at(0), at(1), at(2), at(3)};
}

template <class Store>
ORV_INLINE void EachLane(const Lanes& lanes, Store store)
{
  for (int lane = 0; lane < 4; ++lane)
    if (lanes.section[lane] != kNone)
      store(lane, lanes.section[lane]);
}

ORV_INLINE Biquad4 LoadBiquads(const FilterBank& f, const Lanes& lanes)
{
  auto field = [&](const double(&v)[kBiquadCount]) {
    return Lanewise(lanes, [&](int k) { return v[k]; });
  };
  return {field(f.b0), field(f.b1), field(f.b2), field(f.a1), field(f.a2),
          {field(f.x1), field(f.x2)}, {field(f.y1), field(f.y2)}};
}

ORV_INLINE void StoreBiquads(FilterBank& f, const Lanes& lanes, const Biquad4& s)
{
  EachLane(lanes, [&](int lane, int k) {
    f.x1[k] = s.x[0][lane];
    f.x2[k] = s.x[1][lane];
    f.y1[k] = s.y[0][lane];
    f.y2[k] = s.y[1][lane];
  });
}

ORV_INLINE OnePoleBank& PoleBank(FilterBank& f, int pole)
{
  return pole < kOnePoleCount ? f.poleA : f.poleB;
}

ORV_INLINE Pole4 LoadPoles(FilterBank& f, const Lanes& lanes)
{
  return {Lanewise(lanes, [&](int k) { return PoleBank(f, k).b[k % kOnePoleCount]; }),
          Lanewise(lanes, [&](int k) { return PoleBank(f, k).a[k % kOnePoleCount]; }),
          Lanewise(lanes, [&](int k) { return PoleBank(f, k).y[k % kOnePoleCount]; })};
}

ORV_INLINE void StorePoles(FilterBank& f, const Lanes& lanes, const Pole4& p)
{
  EachLane(lanes, [&](int lane, int k) { PoleBank(f, k).y[k % kOnePoleCount] = p.y[lane]; });
}

// Lanes whose stage has no sample in this iteration; those keep their memories. Lanes without a
// section run on regardless: their coefficients are zero.
template <class Active>
ORV_INLINE Mask4 IdleLanes(const Lanes& lanes, const Active& active)
{
  auto idle = [&](int lane) -> long long {
    const int p = lanes.stage[lane];
    return (p != kNone && !active(p)) ? -1 : 0;
  };
  return Mask4{idle(0), idle(1), idle(2), idle(3)};
}

template <class Active>
ORV_INLINE bool AnyIdle(const Lanes& lanes, const Active& active)
{
  for (int p : lanes.stage)
    if (p != kNone && !active(p))
      return true;
  return false;
}

inline Double4 Keep(Double4 now, Double4 before, Mask4 idle)
{
  return _mm256_blendv_pd(now, before, _mm256_castsi256_pd(idle));
}

template <int kPhase, class Active>
ORV_INLINE Double4 Run(Biquad4& s, Double4 x, const Lanes& lanes, const Active& active)
{
  Double4 &x1 = s.x[kPhase], &x2 = s.x[1 - kPhase];
  Double4 &y1 = s.y[kPhase], &y2 = s.y[1 - kPhase];
  const Double4 y = BiquadOutput<Double4>(s.b0, s.b1, s.b2, s.a1, s.a2, x, x1, x2, y1, y2);
  if (AnyIdle(lanes, active))
  {
    // An idle lane's memories trade places, so that the next phase finds them as they were.
    const Mask4 idle = IdleLanes(lanes, active);
    const Double4 oldX1 = x1, oldY1 = y1;
    x1 = Keep(x1, x2, idle);
    y1 = Keep(y1, y2, idle);
    x2 = Keep(x, oldX1, idle);
    y2 = Keep(y, oldY1, idle);
  }
  else
  {
    x2 = x;
    y2 = y;
  }
  return y;
}

ORV_INLINE void SwapPhase(Biquad4& s)
{
  const Double4 x0 = s.x[0], y0 = s.y[0];
  s.x[0] = s.x[1];
  s.x[1] = x0;
  s.y[0] = s.y[1];
  s.y[1] = y0;
}

template <class Active>
ORV_INLINE Double4 Run(Pole4& p, Double4 x, const Lanes& lanes,
                                                 const Active& active)
{
  const Double4 y = OnePoleOutput<Double4>(p.b, p.a, x, p.y);
  p.y = AnyIdle(lanes, active) ? Keep(y, p.y, IdleLanes(lanes, active)) : y;
  return y;
}

// The clipper on four lanes: the scalar SoftClip's operations, with its selects as a blend.
inline Double4 SoftClip4(Double4 d)
{
  const Double4 signBit = Splat(-0.0);
  const Double4 magnitude = _mm256_andnot_pd(signBit, d);
  const Double4 inner = (1.0 - magnitude / 0.4) * d * 0.5 * 10.0;
  const Double4 rail = _mm256_or_pd(_mm256_and_pd(signBit, d), Splat(0.5));
  return _mm256_blendv_pd(rail, inner, _mm256_cmp_pd(magnitude, Splat(0.2), _CMP_LT_OQ));
}

template <int kLane>
inline Double4 Broadcast(Double4 v)
{
  return _mm256_permute4x64_pd(v, kLane * 0x55);
}

// {v[3], v[0], v[1], v[2]}: lane k gets what lane k - 1 had.
inline Double4 Rotate(Double4 v)
{
  return _mm256_permute4x64_pd(v, _MM_SHUFFLE(2, 1, 0, 3));
}

// FlushDecayedMemories, four memories at a time.
void FlushDecayed(double* v, int n)
{
  for (int i = 0; i < n; i += 4)
  {
    const Double4 m = _mm256_loadu_pd(v + i);
    const Double4 tiny = _mm256_cmp_pd(_mm256_andnot_pd(Splat(-0.0), m), Splat(kFlushBelow),
                                       _CMP_LT_OQ);
    _mm256_storeu_pd(v + i, _mm256_blendv_pd(m, Double4{}, tiny));
  }
}

void FlushDecayedMemories4(FilterBank& f)
{
  static_assert(kBiquadCount % 4 == 0 && kOnePoleCount % 4 == 0);
  double* const memories[] = {f.x1, f.x2, f.y1, f.y2};
  for (double* v : memories)
    FlushDecayed(v, kBiquadCount);
  FlushDecayed(f.poleA.y, kOnePoleCount);
  FlushDecayed(f.poleB.y, kOnePoleCount);
}

// The chain's input, in1[i] + in0[i] with non-finite sums as silence (SanitizeInput), four
// frames at a time into out0, which the pipeline reads sixteen iterations before it writes its
// output there. Spares the loop two scalar loads, the finiteness test and a broadcast per frame.
void SumInputs(const double* in0, const double* in1, double* out0, int frames)
{
  int i = 0;
  for (; i + 4 <= frames; i += 4)
  {
    const Double4 sum = _mm256_loadu_pd(in1 + i) + _mm256_loadu_pd(in0 + i);
    const Double4 finite = _mm256_cmp_pd(sum - sum, Double4{}, _CMP_EQ_OQ);
    _mm256_storeu_pd(out0 + i, _mm256_and_pd(sum, finite));
  }
  for (; i < frames; ++i)
  {
    const double sum = in1[i] + in0[i];
    out0[i] = (sum - sum == 0.0) ? sum : 0.0;
  }
}

// The network before the shelves: the front sections, the one-poles and the clippers, and the
// channel mix and level from the clip and side shelves' outputs. Both pipelines run it.
template <AmpChannel kChannel>
struct Network
{
  static constexpr bool kDirty = kChannel == AmpChannel::Dirty;
  static constexpr ChannelLayout L = kDirty ? kDirtyLayout : kCleanLayout;

  // The shelves' last output (raw and with kTiny), what their lanes 2 and 3 take in this
  // iteration, the mix in every lane, and what Advance() keeps for the next iterations.
  struct Out
  {
    Double4 shelvesRaw, shelvesOut, shelvesIn, mix, frontOut, clipNew, v2New;
  };

  ORV_INLINE Network(FilterBank& f, const ChainGains& g)
      : clipGains{1.0, g.doubleClip, g.clip, g.highGain}, level{g.level, g.level},
        front(LoadBiquads(f, L.front)), poles(LoadPoles(f, L.poles)), post(LoadPoles(f, L.post))
  {
  }

  ORV_INLINE void Store(FilterBank& f) const
  {
    StoreBiquads(f, L.front, front);
    StorePoles(f, L.poles, poles);
    StorePoles(f, L.post, post);
  }

  template <int P, class Active>
  ORV_INLINE Out Step(int j, const double* sums, const Active& active, Double4 tiny,
                      const Biquad4& shelves)
  {
    // What each vector put out in the last iteration, with kTiny added where the chain passes
    // it on. (An idle lane has its old memories back here instead of what it just computed;
    // either way only idle lanes read it.)
    const Double4 frontOut = LastOutput<P>(front) + tiny;
    const Double4 polesOut = poles.y + tiny;
    const Double4 postOut = post.y + tiny;
    const Double4 shelvesRaw = LastOutput<P>(shelves);
    const Double4 shelvesOut = shelvesRaw + tiny;

    const Double4 s = active(0) ? _mm256_broadcast_sd(sums + j) : Double4{};
    Run<P>(front, _mm256_insertf128_pd(s, _mm256_castpd256_pd128(frontOut2), 1), L.front, active);

    // {F, w, u, -}: A1 on F, B1 on w, B0 on u.
    const Double4 polesIn = _mm256_blend_pd(frontOut, _mm256_movedup_pd(polesOut), 0b0010);
    const Double4 lows = Run(poles, polesIn, L.poles, active);

    // {-, w - l + kTiny, u - l + kTiny, side + kTiny} times the gains; the first lane clips
    // again what the second clipped three iterations ago.
    Double4 d = (polesIn - lows) + tiny;
    if constexpr (kDirty)
      d = _mm256_blend_pd(d, frontOut, 0b1000);
    d = d * clipGains;
    if constexpr (kDirty)
      d = _mm256_blend_pd(d, _mm256_permute_pd(clipOut3, 0b0101), 0b0001);
    const Double4 clipNew = SoftClip4(d);
    const Double4 v2New = polesIn + clipNew;

    // {q, q, v, -}: A2 and B2 on the double clip, A0 on u + q.
    const Double4 postIn = _mm256_blend_pd(_mm256_movedup_pd(clipOut), v2Out, 0b0100);
    const Double4 postRaw = Run(post, postIn, L.post, active);

    // The channel mix and level, in the low half's lane 1 (Dirty) or lane 0 (Clean).
    Double4 mix;
    if constexpr (kDirty)
    {
      // c = ((q - n + kTiny) * -0.07 + p) * 0.6 in lane 1, p = A2 + kTiny moved over from lane 0.
      const Double4 c =
          (((postIn - postRaw) + tiny) * kDoubleClipMix + _mm256_movedup_pd(postRaw + tiny)) *
          kDoubleClipScale;
      // {b, a} from the shelves {clip + kTiny, side + kTiny}; lane 1 gets a + b, the same sum.
      const __m128d shelvesHigh = _mm256_extractf128_pd(shelvesOut, 1);
      const __m128d ba = shelvesHigh * __m128d{1.0, kHighGainScale};
      const __m128d m = ((ba + _mm_permute_pd(ba, 0b01)) + _mm256_castpd256_pd128(c)) * level;
      mix = _mm256_permute4x64_pd(_mm256_castpd128_pd256(m), _MM_SHUFFLE(1, 1, 1, 1));
    }
    else
    {
      // b = 3 * clip shelf + 3 * kTiny in lane 0, side = (side shelf + kTiny) * 10 moved over.
      const __m128d shelvesHigh = _mm256_extractf128_pd(shelvesRaw, 1);
      const __m128d b = shelvesHigh * 3.0 + 3.0 * kTiny;
      const __m128d side = (shelvesHigh + kTiny) * kCleanDirectScale;
      const __m128d m = (b + _mm_permute_pd(side, 0b01)) * level;
      mix = _mm256_permute4x64_pd(_mm256_castpd128_pd256(m), _MM_SHUFFLE(0, 0, 0, 0));
    }

    // The clip shelf after A0, the side shelf after the high-gain clip (Dirty) or the side
    // low-pass (Clean).
    const Double4 sideIn = kDirty ? clipOut2 : frontOut3;
    return {shelvesRaw, shelvesOut, _mm256_blend_pd(postOut, sideIn, 0b1000), mix,
            frontOut, clipNew, v2New};
  }

  ORV_INLINE void Advance(const Out& o)
  {
    frontOut3 = frontOut2;
    frontOut2 = o.frontOut;
    clipOut3 = clipOut2;
    clipOut2 = clipOut;
    clipOut = o.clipNew;
    v2Out = o.v2New;
  }

  ORV_INLINE void SwapPhases() { SwapPhase(front); }

  // The clip vector's gains; the first lane (the second clip of the double clip) takes the first
  // clip's output as it is.
  const Double4 clipGains;
  // A local copy: the output stores could alias the caller's gains, which would be read again
  // in every iteration.
  const __m128d level;
  Biquad4 front;
  Pole4 poles, post;
  // Pipeline registers that are not a section's own output: the clip vector's last three results,
  // u + q, and the front vector's two results before last.
  Double4 frontOut2 = {}, frontOut3 = {};
  Double4 clipOut = {}, clipOut2 = {}, clipOut3 = {};
  Double4 v2Out = {};
};

// The whole chain in one pipeline, for long blocks.
template <AmpChannel kChannel>
void RunFused(FilterBank& f, const ChainGains& g, const double* sums, double* out0, double* out1,
              int frames)
{
  using Net = Network<kChannel>;
  const Double4 tiny = Splat(kTiny);
  Net net(f, g);
  Biquad4 shelves = LoadBiquads(f, Net::L.fusedShelves);
  Biquad4 tone1 = LoadBiquads(f, kFusedTone1);
  Biquad4 tone2 = LoadBiquads(f, kFusedTone2);
  Double4 mixOut = {};

  auto iterate = [&](int j, auto active, auto phase) __attribute__((always_inline))
  {
    constexpr int P = decltype(phase)::value;
    const typename Net::Out n = net.template Step<P>(j, sums, active, tiny, shelves);
    const Double4 tone1Out = LastOutput<P>(tone1) + tiny;
    const Double4 tone2Out = LastOutput<P>(tone2) + tiny;

    // Voicing 17 after tone2's last lane, 18 after 17.
    const Double4 tone2Rot = Rotate(tone2Out);
    const Double4 shelvesIn = _mm256_blend_pd(
        _mm256_blend_pd(_mm256_movedup_pd(n.shelvesOut), tone2Rot, 0b0001), n.shelvesIn, 0b1100);
    const Double4 shelvesNewRaw = Run<P>(shelves, shelvesIn, Net::L.fusedShelves, active);
    Run<P>(tone1, _mm256_blend_pd(tone2Rot, mixOut, 0b0001), kFusedTone1, active);
    Run<P>(tone2, tone1Out, kFusedTone2, active);

    if (active(kFusedStages - 1))
    {
      // Added in the vector, to the kTiny already in a register, not to a scalar one loaded again.
      const double out = (_mm256_castpd256_pd128(shelvesNewRaw) + _mm256_castpd256_pd128(tiny))[1];
      out0[j - (kFusedStages - 1)] = out;
      out1[j - (kFusedStages - 1)] = out;
    }
    net.Advance(n);
    mixOut = n.mix;
  };
  auto swapPhase = [&] {
    net.SwapPhases();
    SwapPhase(shelves);
    SwapPhase(tone1);
    SwapPhase(tone2);
  };
  RunStages<kFusedStages>(iterate, swapPhase, frames);

  net.Store(f);
  StoreBiquads(f, Net::L.fusedShelves, shelves);
  StoreBiquads(f, kFusedTone1, tone1);
  StoreBiquads(f, kFusedTone2, tone2);
}

// The first pass for short blocks: the input sums through the network and the four shelves to the
// High peak's output, which it writes over the sum it came from (read ten iterations before).
template <AmpChannel kChannel>
void RunPreMix(FilterBank& f, const ChainGains& g, double* buffer, int frames)
{
  using Net = Network<kChannel>;
  const Double4 tiny = Splat(kTiny);
  Net net(f, g);
  Biquad4 shelves = LoadBiquads(f, Net::L.preMixShelves);
  Double4 mixOut = {}, mixOut2 = {}, shelvesOut2 = {};

  auto iterate = [&](int j, auto active, auto phase) __attribute__((always_inline))
  {
    constexpr int P = decltype(phase)::value;
    const typename Net::Out n = net.template Step<P>(j, buffer, active, tiny, shelves);

    // The Low shelf after the mix, the High peak after the Low shelf, each from two iterations
    // back: this vector feeds itself, and its input path would otherwise bound every iteration.
    const Double4 shelvesIn = _mm256_blend_pd(
        _mm256_blend_pd(_mm256_movedup_pd(shelvesOut2), mixOut2, 0b0001), n.shelvesIn, 0b1100);
    const Double4 shelvesNewRaw = Run<P>(shelves, shelvesIn, Net::L.preMixShelves, active);

    // The High peak's output, with the kTiny the chain adds before voicing 11.
    if (active(kPreMixStages - 1))
      buffer[j - (kPreMixStages - 1)] =
          (_mm256_castpd256_pd128(shelvesNewRaw) + _mm256_castpd256_pd128(tiny))[1];

    net.Advance(n);
    mixOut2 = mixOut;
    mixOut = n.mix;
    shelvesOut2 = n.shelvesOut;
  };
  auto swapPhase = [&] {
    net.SwapPhases();
    SwapPhase(shelves);
  };
  RunStages<kPreMixStages>(iterate, swapPhase, frames);

  net.Store(f);
  StoreBiquads(f, Net::L.preMixShelves, shelves);
}

// The second pass for short blocks: voicing 11-18 on the first pass's output to both outputs.
// out0 may be `highPeak`: frame j is read fourteen iterations before its output is written.
void RunToneTail(FilterBank& f, const double* highPeak, double* out0, double* out1, int frames)
{
  const Double4 tiny = Splat(kTiny);
  Biquad4 tone1 = LoadBiquads(f, kTailTone1);
  Biquad4 tone2 = LoadBiquads(f, kTailTone2);
  Double4 tone1Out2 = {}, tone2Out2 = {};

  auto iterate = [&](int j, auto active, auto phase) __attribute__((always_inline))
  {
    constexpr int P = decltype(phase)::value;
    // Each section reads its source's output from two iterations back (the saved ones), so
    // that one section's input path spans two iterations.
    const Double4 tone1Out = tone1Out2;
    const Double4 tone2Out = tone2Out2;
    tone1Out2 = LastOutput<P>(tone1) + tiny;
    tone2Out2 = LastOutput<P>(tone2) + tiny;

    const Double4 h = active(0) ? _mm256_broadcast_sd(highPeak + j) : Double4{};
    Run<P>(tone1, _mm256_blend_pd(Rotate(tone2Out), h, 0b0001), kTailTone1, active);
    const Double4 tone2NewRaw = Run<P>(tone2, tone1Out, kTailTone2, active);

    if (active(kTailStages - 1))
    {
      const double out =
          (_mm256_extractf128_pd(tone2NewRaw, 1) + _mm256_castpd256_pd128(tiny))[1];
      out0[j - (kTailStages - 1)] = out;
      out1[j - (kTailStages - 1)] = out;
    }
  };
  auto swapPhase = [&] {
    SwapPhase(tone1);
    SwapPhase(tone2);
  };
  RunStages<kTailStages>(iterate, swapPhase, frames);

  StoreBiquads(f, kTailTone1, tone1);
  StoreBiquads(f, kTailTone2, tone2);
}

template <AmpChannel kChannel>
void RunChannel(FilterBank& f, const ChainGains& g, double* out0, double* out1, int frames)
{
  if (frames >= FusedFrom<kChannel>())
    RunFused<kChannel>(f, g, out0, out0, out1, frames);
  else
  {
    RunPreMix<kChannel>(f, g, out0, frames);
    RunToneTail(f, out0, out0, out1, frames);
  }
}
} // namespace

#if defined(__AVX512VL__)
void RunAmpBlockAvx512(
#else
void RunAmpBlockAvx2(
#endif
    FilterBank& bank, AmpChannel channel, const ChainGains& gains, const double* in0,
    const double* in1, double* out0, double* out1, int frames)
{
  FlushDecayedMemories4(bank);
  SumInputs(in0, in1, out0, frames);
  if (channel == AmpChannel::Clean)
    RunChannel<AmpChannel::Clean>(bank, gains, out0, out1, frames);
  else
    RunChannel<AmpChannel::Dirty>(bank, gains, out0, out1, frames);
}
