// The choice of the block kernel's build: the AVX2 and AVX-512 decisions from the CPUID and XGETBV
// words, and on the machine running the tests, what the library picked when it loaded.

#include <gtest/gtest.h>

#include "AmpKernel.h"

namespace
{
constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
constexpr unsigned kAvx512F = 1u << 16, kAvx512VL = 1u << 31;

TEST(AmpKernel, Avx2NeedsTheCpuAndTheOsSavingYmmState)
{
  const struct
  {
    unsigned leaf1Ecx, leaf7Ebx;
    unsigned long long xcr0;
    bool usable;
  } table[] = {
      {kOsXsave | kAvx, kAvx2, 0x7, true},
      {kOsXsave | kAvx | 0x1, kAvx2 | 0x8, 0xe7, true},  // with AVX-512 state and other bits
      {kAvx, kAvx2, 0x7, false},                        // the OS has not enabled XSAVE
      {kOsXsave, kAvx2, 0x7, false},                    // no AVX
      {kOsXsave | kAvx, 0, 0x7, false},                 // AVX without AVX2
      {kOsXsave | kAvx, kAvx2, 0x3, false},             // the OS does not save YMM registers
      {kOsXsave | kAvx, kAvx2, 0x5, false},             // nor XMM ones
  };
  for (const auto& t : table)
    EXPECT_EQ(Avx2Usable(t.leaf1Ecx, t.leaf7Ebx, t.xcr0), t.usable)
        << std::hex << t.leaf1Ecx << " " << t.leaf7Ebx << " " << t.xcr0;
}

TEST(AmpKernel, Avx512NeedsAvx2BothFeaturesAndTheOsSavingAllZmmState)
{
  const unsigned avx = kOsXsave | kAvx, avx512 = kAvx2 | kAvx512F | kAvx512VL;
  const struct
  {
    unsigned leaf1Ecx, leaf7Ebx;
    unsigned long long xcr0;
    bool usable;
  } table[] = {
      {avx, avx512, 0xe7, true},
      {avx, avx512 | 0x8, 0x2e7, true},           // with other bits
      {avx, avx512 & ~kAvx2, 0xe7, false},       // AVX2 missing
      {avx, avx512 & ~kAvx512VL, 0xe7, false},   // AVX512F alone has no 256-bit forms
      {avx, avx512 & ~kAvx512F, 0xe7, false},
      {kAvx, avx512, 0xe7, false},               // the OS has not enabled XSAVE
      {avx, avx512, 0x7, false},                 // the OS saves YMM but no AVX-512 state
      {avx, avx512, 0x67, false},                // nor ZMM16-31, the registers the build is for
      {avx, avx512, 0xa7, false},                // nor the upper halves of ZMM0-15
      {avx, avx512, 0xc7, false},                // nor the mask registers
      {avx, avx512, 0xe3, false},                // YMM state missing
  };
  for (const auto& t : table)
    EXPECT_EQ(Avx512Usable(t.leaf1Ecx, t.leaf7Ebx, t.xcr0), t.usable)
        << std::hex << t.leaf1Ecx << " " << t.leaf7Ebx << " " << t.xcr0;
}

// The compiler runtime's own detection (CPUID and the OS's register state) must agree, and the
// library must have picked the best build wherever it can run: AVX-512 (in 64-bit code), then
// AVX2, the SSE2 build elsewhere.
TEST(AmpKernel, LoadPicksTheBestBuildExactlyWhereItRuns)
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  EXPECT_EQ(AmpKernelUsable(AmpKernel::Avx2), __builtin_cpu_supports("avx2") != 0);
#if defined(__x86_64__)
  EXPECT_EQ(AmpKernelUsable(AmpKernel::Avx512),
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"));
#else
  EXPECT_FALSE(AmpKernelUsable(AmpKernel::Avx512));
#endif
#endif
  EXPECT_TRUE(AmpKernelUsable(AmpKernel::Sse2));
  const AmpKernel best = AmpKernelUsable(AmpKernel::Avx512) ? AmpKernel::Avx512
                         : AmpKernelUsable(AmpKernel::Avx2) ? AmpKernel::Avx2
                                                            : AmpKernel::Sse2;
  EXPECT_EQ(SelectedAmpKernel(), best);
}
} // namespace
