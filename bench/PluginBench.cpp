// The plug-in through its effect record, as a host drives it: processReplacing (float) and
// processDoubleReplacing at 48 kHz for both channels, with the block size announced beforehand;
// and the double callback at each Quality, on the kernel build the library picks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchSupport.h"

#include "OrvanneAmp.h"
#include "core/ProductFactory.h"
#include "vst/VstEntry.h"

namespace
{
// Every opcode, the version query included, is answered with 0, so the effect gets the same reply
// to anything it asks.
VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
  return 0;
}

// Owns one effect for a single benchmark run: the constructor takes it through open, set-up and
// switch-on, ready to process, and the destructor closes it.
struct Host
{
  Host(int frames, float channel, float quality = 0.0f) : e(CreateEffectInstance(SilentHost, CreateProduct))
  {
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // Rate and block size are set before effMainsChanged turns processing on, the order VST 2
    // hosts keep; the timed callbacks then use exactly this many frames.
    e->dispatcher(e, effSetBlockSize, 0, frames, nullptr, 0.0f);
    e->setParameter(e, OrvanneAmp::kQuality, quality);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    e->setParameter(e, OrvanneAmp::kChannel, channel);
  }
  ~Host() { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); }
  AEffect* e;
};

// Times one callback over the same input block again and again on a single instance, so whatever
// state the effect keeps carries over from call to call while the input starts over at sample 0.
template <class Sample>
void RunCallback(benchmark::State& state, bool dirty, AmpKernel kernel, float quality = 0.0f)
{
  // Selecting first means a skipped run returns before any effect is created.
  if (!orvbench::UseKernel(state, kernel))
    return;
  const int frames = static_cast<int>(state.range(0));
  Host host(frames, dirty ? 1.0f : 0.0f, quality);
  const size_t n = static_cast<size_t>(frames);
  std::vector<Sample> in0(n), in1(n), out0(n), out1(n);
  // Filled outside the timed loop, so the cost of the sines and of narrowing to float stays out of
  // the figure.
  for (int i = 0; i < frames; ++i)
  {
    in0[size_t(i)] = Sample(orvbench::Input(0, i));
    in1[size_t(i)] = Sample(orvbench::Input(1, i));
  }
  Sample* ins[2] = {in0.data(), in1.data()};
  Sample* outs[2] = {out0.data(), out1.data()};
  for (auto _ : state)
  {
    // The branch must be settled at compile time: with Sample = float, ins is a float** and the
    // processDoubleReplacing call would not compile.
    if constexpr (sizeof(Sample) == sizeof(float))
      host.e->processReplacing(host.e, ins, outs, frames);
    else
      host.e->processDoubleReplacing(host.e, ins, outs, frames);
    benchmark::DoNotOptimize(out0.data());
    benchmark::ClobberMemory();
  }
  // Frames over elapsed time, inverted, gives seconds per frame: 1000 iterations of 64 frames in
  // 640 microseconds are 1e8 frames per second, so 1e-8 s, or 10 ns.
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each build of the block kernel through the callbacks; the SSE2 one is today's.
#define ORV_CALLBACK_BENCH(Name, Sample, Channel, Kernel)                                          \
  void BM_##Name##_##Channel##_##Kernel(benchmark::State& s)                                       \
  {                                                                                                \
    RunCallback<Sample>(s, AmpChannel::Channel == AmpChannel::Dirty, AmpKernel::Kernel);          \
  }                                                                                                \
  BENCHMARK(BM_##Name##_##Channel##_##Kernel) ORV_BLOCK_SIZES

ORV_CALLBACK_BENCH(ProcessReplacing, float, Dirty, Sse2);
ORV_CALLBACK_BENCH(ProcessReplacing, float, Dirty, Avx2);
ORV_CALLBACK_BENCH(ProcessReplacing, float, Dirty, Avx512);
ORV_CALLBACK_BENCH(ProcessReplacing, float, Clean, Sse2);
ORV_CALLBACK_BENCH(ProcessReplacing, float, Clean, Avx2);
ORV_CALLBACK_BENCH(ProcessReplacing, float, Clean, Avx512);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Dirty, Sse2);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Dirty, Avx2);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Dirty, Avx512);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Clean, Sse2);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Clean, Avx2);
ORV_CALLBACK_BENCH(ProcessDoubleReplacing, double, Clean, Avx512);

// Quality Normal, High and Best (normalised 0, 0.5, 1) through the double callback, Dirty.
#define ORV_QUALITY_BENCH(Quality, normalised)                                                     \
  void BM_Quality_##Quality(benchmark::State& s)                                                   \
  {                                                                                                \
    RunCallback<double>(s, true, orvbench::LibraryKernel(), normalised);                           \
  }                                                                                                \
  BENCHMARK(BM_Quality_##Quality)->Arg(64)->Arg(256)->ComputeStatistics("min", orvbench::Min)

// Kernel, channel and block sizes are the same for all three, which leaves Quality as the only
// difference between their figures.
ORV_QUALITY_BENCH(Normal, 0.0f);
ORV_QUALITY_BENCH(High, 0.5f);
ORV_QUALITY_BENCH(Best, 1.0f);
} // namespace

