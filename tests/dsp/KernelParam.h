#pragma once
// Runs tests on each build of the block kernel: ScopedKernel selects one and puts the library's
// own choice back afterwards; OnEachKernel is a fixture parameterised by the kernel. A kernel this
// build lacks (AVX-512 in 32-bit code) or this CPU cannot run is skipped (AmpKernelTest checks
// that this machine's are found).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "AmpKernel.h"

namespace dsptest
{
class ScopedKernel
{
public:
  explicit ScopedKernel(AmpKernel kernel) : mSelected(SelectAmpKernel(kernel)) {}
  ~ScopedKernel() { SelectAmpKernel(mChosen); }
  ScopedKernel(const ScopedKernel&) = delete;
  ScopedKernel& operator=(const ScopedKernel&) = delete;
  bool Selected() const { return mSelected; }

private:
  const AmpKernel mChosen = SelectedAmpKernel();
  const bool mSelected;
};

template <class Param = AmpKernel>
class OnEachKernel : public ::testing::TestWithParam<Param>
{
protected:
  void SetUp() override
  {
    if (!mKernel.Selected())
      GTEST_SKIP() << "this build does not contain the kernel or this CPU cannot run it";
  }

private:
  static AmpKernel KernelOf(AmpKernel k) { return k; }
  template <class T, class K>
  static AmpKernel KernelOf(const std::tuple<T, K>& t) { return std::get<1>(t); }
  ScopedKernel mKernel{KernelOf(this->GetParam())};
};

inline const char* KernelName(AmpKernel kernel)
{
  switch (kernel)
  {
  case AmpKernel::Sse2:
    return "Sse2";
  case AmpKernel::Avx2:
    return "Avx2";
  case AmpKernel::Avx512:
    return "Avx512";
  }
  return "?";
}
} // namespace dsptest

// Names the kernel in GoogleTest's messages (found by argument-dependent lookup).
inline void PrintTo(AmpKernel kernel, std::ostream* os)
{
  *os << dsptest::KernelName(kernel);
}

#define ORV_ON_EACH_KERNEL(Suite)                                                                  \
  INSTANTIATE_TEST_SUITE_P(Kernels, Suite, ::testing::ValuesIn(kAmpKernels),               \
                           [](const auto& test) { return std::string(dsptest::KernelName(test.param)); })
