#include "AmpKernel.h"

#include <atomic>

#if defined(ORV_AVX2_KERNEL)
#include <cpuid.h>
#endif

namespace
{
struct CpuWords
{
  unsigned leaf1Ecx = 0, leaf7Ebx = 0;
  unsigned long long xcr0 = 0;
};

CpuWords ReadCpuWords()
{
  CpuWords w;
#if defined(ORV_AVX2_KERNEL)
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return w;
  w.leaf1Ecx = ecx;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  w.leaf7Ebx = ebx;
  // XGETBV faults where the OS has not enabled XSAVE, so it is read only behind that bit.
  if (w.leaf1Ecx & (1u << 27))
  {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    w.xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
#endif
  return w;
}
} // namespace

bool Avx2Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0)
{
  constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  constexpr unsigned long long kSseAndYmmState = 0x6;
  return (leaf1Ecx & kOsXsave) && (leaf1Ecx & kAvx) && (leaf7Ebx & kAvx2) &&
         (xcr0 & kSseAndYmmState) == kSseAndYmmState;
}

bool Avx512Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0)
{
  constexpr unsigned kAvx512F = 1u << 16, kAvx512VL = 1u << 31;
  // Opmask, the upper halves of ZMM0-15 and ZMM16-31, on top of the SSE and YMM state.
  constexpr unsigned long long kAvx512State = 0xe6;
  return Avx2Usable(leaf1Ecx, leaf7Ebx, xcr0) && (leaf7Ebx & kAvx512F) && (leaf7Ebx & kAvx512VL) &&
         (xcr0 & kAvx512State) == kAvx512State;
}

namespace
{
// Without a 4-lane build the words stay zero, which no CPU check accepts.
const CpuWords kCpu = ReadCpuWords();
const bool kAvx2Usable = Avx2Usable(kCpu.leaf1Ecx, kCpu.leaf7Ebx, kCpu.xcr0);
// 32-bit builds have no AVX-512 kernel, whatever the CPU has.
#if defined(ORV_AVX512_KERNEL)
const bool kAvx512Usable = Avx512Usable(kCpu.leaf1Ecx, kCpu.leaf7Ebx, kCpu.xcr0);
#else
const bool kAvx512Usable = false;
#endif

// Decided while the library loads, before a host can ask for a block.
std::atomic<AmpKernel> gSelected{kAvx512Usable ? AmpKernel::Avx512
                                 : kAvx2Usable ? AmpKernel::Avx2
                                               : AmpKernel::Sse2};
} // namespace

bool AmpKernelUsable(AmpKernel kernel)
{
  switch (kernel)
  {
  case AmpKernel::Sse2:
    return true;
  case AmpKernel::Avx2:
    return kAvx2Usable;
  case AmpKernel::Avx512:
    return kAvx512Usable;
  }
  return false;
}

AmpKernel SelectedAmpKernel()
{
  return gSelected.load(std::memory_order_relaxed);
}

bool SelectAmpKernel(AmpKernel kernel)
{
  if (!AmpKernelUsable(kernel))
    return false;
  gSelected.store(kernel, std::memory_order_relaxed);
  return true;
}
