#include "AmpKernel.h"

#include <atomic>

#if defined(ORV_AVX2_KERNEL)
#include <cpuid.h>
#endif

bool Avx2Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0)
{
  constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  constexpr unsigned long long kSseAndYmmState = 0x6;
  return (leaf1Ecx & kOsXsave) && (leaf1Ecx & kAvx) && (leaf7Ebx & kAvx2) &&
         (xcr0 & kSseAndYmmState) == kSseAndYmmState;
}

namespace
{
bool CpuRunsAvx2()
{
#if defined(ORV_AVX2_KERNEL)
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return false;
  const unsigned leaf1Ecx = ecx;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  // XGETBV faults where the OS has not enabled XSAVE, so it is read only behind that bit.
  unsigned long long xcr0 = 0;
  if (leaf1Ecx & (1u << 27))
  {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  return Avx2Usable(leaf1Ecx, ebx, xcr0);
#else
  return false;
#endif
}

const bool kAvx2Usable = CpuRunsAvx2();

// Decided while the library loads, before a host can ask for a block.
std::atomic<AmpKernel> gSelected{kAvx2Usable ? AmpKernel::Avx2 : AmpKernel::Sse2};
} // namespace

bool AmpKernelUsable(AmpKernel kernel)
{
  return kernel == AmpKernel::Sse2 || kAvx2Usable;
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
