// The audio path allocates nothing: every heap allocation made while the host's processing
// callbacks (and parameter automation and bypass switches between them) run is counted, and the
// count must be zero.

#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "AmpEffect.h"
#include "KernelParam.h"
#include "OrvanneAmp.h"
#include "core/GrowBuffer.h"
#ifdef ORV_TEST_LV2
#include <cmath>
#include <limits>

#include "OrvanneLv2.h"
#include "lv2/IEffectLV2.h"
#endif

namespace
{
using dsptest::SilentHost;

class CountAllocations
{
public:
  CountAllocations()
  {
    orv_test::ResetAllocationCount();
    orv_test::CountAllocationsWhere([] { return true; });
  }
  ~CountAllocations() { orv_test::CountAllocationsWhere(nullptr); }
  long Count() const { return orv_test::AllocationsCounted(); }
};

TEST(NoAllocation, CounterSeesAllocations)
{
  CountAllocations counter;
  std::vector<int>* v = new std::vector<int>(100);
  const long seen = counter.Count();
  delete v;
  EXPECT_GE(seen, 1);
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  GrowBuffer buffer;
  const long before = counter.Count();
  buffer.Resize(100);
  EXPECT_GT(counter.Count(), before) << "the framework's buffers are not counted";
#endif
}

TEST(NoAllocation, ProcessingCallbacksAndAutomationAllocateNothing)
{
  AEffect* e = dsptest::NewAmpEffect();
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

  const int kMax = 2000; // more than announced: hosts do that
  std::vector<float> fin0(kMax, 0.25f), fin1(kMax, -0.1f), fout0(kMax), fout1(kMax);
  std::vector<double> din0(kMax, 0.25), din1(kMax, -0.1), dout0(kMax), dout1(kMax);
  float* fin[2] = {fin0.data(), fin1.data()};
  float* fout[2] = {fout0.data(), fout1.data()};
  double* din[2] = {din0.data(), din1.data()};
  double* dout[2] = {dout0.data(), dout1.data()};

  long allocations = 0;
  // At every Quality, chosen while audio runs: a new latency for the bypass's delay line too.
  for (float quality : {0.0f, 0.5f, 1.0f})
  {
    CountAllocations counter;
    e->setParameter(e, OrvanneAmp::kQuality, quality);
    for (AmpKernel kernel : kAmpKernels)
    {
      const dsptest::ScopedKernel selected(kernel);
      for (float channel : {0.0f, 1.0f})
      {
        e->setParameter(e, OrvanneAmp::kChannel, channel);
        for (int frames : {1, 64, 512, 513, kMax})
        {
          e->dispatcher(e, effSetBypass, 0, frames % 2, nullptr, 0.0f);
          e->setParameter(e, OrvanneAmp::kLow, 0.3f);
          e->setParameter(e, OrvanneAmp::kHigh, 0.8f);
          e->setParameter(e, OrvanneAmp::kDrive, 0.7f);
          e->setParameter(e, OrvanneAmp::kLevel, frames % 2 ? 0.6f : 0.4f);
          e->processReplacing(e, fin, fout, frames);
          e->processDoubleReplacing(e, din, dout, frames);
        }
      }
    }
    allocations += counter.Count();
  }
  EXPECT_EQ(allocations, 0);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

#ifdef ORV_TEST_LV2
// The LV2 run reads every control port, so changed values, NaNs and out-of-range values arrive
// with the audio, in runs shorter and longer than the adaptor's slice; so do the bypass and the
// quality (a new latency, written to its port).
TEST(NoAllocation, Lv2RunAllocatesNothing)
{
  static constexpr ILV2PluginEntry kEntry = IEffectLV2::Entry(
      "urn:test:amp", CreateProduct, orvanne_lv2::kExtraPorts, orvanne_lv2::kExtraPortCount);
  const LV2_Descriptor& d = kEntry.descriptor;
  LV2_Handle h = d.instantiate(&d, 48000.0, "/nonexistent/", nullptr);
  ASSERT_NE(h, nullptr);
  const int kMax = IEffectLV2::kSliceFrames + 500;
  std::vector<float> in0(kMax, 0.25f), in1(kMax, -0.1f), out0(kMax), out1(kMax);
  float controls[OrvanneAmp::kQuality] = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
  for (uint32_t i = 0; i < OrvanneAmp::kQuality; ++i)
    d.connect_port(h, i, &controls[i]);
  d.connect_port(h, 5, in0.data());
  d.connect_port(h, 6, in1.data());
  d.connect_port(h, 7, out0.data());
  d.connect_port(h, 8, in1.data()); // in place on the right
  float enabled = 1.0f, quality = 0.0f, latency = -1.0f;
  d.connect_port(h, 9, &enabled);
  d.connect_port(h, 10, &quality);
  d.connect_port(h, 11, &latency);
  d.activate(h);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  long allocations;
  {
    CountAllocations counter;
    int step = 0;
    for (uint32_t frames : {1u, 64u, 512u, 513u, static_cast<uint32_t>(kMax), 0u})
    {
      ++step;
      controls[OrvanneAmp::kLevel] = 0.1f * step;
      controls[OrvanneAmp::kDrive] = step % 2 ? nan : 0.7f;
      controls[OrvanneAmp::kLow] = 1.5f - 0.2f * step;
      controls[OrvanneAmp::kHigh] = 0.3f;
      controls[OrvanneAmp::kChannel] = step % 2 ? 0.9999f : 0.2f;
      enabled = step % 3 ? 1.0f : 0.0f;
      quality = static_cast<float>((step + 2) % 3);
      d.run(h, frames);
    }
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(latency, 0.0f); // the last run was at Best
  d.deactivate(h);
  d.cleanup(h);
}
#endif
} // namespace
