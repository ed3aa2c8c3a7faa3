// The choice of the block kernel's build: the AVX2 decision from the CPUID and XGETBV words, and
// on the machine running the tests, what the library picked when it loaded.

#include <gtest/gtest.h>

#include "AmpKernel.h"

namespace
{
constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;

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

// The compiler runtime's own detection (CPUID and the OS's register state) must agree, and the
// library must have picked the 4-lane build wherever it can run, the SSE2 build elsewhere.
TEST(AmpKernel, LoadPicksAvx2ExactlyWhereItRuns)
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  EXPECT_EQ(AmpKernelUsable(AmpKernel::Avx2), __builtin_cpu_supports("avx2") != 0);
#endif
  EXPECT_TRUE(AmpKernelUsable(AmpKernel::Sse2));
  EXPECT_EQ(SelectedAmpKernel(),
            AmpKernelUsable(AmpKernel::Avx2) ? AmpKernel::Avx2 : AmpKernel::Sse2);
}
} // namespace
