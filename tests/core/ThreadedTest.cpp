#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestEffect.h"

namespace
{
// The editor thread moves parameters while another thread (the host saving its project, or
// loading a chunk) serialises and restores them; the plug-in lock must keep every value whole.
// Run under ThreadSanitizer by the CI.
class CountingEffect : public TestEffect
{
public:
  CountingEffect() : TestEffect(4, "1-1 2-2", 2)
  {
    for (int i = 0; i < ParamCount(); ++i)
      Param(i)->DefineContinuous("p", 0.0, 0.0, 1.0, 0.001);
  }
  void ParamChanged(int) override
  {
    IScopedLock lock(Lock());
    ++changes;
  }
  void ReportParamToHost(int, double) override { ++reports; }

  long changes = 0; // only touched under the plug-in lock
  long reports = 0;
};

TEST(IEffectBaseThreaded, GuiChangesAndSerialisationDoNotRace)
{
  constexpr int kRounds = 20000;
  CountingEffect effect;
  std::atomic<bool> go{false};

  std::thread gui([&] {
    while (!go.load())
      std::this_thread::yield();
    for (int r = 0; r < kRounds; ++r)
      effect.SetParameterFromGUI(r % 4, (r % 1000) / 999.0);
  });
  std::thread host([&] {
    while (!go.load())
      std::this_thread::yield();
    for (int r = 0; r < kRounds / 10; ++r)
    {
      IChunkBuffer chunk;
      ASSERT_TRUE(effect.SerializeParamValues(chunk));
      ASSERT_EQ(chunk.Size(), 32);
      for (int i = 0; i < 4; ++i)
      {
        double v = -1.0;
        ASSERT_TRUE(chunk.GetDouble(8 * i, v));
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
      }
      ASSERT_EQ(effect.UnserializeParams(chunk, 0), 32);
    }
  });
  go = true;
  gui.join();
  host.join();

  IScopedLock lock(effect.Lock());
  EXPECT_EQ(effect.reports, kRounds);
  EXPECT_EQ(effect.changes, kRounds + 4L * (kRounds / 10));
}

// Passing means finishing without a race or a crash; no SUCCEED(): on Windows it makes GoogleTest
// start a thread that waits for the main thread to end, and under Wine on a busy machine the
// process then sometimes dies with SIGSEGV at exit while that thread is being torn down.
TEST(IEffectBaseThreaded, AudioProcessingAndBlockSizeChangesDoNotRace)
{
  CountingEffect effect;
  effect.ApplyBlockSize(64);
  effect.SetInputConnections(0, 2, true);
  effect.SetOutputConnections(0, 2, true);
  std::atomic<bool> stop{false};

  std::thread audio([&] {
    float in0[300] = {}, in1[300] = {}, out0[300], out1[300];
    float* ins[] = {in0, in1};
    float* outs[] = {out0, out1};
    while (!stop.load())
      effect.ProcessFloat(ins, outs, 300, false);
  });
  for (int r = 0; r < 2000; ++r)
  {
    effect.ApplyBlockSize(16 + r % 200);
    effect.SetParameterFromGUI(r % 4, 0.5);
  }
  stop = true;
  audio.join();
}
} // namespace
