// The block kernel on a bare FilterBank against the sample-by-sample cascade, and the cost of a
// silent block after a long silence (where denormals would show up if the kTiny floor failed).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchSupport.h"

#include "FilterBank.h"
#include "MatchedFilterBank.h"
#include "ReferenceCascade.h"

namespace
{
constexpr double kRate = 48000.0;

using BlockFn = void (*)(FilterBank&, const AmpSettings&, const double*, const double*, double*,
                         double*, int);

std::vector<double> Input(int channel, int frames)
{
  std::vector<double> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    v[size_t(i)] = orvbench::Input(channel, i);
  return v;
}

void RunBlocks(benchmark::State& state, BlockFn fn, AmpChannel channel,
               AmpKernel kernel = AmpKernel::Sse2)
{
  if (!orvbench::UseKernel(state, kernel))
    return;
  const int frames = static_cast<int>(state.range(0));
  FilterBank bank;
  DesignFilterBank(bank, kRate, 0.5, 0.5);
  const AmpSettings settings{channel, LevelGain(0.5), 0.5};
  const std::vector<double> in0 = Input(0, frames), in1 = Input(1, frames);
  std::vector<double> out0(in0.size()), out1(in0.size());
  for (auto _ : state)
  {
    fn(bank, settings, in0.data(), in1.data(), out0.data(), out1.data(), frames);
    benchmark::DoNotOptimize(out0.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each build of the block kernel alone; the SSE2 build is today's shipped kernel, the baseline
// of the 4-lane ones.
#define ORV_KERNEL_BENCH(Channel, Kernel)                                                          \
  void BM_Kernel_##Channel##_##Kernel(benchmark::State& s)                                         \
  {                                                                                                \
    RunBlocks(s, ProcessAmpBlock, AmpChannel::Channel, AmpKernel::Kernel);                         \
  }                                                                                                \
  BENCHMARK(BM_Kernel_##Channel##_##Kernel) ORV_BLOCK_SIZES

ORV_KERNEL_BENCH(Dirty, Sse2);
ORV_KERNEL_BENCH(Dirty, Avx2);
ORV_KERNEL_BENCH(Dirty, Avx512);
ORV_KERNEL_BENCH(Clean, Sse2);
ORV_KERNEL_BENCH(Clean, Avx2);
ORV_KERNEL_BENCH(Clean, Avx512);

void BM_Reference_Dirty(benchmark::State& s)
{
  RunBlocks(s, ProcessAmpBlockReference, AmpChannel::Dirty);
}
void BM_Reference_Clean(benchmark::State& s)
{
  RunBlocks(s, ProcessAmpBlockReference, AmpChannel::Clean);
}

// A silent block after range(2) seconds of silence that followed a loud phrase, on the SSE2
// (range(3) 0), the AVX2 (1) or the AVX-512 build (2): after ten seconds
// every memory has decayed to the kTiny floor, where denormals would slow it down if the floor
// failed; compared with the same block right after the phrase.
void BM_SilentBlockAfterSilence(benchmark::State& state)
{
  const int frames = static_cast<int>(state.range(0));
  const AmpChannel channel = state.range(1) ? AmpChannel::Dirty : AmpChannel::Clean;
  const int seconds = static_cast<int>(state.range(2));
  if (!orvbench::UseKernel(state, kAmpKernels[state.range(3)]))
    return;
  FilterBank bank;
  DesignFilterBank(bank, kRate, 0.5, 0.5);
  const AmpSettings settings{channel, LevelGain(0.5), 0.5};
  std::vector<double> zero(static_cast<size_t>(frames), 0.0), out0(zero), out1(zero);
  const std::vector<double> in0 = Input(0, 4800), in1 = Input(1, 4800);
  std::vector<double> phrase0(in0.size()), phrase1(in0.size());
  ProcessAmpBlock(bank, settings, in0.data(), in1.data(), phrase0.data(), phrase1.data(), 4800);
  for (int done = 0; done < seconds * int(kRate); done += frames)
    ProcessAmpBlock(bank, settings, zero.data(), zero.data(), out0.data(), out1.data(), frames);
  // Every iteration starts from the same memories (the copy costs the same in both cases).
  FilterBank work;
  for (auto _ : state)
  {
    work = bank;
    ProcessAmpBlock(work, settings, zero.data(), zero.data(), out0.data(), out1.data(), frames);
    benchmark::DoNotOptimize(out0.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What a new host rate costs: the plain design of the bank, or (argument 2 or 4) the matched
// design for High or Best, which the plug-in makes for both whenever the host's rate changes.
void BM_DesignFilterBank(benchmark::State& state)
{
  const int factor = static_cast<int>(state.range(0));
  FilterBank bank;
  for (auto _ : state)
  {
    if (factor == 1)
      DesignFilterBank(bank, kRate, 0.5, 0.5);
    else
      DesignMatchedFilterBank(bank, kRate, factor, 0.5, 0.5);
    benchmark::DoNotOptimize(bank.b0);
    benchmark::ClobberMemory();
  }
}
} // namespace

BENCHMARK(BM_DesignFilterBank)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", orvbench::Min);
BENCHMARK(BM_Reference_Dirty) ORV_BLOCK_SIZES;
BENCHMARK(BM_Reference_Clean) ORV_BLOCK_SIZES;
BENCHMARK(BM_SilentBlockAfterSilence)
    ->ArgsProduct({{64}, {1, 0}, {0, 10}, {0, 1, 2}})
    ->ComputeStatistics("min", orvbench::Min);
