/*
 * Checks how an effect reads its channel string, tracks which channels are connected, and carries
 * host audio through ProcessBlock. Small subclasses of TestEffect override ProcessBlock to record,
 * generate or integrate samples, and the tests look at what reached them and what came back in the
 * host's buffers. The usual order is to apply a block size, connect channels, then call
 * ProcessFloat or ProcessDouble; without a block size ProcessBlock is not run. Host floats are
 * converted to doubles on the way in and rounded back on the way out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestEffect.h"

namespace
{
// The counts are the largest found over the pairs, not a legal pair in themselves: "3-1 1-3" gives
// 3 inputs and 3 outputs, yet (3,3) is illegal. In a query -1 matches any count on that side, so
// (1,-1) is legal for "1-1 2-2" while (3,-1) is not. With a null string there is no pair to match,
// and even (-1,-1) fails.
struct ConfigCase
{
  const char* channelIO;
  int inputs;
  int outputs;
  std::vector<std::pair<int, int>> legal;
  std::vector<std::pair<int, int>> illegal;
};

class ChannelConfiguration : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(ChannelConfiguration, CountsAndLegalPairs)
{
  const ConfigCase& c = GetParam();
  TestEffect effect(0, c.channelIO, 0);
  EXPECT_EQ(effect.InputCount(), c.inputs);
  EXPECT_EQ(effect.OutputCount(), c.outputs);
  for (auto [in, out] : c.legal)
    EXPECT_TRUE(effect.LegalIO(in, out)) << in << "-" << out;
  for (auto [in, out] : c.illegal)
    EXPECT_FALSE(effect.LegalIO(in, out)) << in << "-" << out;
  // Inputs start out disconnected; a host has to connect them explicitly.
  for (int i = 0; i < c.inputs; ++i)
    EXPECT_FALSE(effect.IsInputConnected(i));
}

INSTANTIATE_TEST_SUITE_P(
  IEffectBase, ChannelConfiguration,
  ::testing::Values(
    ConfigCase{"1-1 2-2", 2, 2, {{1, 1}, {2, 2}, {1, -1}, {-1, 2}, {-1, -1}}, {{2, 1}, {3, -1}, {0, 0}}},
    ConfigCase{"1-1  2-2", 2, 2, {{1, 1}, {2, 2}}, {{1, 2}}}, // two spaces: (2,2) is read twice
    ConfigCase{"  0-2", 0, 2, {{0, 2}}, {{2, 2}}},
    ConfigCase{"3-1 1-3", 3, 3, {{3, 1}, {1, 3}}, {{3, 3}}},
    ConfigCase{nullptr, 0, 0, {}, {{-1, -1}, {0, 0}}}));

TEST(ChannelConfigurationDeathTest, MalformedItemsStopTheProgram)
{
  // EXPECT_DEATH runs the statement in a child process, so the loop goes on after each death. The
  // pattern ties the death to the parser's own check, so an unrelated crash does not pass. Leading
  // spaces are accepted in the cases above, but a trailing one is not.
  for (const char* bad : {"1-1 ", "1-1 x", "2", "", "1+1"})
    EXPECT_DEATH({ TestEffect effect(0, bad, 0); }, "sscanf\\(channelIOStr") << bad;
}

TEST(IEffectBase, BlockSizeOutsideTheSaneRangeIsIgnored)
{
  TestEffect effect(0, "2-2", 0);
  effect.ApplyBlockSize(256);
  // A refused size keeps the last good one, here 256. The limit is inclusive: kMaxBlockSize + 1 is
  // the smallest positive size refused, and kMaxBlockSize itself is accepted below.
  for (int bad : {0, -1, -1024, IEffectBase::kMaxBlockSize + 1, 0x7FFFFFFF})
  {
    effect.ApplyBlockSize(bad);
    EXPECT_EQ(effect.BlockSize(), 256) << bad;
  }
  effect.ApplyBlockSize(IEffectBase::kMaxBlockSize);
  EXPECT_EQ(effect.BlockSize(), IEffectBase::kMaxBlockSize);
}

// A two-in, two-out effect whose ProcessBlock records what it is handed.
class Recorder : public TestEffect
{
public:
  explicit Recorder(const char* channelIO = "2-2") : TestEffect(0, channelIO, 0) {}

  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    ++blocks;
    lastFrames = frames;
    lastInputs = inputs;
    lastOutputs = outputs;
    // Starting from empty vectors keeps samples of an earlier block from passing for new ones. A
    // null input pointer leaves its vector empty, which a test can tell from a buffer of zeros.
    seenInput.assign(InputCount(), std::vector<double>());
    for (int i = 0; i < InputCount(); ++i)
      if (inputs[i])
        seenInput[i].assign(inputs[i], inputs[i] + frames);
    // Every output is written, connected or not, so each needs a valid buffer whenever frames is
    // above zero. The value identifies channel and sample: output 0 at sample 2 is 0.5 + 2 = 2.5,
    // output 1 at sample 0 is 1.0.
    for (int o = 0; o < OutputCount(); ++o)
      for (int s = 0; s < frames; ++s)
        outputs[o][s] = 0.5 * (o + 1) + s;
  }

  int blocks = 0;
  // Starts at -1 so that a block of zero frames can be told from no block at all.
  int lastFrames = -1;
  double** lastInputs = nullptr;
  double** lastOutputs = nullptr;
  std::vector<std::vector<double>> seenInput;
};

TEST(IEffectBase, NoChannelsHandsNullArraysToProcessBlock)
{
  Recorder effect(nullptr);
  // A non-null marker that is never dereferenced. Without it the null checks below would pass even
  // if ProcessBlock had stored nothing, as both fields start out null.
  effect.lastInputs = effect.lastOutputs = reinterpret_cast<double**>(&effect);
  effect.RunDoubleBlock(0);
  EXPECT_EQ(effect.blocks, 1);
  EXPECT_EQ(effect.lastInputs, nullptr);
  EXPECT_EQ(effect.lastOutputs, nullptr);
}

// Expecting four zeros, not an empty vector, also shows that a disconnected input still gets a
// real buffer. Input 1 is first filled with 5 to 8, so that stale samples would be noticed.
TEST(IEffectBase, DisconnectedInputPresentsSilence)
{
  Recorder effect;
  effect.ApplyBlockSize(4);
  effect.SetInputConnections(0, 2, true);
  effect.SetOutputConnections(0, 2, true);
  float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  float o0[4], o1[4];
  float* ins[] = {a, b};
  float* outs[] = {o0, o1};
  effect.ProcessFloat(ins, outs, 4, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{5, 6, 7, 8}));

  // A host going from stereo to mono: the last block converted into the second input's scratch
  // must not be heard again in every following block.
  effect.SetInputConnections(1, 1, false);
  // The host array has entries for connected channels only, so one pointer is enough once input 1
  // is off.
  float* onlyFirst[] = {a};
  effect.ProcessFloat(onlyFirst, outs, 4, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{0, 0, 0, 0}));

  // It stays silent through block-size changes, same size or new (which may move the scratch).
  effect.ApplyBlockSize(4);
  effect.ProcessFloat(onlyFirst, outs, 4, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{0, 0, 0, 0}));
  effect.ApplyBlockSize(100000);
  effect.ProcessFloat(onlyFirst, outs, 4, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{0, 0, 0, 0}));

  // Reconnected, it carries the host's samples again.
  effect.SetInputConnections(1, 1, true);
  effect.ProcessFloat(ins, outs, 4, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{5, 6, 7, 8}));
}

// The connection calls take a first channel and a count. With channel 0 off on both sides, entry 0
// of each host array belongs to channel 1.
TEST(IEffectBase, HostBuffersGoToConnectedChannelsInOrder)
{
  Recorder effect;
  effect.ApplyBlockSize(8);
  effect.SetInputConnections(1, 1, true);  // only input 1
  effect.SetOutputConnections(1, 5, true); // only output 1; the range is cut at the count
  EXPECT_FALSE(effect.IsOutputConnected(0));
  EXPECT_TRUE(effect.IsOutputConnected(1));
  float in[2] = {9, 10};
  float out[2] = {0, 0};
  float* ins[] = {in};
  float* outs[] = {out};
  effect.ProcessFloat(ins, outs, 2, false);
  EXPECT_EQ(effect.seenInput[1], (std::vector<double>{9, 10}));
  EXPECT_EQ(out[0], 1.0f); // output 1 of the recorder: 0.5 * 2 + s
  EXPECT_EQ(out[1], 2.0f);
}

TEST(IEffectBase, AccumulatingAddsReplacingOverwrites)
{
  for (bool accumulate : {false, true})
  {
    Recorder effect;
    effect.ApplyBlockSize(8);
    effect.SetInputConnections(0, 2, true);
    effect.SetOutputConnections(0, 2, true);
    float in0[3] = {}, in1[3] = {};
    float out0[3] = {100, 100, 100}, out1[3] = {100, 100, 100};
    float* ins[] = {in0, in1};
    float* outs[] = {out0, out1};
    effect.ProcessFloat(ins, outs, 3, accumulate);
    // Both host outputs start at 100, so accumulating gives 102.5 and 101 where replacing gives
    // 2.5 and 1.
    const float base = accumulate ? 100.0f : 0.0f;
    EXPECT_EQ(out0[2], base + 2.5f) << accumulate;
    EXPECT_EQ(out1[0], base + 1.0f) << accumulate;
  }
}

// One output whose single sample is a chosen double, so the float write-back can be examined.
class OneSample : public TestEffect
{
public:
  explicit OneSample(double written) : TestEffect(0, "1-1", 0), sample(written) {}
  void ProcessBlock(double**, double** outputs, int frames) override
  {
    // Writes only the first sample, so the caller must run blocks of a single frame for the result
    // to be defined.
    if (frames > 0)
      outputs[0][0] = sample;
  }
  double sample;
};

TEST(IEffectBase, FloatWriteBackRoundsToNearestAndAccumulatesInSinglePrecision)
{
  const double half = std::ldexp(1.0, -24); // half a unit in the last place of 1.0f
  // The first row lies just above the midpoint between 1.0f and the next float, so rounding to
  // nearest goes up where truncation would give 1. The second row mirrors it, which rules out
  // rounding towards one fixed direction. The last row is exact in both precisions and checks
  // plain addition.
  const struct
  {
    double sample;
    float hostBefore;
    bool accumulate;
    float hostAfter;
  } cases[] = {
    {1.0 + half + std::ldexp(1.0, -30), 0.0f, false, 1.0f + 2 * static_cast<float>(half)},
    {-(1.0 + half + std::ldexp(1.0, -30)), 0.0f, false, -(1.0f + 2 * static_cast<float>(half))},
    // The sample rounds to half an ulp first; 1 + half then ties to even and stays 1. Adding in
    // double and rounding once would give the next float up.
    {half + std::ldexp(1.0, -50), 1.0f, true, 1.0f},
    {0.25, 0.5f, true, 0.75f},
  };
  for (const auto& c : cases)
  {
    OneSample effect(c.sample);
    effect.ApplyBlockSize(1);
    effect.SetInputConnections(0, 1, true);
    effect.SetOutputConnections(0, 1, true);
    float in = 0.0f, out = c.hostBefore;
    float* ins[] = {&in};
    float* outs[] = {&out};
    effect.ProcessFloat(ins, outs, 1, c.accumulate);
    // Exact comparison is intended: the cases differ from wrong results by a single unit in the
    // last place.
    EXPECT_EQ(out, c.hostAfter) << c.sample << (c.accumulate ? " accumulated" : " replaced");
  }
}

TEST(IEffectBase, ZeroFramesStillRunsOneEmptyBlock)
{
  Recorder effect;
  effect.ApplyBlockSize(8);
  effect.SetOutputConnections(0, 2, true);
  float out0[1] = {42}, out1[1] = {42};
  float* outs[] = {out0, out1};
  // A null input array is acceptable here because no input is connected. Replacing mode clears
  // nothing when there are no frames, so the 42 stays.
  effect.ProcessFloat(nullptr, outs, 0, false);
  EXPECT_EQ(effect.blocks, 1);
  EXPECT_EQ(effect.lastFrames, 0);
  EXPECT_EQ(out0[0], 42.0f);
}

TEST(IEffectBase, WithoutABlockSizeReplacingOutputIsSilent)
{
  Recorder effect;
  effect.SetInputConnections(0, 2, true);
  effect.SetOutputConnections(0, 2, true);
  float in0[3] = {1, 1, 1}, in1[3] = {1, 1, 1};
  float out0[3] = {7, 7, 7}, out1[3] = {7, 7, 7};
  float* ins[] = {in0, in1};
  float* outs[] = {out0, out1};
  // The accumulating call has to come first: it adds nothing and leaves the 7s, while the
  // replacing call overwrites them with zeros.
  effect.ProcessFloat(ins, outs, 3, true);
  EXPECT_EQ(out0[1], 7.0f);
  effect.ProcessFloat(ins, outs, 3, false);
  EXPECT_EQ(out0[1], 0.0f);
  EXPECT_EQ(out1[2], 0.0f);
  EXPECT_EQ(effect.blocks, 0);
}

TEST(IEffectBase, RestrictToTwoChannelsDropsThirdInputAndConnectsThirdOutput)
{
  TestEffect effect(0, "3-3", 0);
  effect.SetInputConnections(0, 3, true);
  effect.RestrictToTwoChannels();
  EXPECT_TRUE(effect.IsInputConnected(1));
  EXPECT_FALSE(effect.IsInputConnected(2));
  EXPECT_FALSE(effect.IsOutputConnected(1));
  EXPECT_TRUE(effect.IsOutputConnected(2));

  // With two channels there is no index 2 to alter, so the call leaves connections and counts as
  // they were.
  TestEffect stereo(0, "2-2", 0);
  stereo.SetInputConnections(0, 2, true);
  stereo.SetOutputConnections(0, 2, true);
  stereo.RestrictToTwoChannels();
  stereo.SetInputConnections(5, -3, false); // beyond the count and a negative range: nothing
  EXPECT_TRUE(stereo.IsInputConnected(0) && stereo.IsInputConnected(1));
  EXPECT_TRUE(stereo.IsOutputConnected(0) && stereo.IsOutputConnected(1));
  EXPECT_EQ(stereo.InputCount(), 2);
  EXPECT_EQ(stereo.OutputCount(), 2);
}

// A stateful effect: every output sample depends on everything before it, so a slice boundary
// handled wrongly shows up, and blocks longer than the applied size are caught.
class Integrator : public TestEffect
{
public:
  Integrator() : TestEffect(0, "1-1 2-2", 0) {}

  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    if (frames > BlockSize())
      ++oversizedBlocks;
    for (int s = 0; s < frames; ++s)
    {
      // With sum at 0 and inputs 1 and 0.5, sum becomes 1 - 0.25 = 0.75 and the outputs are 0.75
      // and -0.1875 + 0.5 = 0.3125. Each input sample is read before the output of the same
      // channel is written, so sharing a buffer between the two does not change the result.
      sum = sum * 0.999 + inputs[0][s] - 0.5 * inputs[1][s];
      outputs[0][s] = sum;
      outputs[1][s] = -0.25 * sum + inputs[1][s];
    }
  }

  double sum = 0.0;
  int oversizedBlocks = 0;
};

// The accumulate flag matters only on the float path, since ProcessDouble takes no such argument.
struct SliceCase
{
  bool doublePath;
  bool accumulate;
  bool inPlace;
};

class OversizedHostCall : public ::testing::TestWithParam<SliceCase>
{
};

TEST_P(OversizedHostCall, IsProcessedInSlicesEqualToOneLargeBlock)
{
  const SliceCase& c = GetParam();
  constexpr int kBlock = 64;
  // 199 frames make three full slices and a tail of 7, so both a full and a partial slice are
  // covered. The other effect takes all 199 at once, being set to 4096.
  constexpr int kFrames = 3 * kBlock + 7;

  // Two separate objects, because sum carries over from call to call and must start at 0 in both
  // runs.
  Integrator sliced, whole;
  sliced.ApplyBlockSize(kBlock);
  whole.ApplyBlockSize(4096);
  for (Integrator* e : {&sliced, &whole})
  {
    e->SetInputConnections(0, 2, true);
    e->SetOutputConnections(0, 2, true);
  }

  auto run = [&](Integrator& e) {
    // Heap vectors of exactly kFrames, so an overrun is an out-of-bounds access under ASan.
    std::vector<std::vector<float>> f(4, std::vector<float>(kFrames));
    std::vector<std::vector<double>> d(4, std::vector<double>(kFrames));
    for (int s = 0; s < kFrames; ++s)
    {
      // The patterns repeat after 101 and 89 samples, out of step with the 64-frame slices, so a
      // slice read from the wrong offset changes the result. The double is stored first and then
      // narrowed, giving both paths the same signal up to float precision.
      f[0][s] = static_cast<float>(d[0][s] = 0.01 * ((s * 37) % 101) - 0.5);
      f[1][s] = static_cast<float>(d[1][s] = 0.02 * ((s * 53) % 89) - 0.9);
      // A non-zero start gives accumulation something to add to, and 0.25 is exact in both types.
      f[2][s] = f[3][s] = 0.25f;
      d[2][s] = d[3][s] = 0.25;
    }
    // At 0 the outputs reuse the input buffers, so a slice must not overwrite input that a later
    // slice still has to read.
    const int outAt = c.inPlace ? 0 : 2;
    std::vector<double> result;
    if (c.doublePath)
    {
      double* ins[] = {d[0].data(), d[1].data()};
      double* outs[] = {d[outAt].data(), d[outAt + 1].data()};
      e.ProcessDouble(ins, outs, kFrames);
      for (int ch = 0; ch < 2; ++ch)
        result.insert(result.end(), d[outAt + ch].begin(), d[outAt + ch].end());
    }
    else
    {
      float* ins[] = {f[0].data(), f[1].data()};
      float* outs[] = {f[outAt].data(), f[outAt + 1].data()};
      e.ProcessFloat(ins, outs, kFrames, c.accumulate);
      for (int ch = 0; ch < 2; ++ch)
        result.insert(result.end(), f[outAt + ch].begin(), f[outAt + ch].end());
    }
    return result;
  };

  const std::vector<double> a = run(sliced);
  const std::vector<double> b = run(whole);
  EXPECT_EQ(sliced.oversizedBlocks, 0);
  EXPECT_EQ(whole.oversizedBlocks, 0);
  ASSERT_EQ(a.size(), b.size());
  // Exact equality holds because both runs do the same arithmetic in the same order. The result
  // stores channel 0, then channel 1: index 250 is reported as sample 51 of channel 1.
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(a[i], b[i]) << "sample " << i % kFrames << " of channel " << i / kFrames;
  EXPECT_EQ(sliced.sum, whole.sum);
}

INSTANTIATE_TEST_SUITE_P(IEffectBase, OversizedHostCall,
                         ::testing::Values(SliceCase{false, false, false}, SliceCase{false, true, false},
                                           SliceCase{false, false, true}, SliceCase{true, false, false},
                                           SliceCase{true, false, true}));
} // namespace
