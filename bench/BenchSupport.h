#pragma once
// Shared benchmark settings. The machine is shared, so every benchmark also reports the fastest of
// its repetitions ("_min"), the figure least disturbed by other load; run with
// --benchmark_repetitions=N to get it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AmpKernel.h"

namespace orvbench
{
// The input every benchmark plays: two guitar-like strings, one per channel, loud enough to drive
// the clippers through their knees and back (their cost depends on where they are).
inline double Input(int channel, int i)
{
  return channel == 0 ? 0.4 * std::sin(i * 0.0147) + 0.2 * std::sin(i * 0.0931)
                      : 0.3 * std::sin(i * 0.0219 + 1.0);
}

// The build the library picks for this CPU when it loads: the best one it can run.
inline AmpKernel LibraryKernel()
{
  for (AmpKernel kernel : {AmpKernel::Avx512, AmpKernel::Avx2})
    if (AmpKernelUsable(kernel))
      return kernel;
  return AmpKernel::Sse2;
}

// Makes the block kernel's `kernel` build run for this benchmark (the others interleaved with it
// select their own); false, with the benchmark marked skipped, where this build or CPU cannot
// run it.
inline bool UseKernel(benchmark::State& state, AmpKernel kernel)
{
  if (SelectAmpKernel(kernel))
    return true;
  state.SkipWithError("this build does not contain the kernel or this CPU cannot run it");
  return false;
}

inline double Min(const std::vector<double>& v)
{
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
inline double Max(const std::vector<double>& v)
{
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}
} // namespace orvbench

// The host block sizes measured everywhere.
#define ORV_BLOCK_SIZES                                                                            \
  ->Arg(16)->Arg(64)->Arg(128)->Arg(256)->Arg(1024)->Arg(4096)                                    \
      ->ComputeStatistics("min", orvbench::Min)
