#pragma once
// Which build of the block kernel ProcessAmpBlock runs. The 4-lane AVX2 build is picked once,
// when the library loads, on a CPU and OS that can run it; the SSE2 build is the baseline every
// x86 CPU has. Both give exactly the bits of the sample-by-sample chain.

enum class AmpKernel
{
  Sse2,
  Avx2
};

// Whether this build contains the kernel and this CPU and OS can run it.
bool AmpKernelUsable(AmpKernel kernel);

// The kernel ProcessAmpBlock runs now.
AmpKernel SelectedAmpKernel();

// Makes ProcessAmpBlock run `kernel` from now on, for tests and benchmarks that compare the
// builds; an unusable kernel is refused (false) and the selection stays. Not for the audio path:
// the library has chosen before any block runs.
bool SelectAmpKernel(AmpKernel kernel);

// The AVX2 decision from the raw words: CPUID leaf 1 ECX (AVX, and OSXSAVE, which makes XGETBV
// legal), leaf 7 EBX (AVX2) and XCR0, where the OS says it saves the SSE and YMM registers.
bool Avx2Usable(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0);
