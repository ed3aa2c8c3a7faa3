// The machine's issue rate for packed double additions and multiplications: seven independent
// add chains and seven independent multiply chains, interleaved, so that neither latency nor one
// kind of unit limits the rate. Its figure (instructions per ns) divided into the chain's
// operation count per frame gives the lower bound the kernels are compared with (summarize.py).
// Written in assembly so the compiler can neither fold the adds of 0 and multiplies by 1 nor
// change the mix.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#if defined(__x86_64__)
namespace
{
constexpr int kPerRound = 56;  // instructions in one pass of the loop body below

#define ORV_PROBE_ROUND(w)                                                                     \
  "addpd %%" w "14, %%" w "0\n\tmulpd %%" w "15, %%" w "7\n\t"                                      \
  "addpd %%" w "14, %%" w "1\n\tmulpd %%" w "15, %%" w "8\n\t"                                      \
  "addpd %%" w "14, %%" w "2\n\tmulpd %%" w "15, %%" w "9\n\t"                                      \
  "addpd %%" w "14, %%" w "3\n\tmulpd %%" w "15, %%" w "10\n\t"                                     \
  "addpd %%" w "14, %%" w "4\n\tmulpd %%" w "15, %%" w "11\n\t"                                     \
  "addpd %%" w "14, %%" w "5\n\tmulpd %%" w "15, %%" w "12\n\t"                                     \
  "addpd %%" w "14, %%" w "6\n\tmulpd %%" w "15, %%" w "13\n\t"

// 128-bit SSE2 (two lanes).
void ProbeSse2(long rounds)
{
  const double zero[2] = {0.0, 0.0}, one[2] = {1.0, 1.0};
  __asm__ volatile(
      "movupd %1, %%xmm14\n\tmovupd %2, %%xmm15\n\t"
      "movupd %2, %%xmm0\n\tmovupd %2, %%xmm1\n\tmovupd %2, %%xmm2\n\tmovupd %2, %%xmm3\n\t"
      "movupd %2, %%xmm4\n\tmovupd %2, %%xmm5\n\tmovupd %2, %%xmm6\n\tmovupd %2, %%xmm7\n\t"
      "movupd %2, %%xmm8\n\tmovupd %2, %%xmm9\n\tmovupd %2, %%xmm10\n\tmovupd %2, %%xmm11\n\t"
      "movupd %2, %%xmm12\n\tmovupd %2, %%xmm13\n\t"
      "1:\n\t" ORV_PROBE_ROUND("xmm") ORV_PROBE_ROUND("xmm") ORV_PROBE_ROUND("xmm")
          ORV_PROBE_ROUND("xmm") "dec %0\n\tjnz 1b\n\t"
      : "+r"(rounds)
      : "m"(zero), "m"(one)
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc");
}

#define ORV_PROBE_ROUND_AVX(w)                                                                     \
  "vaddpd %%" w "14, %%" w "0, %%" w "0\n\tvmulpd %%" w "15, %%" w "7, %%" w "7\n\t"                \
  "vaddpd %%" w "14, %%" w "1, %%" w "1\n\tvmulpd %%" w "15, %%" w "8, %%" w "8\n\t"                \
  "vaddpd %%" w "14, %%" w "2, %%" w "2\n\tvmulpd %%" w "15, %%" w "9, %%" w "9\n\t"                \
  "vaddpd %%" w "14, %%" w "3, %%" w "3\n\tvmulpd %%" w "15, %%" w "10, %%" w "10\n\t"              \
  "vaddpd %%" w "14, %%" w "4, %%" w "4\n\tvmulpd %%" w "15, %%" w "11, %%" w "11\n\t"              \
  "vaddpd %%" w "14, %%" w "5, %%" w "5\n\tvmulpd %%" w "15, %%" w "12, %%" w "12\n\t"              \
  "vaddpd %%" w "14, %%" w "6, %%" w "6\n\tvmulpd %%" w "15, %%" w "13, %%" w "13\n\t"

// 256-bit AVX (four lanes).
void ProbeAvx2(long rounds)
{
  const double zero[4] = {0.0, 0.0, 0.0, 0.0}, one[4] = {1.0, 1.0, 1.0, 1.0};
  __asm__ volatile(
      "vmovupd %1, %%ymm14\n\tvmovupd %2, %%ymm15\n\t"
      "vmovupd %2, %%ymm0\n\tvmovupd %2, %%ymm1\n\tvmovupd %2, %%ymm2\n\tvmovupd %2, %%ymm3\n\t"
      "vmovupd %2, %%ymm4\n\tvmovupd %2, %%ymm5\n\tvmovupd %2, %%ymm6\n\tvmovupd %2, %%ymm7\n\t"
      "vmovupd %2, %%ymm8\n\tvmovupd %2, %%ymm9\n\tvmovupd %2, %%ymm10\n\tvmovupd %2, %%ymm11\n\t"
      "vmovupd %2, %%ymm12\n\tvmovupd %2, %%ymm13\n\t"
      "1:\n\t" ORV_PROBE_ROUND_AVX("ymm") ORV_PROBE_ROUND_AVX("ymm") ORV_PROBE_ROUND_AVX("ymm")
          ORV_PROBE_ROUND_AVX("ymm") "dec %0\n\tjnz 1b\n\tvzeroupper\n\t"
      : "+r"(rounds)
      : "m"(zero), "m"(one)
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc");
}

// The rate of 256-bit loads: kPerRound independent loads per pass (seven rounds of eight) from
// one pair of cache lines. The
// 4-lane kernel holds more vectors than there are registers, so its loop reads most coefficients
// and memories from the stack; its loads per frame over this rate bound it as well.
#define ORV_LOAD_ROUND                                                                             \
  "vmovupd (%1), %%ymm0\n\tvmovupd 32(%1), %%ymm1\n\tvmovupd (%1), %%ymm2\n\t"                    \
  "vmovupd 32(%1), %%ymm3\n\tvmovupd (%1), %%ymm4\n\tvmovupd 32(%1), %%ymm5\n\t"                  \
  "vmovupd (%1), %%ymm6\n\tvmovupd 32(%1), %%ymm7\n\t"

void ProbeLoadsAvx2(long rounds)
{
  const double buffer[8] = {};
  __asm__ volatile("1:\n\t" ORV_LOAD_ROUND ORV_LOAD_ROUND ORV_LOAD_ROUND ORV_LOAD_ROUND ORV_LOAD_ROUND
                       ORV_LOAD_ROUND ORV_LOAD_ROUND "dec %0\n\tjnz 1b\n\tvzeroupper\n\t"
                   : "+r"(rounds)
                   : "r"(buffer), "m"(buffer)
                   : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "cc");
}

void RunProbe(benchmark::State& state, void (*probe)(long), const char* counter = "instr_per_ns")
{
  constexpr long kRounds = 4096;
  for (auto _ : state)
    probe(kRounds);
  // Instructions per nanosecond: a rate of instructions scaled to nanoseconds.
  state.counters[counter] = benchmark::Counter(
      1e-9 * double(state.iterations()) * kRounds * kPerRound, benchmark::Counter::kIsRate);
}

void BM_IssueRate_Sse2(benchmark::State& state) { RunProbe(state, ProbeSse2); }
void BM_IssueRate_Avx2(benchmark::State& state)
{
  if (orvbench::UseKernel(state, AmpKernel::Avx2))
    RunProbe(state, ProbeAvx2);
}
void BM_LoadRate_Avx2(benchmark::State& state)
{
  if (orvbench::UseKernel(state, AmpKernel::Avx2))
    RunProbe(state, ProbeLoadsAvx2, "loads_per_ns");
}
} // namespace

BENCHMARK(BM_IssueRate_Sse2)->ComputeStatistics("max", orvbench::Max);
BENCHMARK(BM_IssueRate_Avx2)->ComputeStatistics("max", orvbench::Max);
BENCHMARK(BM_LoadRate_Avx2)->ComputeStatistics("max", orvbench::Max);
#endif
