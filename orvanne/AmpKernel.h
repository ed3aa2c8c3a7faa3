#pragma once
// Which build of the block kernel ProcessAmpBlock runs. The best 4-lane build the CPU and OS can
// run is picked once, when the library loads: AVX-512VL (64-bit code only), then AVX2; the SSE2
// build is the baseline every x86 CPU has. All give exactly the bits of the sample-by-sample chain.

enum class AmpKernel
{
  Sse2,
  Avx2,
  Avx512
};

// Every build, from the baseline up, for code that compares them.
inline constexpr AmpKernel kAmpKernels[] = {AmpKernel::Sse2, AmpKernel::Avx2, AmpKernel::Avx512};

// Whether this build contains the kernel and this CPU and OS can run it.
bool AmpKernelUsable(AmpKernel kernel);

// The kernel ProcessAmpBlock runs now.
AmpKernel SelectedAmpKernel();

// Makes ProcessAmpBlock run `kernel` from now on, for tests and benchmarks that compare the
// builds; an unusable kernel is refused (false) and the selection stays. Not for the audio path:
// the library has chosen before any block runs.
bool SelectAmpKernel(AmpKernel kernel);

// The decisions from the raw words: CPUID leaf 1 ECX (AVX, and OSXSAVE, which makes XGETBV
// legal), leaf 7 EBX (AVX2, AVX512F, AVX512VL) and XCR0, where the OS says which register state
// it saves: SSE and YMM for AVX2, and also the mask and all 32 ZMM registers for AVX-512.
bool Avx2Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0);
bool Avx512Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0);
