#pragma once
// The loop skeleton shared by the block kernels: a chain cut into kStages pipeline stages, where
// loop iteration j runs stage p on sample j - p.
//
// Each kernel is compiled for its own instruction set, so everything here has internal linkage:
// an inline function or template with external linkage would be emitted by both translation units
// under one name, and the linker could hand the SSE2 kernel the copy built for AVX2.

#include <type_traits>
#include <utility>

namespace
{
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
__attribute__((always_inline)) inline void Unrolled(F&& f, std::integer_sequence<int, I...>)
{
  (f(std::integral_constant<int, I>{}), ...);
}

// Calls iterate(j, active) for every iteration of a block of `frames` samples, j = 0 ..
// frames + kStages - 2, with `active(p)` telling whether stage p has a sample in iteration j.
template <int kStages, class Iterate>
__attribute__((always_inline)) inline void RunStages(Iterate&& iterate, int frames)
{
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
}
} // namespace
