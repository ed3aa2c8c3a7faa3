/*
 * Checks the program list of an effect and the way parameter values are turned into bytes and
 * back. A slot starts out unused with a numbered name, and is filled by the product, by a copy of
 * the current values or by being loaded for the first time; after that, loading it restores what
 * it holds. Tests therefore change a parameter between filling and loading, so that a load that
 * does nothing is noticed. The byte tests write and read one double per parameter and look at the
 * returned position and the list of announced changes. The last test fills parameters and programs
 * from constant tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestEffect.h"

namespace
{
// Level 0..1 (continuous) and Channel 0..1 (enumerated), 16 program slots.
class Presets : public ::testing::Test
{
protected:
  // After this Level is 0.5 and Channel 1, the values that later tests expect from a copy of the
  // defaults.
  Presets() : effect(2, "1-1 2-2", 16) { DefineLevelAndChannel(effect); }

  // Returns a reference to the chunk passed in. A temporary argument lives only to the end of the
  // full expression, so the result must be used within the same call and not kept.
  static const IChunkBuffer& Values(IChunkBuffer&& chunk, std::vector<double> values)
  {
    for (double v : values)
      chunk.PutDouble(v);
    return chunk;
  }

  TestEffect effect;
};

TEST_F(Presets, ProductFillingUsesEverySlotAndThenStops)
{
  // 2 named programs and 14 copies fill the 16 slots; the one called "Overflow" finds no free slot
  // and is dropped without changing the others.
  effect.AddPresetFromValues("Dirty", 0.8, 1);
  effect.AddPresetFromValues("Clean", 0.3, 0);
  effect.AddPresetsFromCurrent("Init", 14);
  effect.AddPresetFromValues("Overflow", 0.1, 0);
  ASSERT_EQ(effect.PresetCount(), 16);
  EXPECT_STREQ(effect.PresetName(0), "Dirty");
  EXPECT_STREQ(effect.PresetName(1), "Clean");
  EXPECT_STREQ(effect.PresetName(15), "Init");

  ASSERT_TRUE(effect.LoadPreset(1));
  EXPECT_EQ(effect.CurrentPreset(), 1);
  EXPECT_EQ(effect.Param(0)->Value(), 0.3);
  EXPECT_EQ(effect.Param(1)->Value(), 0.0);
  ASSERT_TRUE(effect.LoadPreset(0));
  EXPECT_EQ(effect.Param(0)->Value(), 0.8);
  EXPECT_EQ(effect.Param(1)->Value(), 1.0);
  ASSERT_TRUE(effect.LoadPreset(15)); // the defaults captured by AddPresetsFromCurrent
  EXPECT_EQ(effect.Param(0)->Value(), 0.5);
  EXPECT_EQ(effect.Param(1)->Value(), 1.0);
}

// Only one copy is asked for, so the second slot stays unused and keeps its numbered name.
TEST_F(Presets, UnnamedCopiesOfTheCurrentValuesAreCalledDefault)
{
  effect.AddPresetsFromCurrent(nullptr, 1);
  EXPECT_STREQ(effect.PresetName(0), "Default");
  EXPECT_STREQ(effect.PresetName(1), "- 2 -");
}

// The number in the name counts the captures, not the slots: slot 3 becomes "user preset 1" and
// slot 5 "user preset 2".
TEST_F(Presets, LoadingAnUnusedSlotCapturesTheCurrentValues)
{
  effect.Param(0)->SetValue(0.7);
  ASSERT_TRUE(effect.LoadPreset(3));
  EXPECT_STREQ(effect.PresetName(3), "user preset 1");
  EXPECT_EQ(effect.CurrentPreset(), 3);
  EXPECT_EQ(effect.Param(0)->Value(), 0.7);
  EXPECT_TRUE(effect.changed.empty()); // nothing was changed, so nothing announced

  ASSERT_TRUE(effect.LoadPreset(5));
  EXPECT_STREQ(effect.PresetName(5), "user preset 2");

  // A value other than the captured 0.7, so the second load has something to restore.
  effect.Param(0)->SetValue(0.1);
  ASSERT_TRUE(effect.LoadPreset(3)); // now used: restores what it captured
  EXPECT_EQ(effect.Param(0)->Value(), 0.7);
}

// Storing the current preset fills the current slot's chunk even while the slot is unused; the
// slot must still end up holding what it is filled with later, not the values stored before.
TEST_F(Presets, FillingAnUnusedSlotReplacesValuesStoredIntoIt)
{
  enum Fill
  {
    FromValues,
    FromCurrent,
    ByLoading
  };
  for (Fill fill : {FromValues, FromCurrent, ByLoading})
  {
    TestEffect fresh(2, "1-1 2-2", 4);
    DefineLevelAndChannel(fresh);
    // Three distinct values tell the outcomes apart: 0.2 is stored while the slot is unused, 0.6
    // is current when the slot is filled, and 0.1 is current before the final load. Reading 0.2
    // would mean stale contents, 0.1 that nothing was loaded.
    fresh.Param(0)->SetValue(0.2);
    fresh.StoreCurrentPreset("");
    fresh.Param(0)->SetValue(0.6);
    if (fill == FromValues)
      fresh.AddPresetFromValues("Given", 0.9, 0);
    else if (fill == FromCurrent)
      fresh.AddPresetsFromCurrent("Init", 1);
    else
      ASSERT_TRUE(fresh.LoadPreset(0));
    fresh.Param(0)->SetValue(0.1);
    ASSERT_TRUE(fresh.LoadPreset(0)) << fill;
    EXPECT_EQ(fresh.Param(0)->Value(), fill == FromValues ? 0.9 : 0.6) << fill;
  }
}

// The adaptors' program change: the edits go into the current program, then the other loads.
TEST_F(Presets, EditsOfAnUnusedProgramSurviveSwitchingAwayAndBack)
{
  const auto selectProgram = [&](int index) {
    // This must come before the load, which replaces the current values and moves on to another
    // slot; the edits would be lost otherwise.
    effect.KeepEditsInCurrentPreset();
    ASSERT_TRUE(effect.LoadPreset(index));
  };
  effect.SetParameterFromGUI(0, 0.2);
  // Program 1 is unused and captures 0.2, then is edited to 0.9. Going back to 0 keeps that 0.9 in
  // program 1 and restores 0.2 from program 0.
  selectProgram(1);
  effect.SetParameterFromGUI(0, 0.9);
  selectProgram(0);
  EXPECT_EQ(effect.Param(0)->Value(), 0.2);
  selectProgram(1);
  EXPECT_EQ(effect.Param(0)->Value(), 0.9);
}

// 16 is the first index past the list. A refused load must also leave the current program and its
// name alone.
TEST_F(Presets, LoadingOutsideTheListChangesNothing)
{
  for (int index : {-1, 16, 99})
    EXPECT_FALSE(effect.LoadPreset(index)) << index;
  EXPECT_EQ(effect.CurrentPreset(), 0);
  EXPECT_STREQ(effect.PresetName(0), "- 1 -");
}

// An empty name and a null one both mean "keep the name"; the values are replaced in either case.
TEST_F(Presets, StoreCurrentPresetReplacesValuesAndOptionallyTheName)
{
  effect.AddPresetFromValues("Dirty", 0.8, 1);
  effect.Param(0)->SetValue(0.2);
  effect.StoreCurrentPreset("");
  EXPECT_STREQ(effect.PresetName(0), "Dirty");
  // Changed after storing, so that the 0.2 read below can come only from the slot.
  effect.Param(0)->SetValue(0.9);
  ASSERT_TRUE(effect.LoadPreset(0));
  EXPECT_EQ(effect.Param(0)->Value(), 0.2);

  effect.StoreCurrentPreset("Renamed");
  EXPECT_STREQ(effect.PresetName(0), "Renamed");
  effect.StoreCurrentPreset(nullptr);
  EXPECT_STREQ(effect.PresetName(0), "Renamed");
}

// The name's field keeps one place for the terminating zero, so one character fewer than its size
// remains.
TEST_F(Presets, PresetNamesAreCutToTheirField)
{
  const std::string longName(400, 'p');
  effect.AddPresetFromValues(longName.c_str(), 0.1, 0);
  EXPECT_EQ(std::string(effect.PresetName(0)), longName.substr(0, IPresetSlot::kNameSize - 1));
}

TEST(EnsureOnePreset, AddsADefaultOnlyToAnEmptyList)
{
  TestEffect none(2, "1-1", 0);
  DefineLevelAndChannel(none);
  none.EnsureOnePreset();
  ASSERT_EQ(none.PresetCount(), 1);
  EXPECT_STREQ(none.PresetName(0), "Default");
  // Moved off the default, so that the 0.5 after loading proves that the added program holds the
  // values from the time it was added.
  none.Param(0)->SetValue(0.0);
  ASSERT_TRUE(none.LoadPreset(0));
  EXPECT_EQ(none.Param(0)->Value(), 0.5);

  // Unused slots count as programs here: the list of two isn't empty, so nothing is added and slot
  // 0 keeps its numbered name.
  TestEffect some(2, "1-1", 2);
  some.EnsureOnePreset();
  EXPECT_EQ(some.PresetCount(), 2);
  EXPECT_STREQ(some.PresetName(0), "- 1 -");
}

TEST_F(Presets, SerializeAppendsOneLittleEndianDoublePerParameter)
{
  effect.Param(0)->SetValue(1.0);
  IChunkBuffer chunk;
  // Two words written beforehand show that the values are appended and what came before is kept.
  chunk.PutInt32LE(0x70666674);
  chunk.PutInt32LE(0x10000);
  ASSERT_TRUE(effect.SerializeParamValues(chunk));
  // After the two words come Level and Channel, both 1.0. That double is 0x3FF0000000000000, so
  // with the lowest byte first it ends in F0 3F.
  const unsigned char expected[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
  ASSERT_EQ(chunk.Size(), static_cast<int>(sizeof expected));
  EXPECT_EQ(std::memcmp(chunk.Bytes(), expected, sizeof expected), 0);

  // No parameters is a success with nothing written, not a failure.
  TestEffect empty(0, "1-1", 0);
  IChunkBuffer none;
  EXPECT_TRUE(empty.SerializeParamValues(none));
  EXPECT_EQ(none.Size(), 0);
}

TEST_F(Presets, UnserializeClampsWithoutRoundingAndAnnouncesEveryParameter)
{
  const struct
  {
    std::vector<double> stored;
    double level;
    double channel;
  } cases[] = {
    {{1.5, 0.7}, 1.0, 0.7},   // above range clamps; an enumerated value is not rounded
    {{-3.0, 2.0}, 0.0, 1.0},  // below and above
    {{NAN, NAN}, 0.0, 0.0},   // a damaged value counts as below range
  };
  for (const auto& c : cases)
  {
    effect.changed.clear();
    // The result is the position after the last value read: two doubles from offset 0 end at 16.
    EXPECT_EQ(effect.UnserializeParams(Values(IChunkBuffer(), c.stored), 0), 16);
    EXPECT_EQ(effect.Param(0)->Value(), c.level);
    EXPECT_EQ(effect.Param(1)->Value(), c.channel);
    // Both parameters are announced, in index order, whether or not their value had to be clamped.
    EXPECT_EQ(effect.changed, (std::vector<int>{0, 1}));
  }
}

TEST_F(Presets, UnserializeStopsAtTheFirstMissingValue)
{
  effect.Param(0)->SetValue(0.9);
  effect.Param(1)->SetValue(1.0);
  // A missing value sets its own parameter to zero clamped into range and ends the reading with
  // -1. Parameters after it keep their values, yet all are still announced.
  EXPECT_EQ(effect.UnserializeParams(IChunkBuffer(), 0), -1);
  EXPECT_EQ(effect.Param(0)->Value(), 0.0); // zero clamped into range
  EXPECT_EQ(effect.Param(1)->Value(), 1.0); // not reached
  EXPECT_EQ(effect.changed, (std::vector<int>{0, 1}));

  // 12 bytes hold one whole value: Level gets 0.25, and Channel, which finds only 4 bytes, becomes
  // 0.
  IChunkBuffer partial;
  partial.PutDouble(0.25);
  partial.PutInt32LE(7); // 4 stray bytes do not make a value
  EXPECT_EQ(effect.UnserializeParams(partial, 0), -1);
  EXPECT_EQ(effect.Param(0)->Value(), 0.25);
  EXPECT_EQ(effect.Param(1)->Value(), 0.0);

  // Starting at 8 skips 0.1; Level gets 0.2, Channel the next value, and the position ends at 24.
  EXPECT_EQ(effect.UnserializeParams(Values(IChunkBuffer(), {0.1, 0.2, 0.3}), 8), 24); // from an offset
  EXPECT_EQ(effect.Param(0)->Value(), 0.2);
}

TEST_F(Presets, StateRoundTripsBetweenInstances)
{
  // Neither value is a default, so a read that did nothing would show in the other instance. Level
  // compares exactly because whole doubles are stored.
  effect.Param(0)->SetValue(0.123456789);
  effect.Param(1)->SetValue(0.0);
  IChunkBuffer chunk;
  ASSERT_TRUE(effect.WriteStateChunk(chunk));

  TestEffect other(2, "1-1 2-2", 16);
  DefineLevelAndChannel(other);
  EXPECT_TRUE(other.ReadStateChunk(chunk.Bytes(), chunk.Size()));
  EXPECT_EQ(other.Param(0)->Value(), 0.123456789);
  EXPECT_EQ(other.Param(1)->Value(), 0.0);
}
} // namespace

// Both tables have three entries but the effect has room for two parameters and two programs, so
// "Extra" and "C" are left out without an error.
TEST(Tables, DefineParametersAndFillProgramsUpToTheShorterSide)
{
  static constexpr const char* kTexts[] = {"Off", "Half", "Full"};
  static constexpr ParamDef kDefs[] = {
      {"Gain", "gain", Continuous, 0.25, -1.0, 2.0, 0.01, "dB", nullptr, 0},
      {"Mode", "mode", Enumerated, 2.0, 0.0, 2.0, 1.0, "", kTexts, 3},
      {"Extra", "extra", Continuous, 0.0, 0.0, 1.0, 0.1, "", nullptr, 0},
  };
  // Program values stand in parameter order, Gain first and then Mode.
  static constexpr double kA[] = {1.5, 0.0};
  static constexpr double kB[] = {-0.5, 1.0};
  static constexpr PresetDef kPresets[] = {{"A", kA}, {"B", kB}, {"C", kA}};

  TestEffect effect(2, "1-1 2-2", 2);
  effect.DefineParams(kDefs, 3);
  const IParameter* gain = effect.Param(0);
  EXPECT_STREQ(gain->NameText(), "Gain");
  EXPECT_STREQ(gain->UnitText(), "dB");
  EXPECT_EQ(gain->Kind(), Continuous);
  EXPECT_EQ(gain->Value(), 0.25);
  EXPECT_EQ(gain->Min(), -1.0);
  EXPECT_EQ(gain->Max(), 2.0);
  // The 0.01 in Gain's table entry calls for two decimals.
  EXPECT_EQ(gain->DisplayPrecision(), 2);
  const IParameter* mode = effect.Param(1);
  EXPECT_EQ(mode->Kind(), Enumerated);
  EXPECT_EQ(mode->Value(), 2.0);
  // Three texts stand for the values 0, 1 and 2, so the highest value is 2 and text 1 is "Half".
  EXPECT_EQ(mode->Max(), 2.0);
  ASSERT_EQ(mode->ValueTextCount(), 3);
  EXPECT_STREQ(mode->ValueTextFor(1), "Half");

  effect.AddPresets(kPresets, 3);
  ASSERT_EQ(effect.PresetCount(), 2);
  EXPECT_STREQ(effect.PresetName(1), "B");
  ASSERT_TRUE(effect.LoadPreset(1));
  // Loading "B" takes its values through to the same parameter objects that were looked up before
  // the programs were added.
  EXPECT_EQ(gain->Value(), -0.5);
  EXPECT_EQ(mode->Value(), 1.0);
}
