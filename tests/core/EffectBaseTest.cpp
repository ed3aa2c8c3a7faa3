/*
 * Checks how the effect base behaves with a small test effect on top: its state right after
 * construction, the limits on names and indices, and what its default operations do. The test
 * effect keeps lists of what the base reports and announces, so a test makes a call and then
 * compares those lists along with the parameter values. Most tests first define two parameters,
 * Level starting at 0.5 and an enumerated Channel; without that step the parameters exist but are
 * unset. The last part runs the default audio processing over several channel layouts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestEffect.h"

namespace
{
TEST(IEffectBase, FreshInstanceHasItsInitialState)
{
  // Three parameters are allocated but none is defined, so index 0 gives an unset parameter while
  // -1 and 3 give null.
  TestEffect effect(3, "1-1 2-2", 5);
  EXPECT_EQ(effect.ParamCount(), 3);
  EXPECT_EQ(effect.Param(0)->Kind(), Unset);
  EXPECT_EQ(effect.Param(-1), nullptr);
  EXPECT_EQ(effect.Param(3), nullptr);
  EXPECT_EQ(effect.SampleRate(), 44100.0);
  EXPECT_EQ(effect.BlockSize(), 0);
  EXPECT_EQ(effect.CurrentPreset(), 0);
  EXPECT_EQ(effect.GetHostKind(), kHostNotAsked);
  EXPECT_EQ(effect.QueryHost(), kHostNotAsked);
  EXPECT_EQ(effect.HostVersion(), 0);
  EXPECT_EQ(effect.Editor(), nullptr);
  EXPECT_STREQ(effect.EffectName(), "Test Effect");
  EXPECT_STREQ(effect.ProductName(), "Test Product");
  EXPECT_STREQ(effect.MakerName(), "Test Maker");
  EXPECT_EQ(effect.UniqueId(), 0x74657374);
  EXPECT_EQ(effect.MakerId(), 0x54657374);
  EXPECT_TRUE(effect.DoesStateChunks());
  EXPECT_FALSE(effect.IsInstrument());
  ASSERT_EQ(effect.PresetCount(), 5);
  // Unfilled programs are named by their position counted from 1. An index outside the list gives
  // an empty string, not null, so callers can print it directly.
  EXPECT_STREQ(effect.PresetName(0), "- 1 -");
  EXPECT_STREQ(effect.PresetName(4), "- 5 -");
  EXPECT_STREQ(effect.PresetName(5), "");
  EXPECT_STREQ(effect.PresetName(-1), "");
}

TEST(IEffectBase, NamesAreCutToTheirFields)
{
  const std::string longName(300, 'n');
  TestEffect effect(0, "1-1", 0, longName.c_str());
  // The field's size includes the terminating zero, so one character fewer survives.
  EXPECT_EQ(std::string(effect.EffectName()), longName.substr(0, IEffectBase::kNameSize - 1));
}

// The packed form holds one part per byte, the decimal form two digits per part: 0x0A1463 is 10,
// 20, 99, hence 10 * 10000 + 20 * 100 + 99 = 102099.
TEST(IEffectBase, VersionNumberInPackedAndDecimalForm)
{
  const struct
  {
    int packed;
    int decimal;
  } cases[] = {{0x10000, 10000}, {0x010203, 10203}, {0x0A1463, 102099}, {0, 0}};
  for (const auto& c : cases)
  {
    TestEffect effect(0, "1-1", 0, "Versioned", c.packed);
    EXPECT_EQ(effect.VendorVersion(), c.packed);
    EXPECT_EQ(effect.VersionNumber(false), c.packed);
    EXPECT_EQ(effect.VersionNumber(true), c.decimal) << std::hex << c.packed;
  }
}

TEST(IEffectBase, SetParameterFromGUIStoresRoundedReportsUnrounded)
{
  TestEffect effect;
  DefineLevelAndChannel(effect);
  // Channel takes whole values only, so 0.3 is stored as 0, yet the host is told the 0.3 it was
  // given.
  effect.SetParameterFromGUI(1, 0.3);
  EXPECT_EQ(effect.Param(1)->Value(), 0.0);
  ASSERT_EQ(effect.reported.size(), 1u);
  EXPECT_EQ(effect.reported[0].first, 1);
  EXPECT_EQ(effect.reported[0].second, 0.3);
  EXPECT_EQ(effect.changed, std::vector<int>{1});

  effect.SetParameterFromGUI(0, 0.25);
  EXPECT_EQ(effect.Param(0)->Value(), 0.25);
  EXPECT_EQ(effect.changed, (std::vector<int>{1, 0}));
}

TEST(IEffectBase, SetParameterFromGUIIgnoresIndicesOutsideTheListAndNonFinitePositions)
{
  TestEffect effect;
  DefineLevelAndChannel(effect);
  // With two parameters defined, 2 is the first index past the end.
  for (int index : {-1, 2, 1000})
    effect.SetParameterFromGUI(index, 0.9);
  for (double position : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    effect.SetParameterFromGUI(0, position);
  EXPECT_TRUE(effect.reported.empty());
  EXPECT_TRUE(effect.changed.empty());
  EXPECT_EQ(effect.Param(0)->Value(), 0.5);
}

TEST(IEffectBase, DefaultMidiAndStateOperations)
{
  TestEffect effect;
  DefineLevelAndChannel(effect);
  // Unless overridden, incoming MIDI goes straight out again with its frame offset kept.
  effect.MidiMessageIn(IMidiMessage{12, 0x90, 60, 100});
  ASSERT_EQ(effect.midiOut.size(), 1u);
  EXPECT_EQ(effect.midiOut[0].offset, 12);
  EXPECT_EQ(effect.midiOut[0].data1, 60);

  // Filled beforehand to show that the label is cleared even though the answer is false.
  char label[64] = "stale";
  EXPECT_FALSE(effect.MidiKeyLabel(60, label));
  EXPECT_STREQ(label, "");

  IChunkBuffer chunk;
  EXPECT_TRUE(effect.WriteStateChunk(chunk));
  // Marker, version, value count and settings length take 4 bytes each, which makes 16; the two
  // values add 8 each. Without settings nothing follows.
  EXPECT_EQ(chunk.Size(), 16 + 2 * 8);
  // Moved away from the saved 0.5, so that only a working read can bring it back.
  effect.Param(0)->SetValue(0.9);
  EXPECT_TRUE(effect.ReadStateChunk(chunk.Bytes(), chunk.Size()));
  EXPECT_EQ(effect.Param(0)->Value(), 0.5);

  effect.ApplyLatency(64);
  EXPECT_EQ(effect.Latency(), 64);
  effect.StoreSampleRate(96000.0);
  EXPECT_EQ(effect.SampleRate(), 96000.0);
}

struct PassThroughCase
{
  const char* channelIO;
  int inputs;
  int outputs;
};

class DefaultProcessBlock : public ::testing::TestWithParam<PassThroughCase>
{
};

// Outputs start at 99 so that an untouched sample can't pass as silence. Inputs hold 10, 11, ...
// and 20, 21, ..., so swapped channels or shifted samples show too. For "1-2" output 1 must be
// zero; for "2-1" the second input is dropped.
TEST_P(DefaultProcessBlock, CopiesSharedChannelsAndZeroesTheRest)
{
  const PassThroughCase& c = GetParam();
  TestEffect effect(0, c.channelIO, 0);
  ASSERT_EQ(effect.InputCount(), c.inputs);
  ASSERT_EQ(effect.OutputCount(), c.outputs);
  constexpr int kFrames = 5;
  std::vector<std::vector<double>> in(c.inputs, std::vector<double>(kFrames));
  std::vector<std::vector<double>> out(c.outputs, std::vector<double>(kFrames, 99.0));
  std::vector<double*> inPtrs, outPtrs;
  for (int i = 0; i < c.inputs; ++i)
  {
    for (int s = 0; s < kFrames; ++s)
      in[i][s] = (i + 1) * 10 + s;
    inPtrs.push_back(in[i].data());
  }
  for (auto& o : out)
    outPtrs.push_back(o.data());

  effect.ProcessBlock(inPtrs.data(), outPtrs.data(), kFrames);
  for (int o = 0; o < c.outputs; ++o)
    for (int s = 0; s < kFrames; ++s)
      EXPECT_EQ(out[o][s], o < c.inputs ? in[o][s] : 0.0) << "output " << o << " sample " << s;
}

INSTANTIATE_TEST_SUITE_P(IEffectBase, DefaultProcessBlock,
                         ::testing::Values(PassThroughCase{"2-2", 2, 2}, PassThroughCase{"1-2", 1, 2},
                                           PassThroughCase{"2-1", 2, 1}));
} // namespace
