// The state chunk of the core: the layout it writes, the earlier and later layouts it reads, the
// malformed ones it refuses without changing anything, and the instance settings it carries
// while programs leave them alone.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "StateBytes.h"
#include "TestEffect.h"

namespace
{
constexpr int32_t kQualityTag = 0x7175616C; // 'qual'
constexpr int32_t kScaleTag = 0x7363616C;   // 'scal'

// The two payloads differ in size, 8 bytes and 4, and a setting is accepted only with the size of
// its own kind.
std::vector<unsigned char> DoublePayload(double v) { return StateBytes().Double(v).bytes; }
std::vector<unsigned char> IntPayload(int32_t v) { return StateBytes().Int32(v).bytes; }

// Level and Channel are program parameters; Quality (0..2) is a parameter kept by the instance,
// and the scale (100..200) a setting that is no parameter.
class SettingsEffect : public TestEffect
{
public:
  SettingsEffect() : TestEffect(3, "1-1 2-2", 4)
  {
    DefineLevelAndChannel(*this);
    // Index 2 comes after the two that DefineLevelAndChannel sets up; three values starting at 0
    // give the range 0..2.
    Param(2)->DefineEnumerated("Quality", 0, 3);
    EXPECT_TRUE(DeclareParamSetting(2, kQualityTag));
    // After the tag come the initial value, the lowest and the highest.
    EXPECT_TRUE(DeclareInstanceSetting(kScaleTag, 100, 100, 200));
    // The third value is meant for Quality. The programs are given 2 and 1 there so that a test
    // can show that loading them leaves Quality alone.
    AddPresetFromValues("Loud", 0.9, 0, 2);
    AddPresetFromValues("Quiet", 0.1, 1, 1);
    // Announcements made during construction are dropped, so a test sees only what its own calls
    // cause.
    changed.clear();
  }
  void InstanceSettingChanged(int32_t tag) override { settingsChanged.push_back(tag); }

  std::vector<unsigned char> Saved()
  {
    // The bytes are copied out because the chunk that owns them ends with this function.
    IChunkBuffer chunk;
    EXPECT_TRUE(WriteStateChunk(chunk));
    return std::vector<unsigned char>(chunk.Bytes(), chunk.Bytes() + chunk.Size());
  }
  bool Load(const std::vector<unsigned char>& bytes)
  {
    // An empty vector is passed as a null pointer with size 0, so the reader has to cope with that
    // pair too.
    return ReadStateChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  }
  // The order is Level, Channel, Quality, scale. The scale is widened to double so that one
  // comparison covers all four.
  std::vector<double> Values() const
  {
    return {Param(0)->Value(), Param(1)->Value(), Param(2)->Value(), double(InstanceSetting(kScaleTag))};
  }

  // Holds tags of settings that are no parameters; parameter changes are listed in `changed`.
  std::vector<int32_t> settingsChanged;
};

// Quality comes before the scale, as in the declarations. The written chunk is compared byte for
// byte, so this order matters there, though reading accepts either.
std::vector<unsigned char> Settings(double quality, int32_t scale)
{
  return StateBytes()
      .Raw(StateBytes::Field(kQualityTag, DoublePayload(quality)))
      .Raw(StateBytes::Field(kScaleTag, IntPayload(scale)))
      .bytes;
}
} // namespace

TEST(StateChunkFormat, WritesVersionValuesAndSettingsAndReadsThemBack)
{
  SettingsEffect effect;
  // A fresh instance writes two program values only; Quality is found among the settings although
  // it is a parameter.
  EXPECT_EQ(effect.Saved(), StateBytes::Current({0.5, 1.0}, Settings(0.0, 100)));

  effect.Param(0)->SetValue(0.123456789);
  effect.Param(1)->SetValue(0.0);
  effect.Param(2)->SetValue(2.0);
  EXPECT_TRUE(effect.SetInstanceSetting(kScaleTag, 150));
  const std::vector<unsigned char> saved = effect.Saved();
  EXPECT_EQ(saved, StateBytes::Current({0.123456789, 0.0}, Settings(2.0, 150)));

  SettingsEffect other;
  EXPECT_TRUE(other.Load(saved));
  EXPECT_EQ(other.Values(), (std::vector<double>{0.123456789, 0.0, 2.0, 150}));
  // A setting tied to a parameter can be read by its tag as well and gives the parameter's value
  // as an integer.
  EXPECT_EQ(other.InstanceSetting(kQualityTag), 2);
  // The three parameters are announced in `changed`, while the scale, which went from 100 to 150,
  // is reported by its tag.
  EXPECT_EQ(other.changed, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(other.settingsChanged, (std::vector<int32_t>{kScaleTag}));
  // Restoring the same settings again is no change of the scale.
  other.settingsChanged.clear();
  EXPECT_TRUE(other.Load(saved));
  EXPECT_TRUE(other.settingsChanged.empty());
}

// Chunks of the first release (with and without header) and of later minor versions load what
// this release knows; settings a chunk does not carry return to a fresh instance's values.
TEST(StateChunkFormat, ReadsEarlierAndLaterMinorVersions)
{
  // An unknown tag with a 3-byte payload: the reader has to step over it by its size, with no
  // alignment to lean on. It stands before and after the known settings below.
  const std::vector<unsigned char> unknownField = StateBytes::Field(0x6E657721, {1, 2, 3});
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    std::vector<double> expected; // Level, Channel, Quality, scale
  };
  // Without a marker, exactly 16 bytes are read as Level and Channel. With a newer minor version
  // the values past the second are skipped, so 0.75 and -3.0 have no effect. In the last case 1.5,
  // -1, 7 and 999 end at the nearest limits: 1, 0, 2 and 200.
  const Case cases[] = {
    {"first release", StateBytes::FirstRelease({0.25, 0.0}), {0.25, 0.0, 0.0, 100}},
    {"bare values", StateBytes().Doubles({0.25, 0.0}).bytes, {0.25, 0.0, 0.0, 100}},
    {"first release, other version word", StateBytes().Int32(StateBytes::kMarker).Int32(7).Doubles({0.3, 1.0}).bytes,
     {0.3, 1.0, 0.0, 100}},
    {"no settings", StateBytes::Current({0.25, 0.0}), {0.25, 0.0, 0.0, 100}},
    {"micro version", StateBytes::Current({0.25, 0.0}, Settings(1.0, 200), 0x10105), {0.25, 0.0, 1.0, 200}},
    {"settings in any order",
     StateBytes::Current({0.25, 0.0},
                         StateBytes()
                             .Raw(StateBytes::Field(kScaleTag, IntPayload(120)))
                             .Raw(StateBytes::Field(kQualityTag, DoublePayload(1.0)))
                             .bytes),
     {0.25, 0.0, 1.0, 120}},
    {"newer minor: more values and settings",
     StateBytes::Current({0.25, 0.0, 0.75, -3.0}, StateBytes().Raw(unknownField).Raw(Settings(2.0, 150)).Raw(unknownField).bytes,
                         0x10300),
     {0.25, 0.0, 2.0, 150}},
    {"values and settings clamped", StateBytes::Current({1.5, -1.0}, Settings(7.0, 999)), {1.0, 0.0, 2.0, 200}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SettingsEffect effect;
    // Quality and scale start away from 0 and 100, so a chunk without settings must really set
    // them back and not just leave them.
    effect.Param(2)->SetValue(1.0);
    effect.SetInstanceSetting(kScaleTag, 180);
    EXPECT_TRUE(effect.Load(c.bytes));
    EXPECT_EQ(effect.Values(), c.expected);
  }
}

// Anything malformed is refused whole: no value, setting or notification changes.
TEST(StateChunkFormat, MalformedChunksChangeNothing)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<unsigned char> good = StateBytes::Current({0.25, 0.0}, Settings(2.0, 150));
  // Keeps the first n bytes. The good chunk ends its values at 28, so a cut at 20 leaves Level
  // whole and Channel missing.
  auto cut = [&](size_t n) { return std::vector<unsigned char>(good.begin(), good.begin() + n); };
  // Overwrites 4 bytes in place and keeps the total length, so the word under test is the only
  // thing wrong with the chunk.
  auto withInt32At = [&](size_t at, int32_t v) {
    const std::vector<unsigned char> word = IntPayload(v);
    std::vector<unsigned char> bytes(good.begin(), good.begin() + at);
    bytes.insert(bytes.end(), word.begin(), word.end());
    bytes.insert(bytes.end(), good.begin() + at + 4, good.end());
    return bytes;
  };
  // The marker is at 0, the version at 4 and the value count at 8; two doubles fill 12 to 27, and
  // the settings' length is at 28. The first field starts at 32 with its tag, which puts its size
  // at 36.
  const size_t countAt = 8, lengthAt = 12 + 16, firstFieldSizeAt = lengthAt + 8;
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  // The good chunk has 60 bytes, 28 of them settings, so the two wrong lengths are 29 and 27. The
  // field size 0x7FFFFFF0 lies so near the largest int32 that adding the field's position to it
  // would overflow. A NaN is refused even in a value that would otherwise be skipped.
  const Case cases[] = {
    {"empty", {}},
    {"marker only", cut(4)},
    {"header only", cut(8)},
    {"cut inside the values", cut(20)},
    {"cut before the settings' length", cut(lengthAt)},
    {"cut inside a field", cut(good.size() - 2)},
    {"a byte too many", StateBytes().Raw(good).Raw({0}).bytes},
    {"first release, value missing", StateBytes::FirstRelease({0.25})},
    {"first release, value too many", StateBytes::FirstRelease({0.25, 0.0, 1.0})},
    {"bare values, cut short", StateBytes().Doubles({0.25}).Raw({0, 0, 0, 0}).bytes},
    {"next major version", StateBytes::Current({0.25, 0.0}, Settings(2.0, 150), 0x20000)},
    {"negative version", StateBytes::Current({0.25, 0.0}, Settings(2.0, 150), -0x10000)},
    {"fewer values than parameters", StateBytes::Current({0.25}, Settings(2.0, 150))},
    {"value count past the end", withInt32At(countAt, 1000)},
    {"negative value count", withInt32At(countAt, -1)},
    {"settings' length too long", withInt32At(lengthAt, int32_t(good.size() - lengthAt - 4 + 1))},
    {"settings' length too short", withInt32At(lengthAt, int32_t(good.size() - lengthAt - 4 - 1))},
    {"negative field size", withInt32At(firstFieldSizeAt, -8)},
    {"field size past the end", withInt32At(firstFieldSizeAt, 0x7FFFFFF0)},
    {"field header cut", StateBytes::Current({0.25, 0.0}, {1, 2, 3, 4, 5})},
    {"NaN value", StateBytes::Current({0.25, nan}, Settings(2.0, 150))},
    {"NaN in a value this release skips", StateBytes::Current({0.25, 0.0, nan}, Settings(2.0, 150), 0x10200)},
    {"NaN setting", StateBytes::Current({0.25, 0.0}, Settings(nan, 150))},
    {"setting of the wrong size", StateBytes::Current({0.25, 0.0}, StateBytes::Field(kScaleTag, DoublePayload(150)))},
    {"setting twice", StateBytes::Current({0.25, 0.0}, StateBytes().Raw(Settings(2.0, 150)).Raw(Settings(1.0, 120)).bytes)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SettingsEffect effect;
    // These differ from what the chunks carry (0.25, 0, 2 and 150), so a chunk applied in part
    // before its fault is found would show.
    effect.Param(0)->SetValue(0.6);
    effect.Param(2)->SetValue(1.0);
    effect.SetInstanceSetting(kScaleTag, 180);
    // Setting up the values may have been announced; only what the load does should count.
    effect.changed.clear();
    EXPECT_FALSE(effect.Load(c.bytes));
    EXPECT_EQ(effect.Values(), (std::vector<double>{0.6, 1.0, 1.0, 180}));
    EXPECT_TRUE(effect.changed.empty());
    // The list isn't cleared before the load, so this also relies on SetInstanceSetting itself not
    // reporting the change to 180.
    EXPECT_TRUE(effect.settingsChanged.empty());
  }
}

TEST(InstanceSettings, ProgramsNeitherHoldNorChangeThem)
{
  SettingsEffect effect;
  // Declaring a parameter as a setting takes it out of the programs, which leaves Level and
  // Channel.
  EXPECT_FALSE(effect.IsProgramParam(2));
  EXPECT_EQ(effect.ProgramParamCount(), 2);
  effect.Param(2)->SetValue(2.0);
  effect.SetInstanceSetting(kScaleTag, 200);
  ASSERT_TRUE(effect.LoadPreset(1));
  // "Quiet" was created with Quality 1, yet Quality stays at 2 and the scale at 200; only the
  // first two values come from the program.
  EXPECT_EQ(effect.Values(), (std::vector<double>{0.1, 1.0, 2.0, 200}));
  ASSERT_TRUE(effect.LoadPreset(0));
  EXPECT_EQ(effect.Values(), (std::vector<double>{0.9, 0.0, 2.0, 200}));
  // A slot captured from the current values holds the program parameters only.
  ASSERT_TRUE(effect.LoadPreset(2));
  IChunkBuffer values;
  ASSERT_TRUE(effect.SerializeParamValues(values));
  // Two program parameters at 8 bytes each; with Quality included it would be 24.
  EXPECT_EQ(values.Size(), 16);
}

TEST(InstanceSettings, DeclarationsAndValues)
{
  SettingsEffect effect;
  EXPECT_FALSE(effect.DeclareInstanceSetting(kScaleTag, 1, 0, 2)); // tag taken
  EXPECT_FALSE(effect.DeclareParamSetting(0, kScaleTag));
  EXPECT_FALSE(effect.DeclareParamSetting(2, 0x61626364)); // already a setting
  EXPECT_FALSE(effect.DeclareParamSetting(3, 0x61626364)); // no such parameter
  // The lowest value 5 is above the highest 4, so the range is empty and the declaration is
  // refused.
  EXPECT_FALSE(effect.DeclareInstanceSetting(0x61626364, 0, 5, 4));
  EXPECT_FALSE(effect.SetInstanceSetting(kQualityTag, 1)); // changes through its parameter
  EXPECT_FALSE(effect.SetInstanceSetting(0x61626364, 1));
  // The second argument is the answer for a tag that isn't declared; the refused declarations
  // above must not have left one behind.
  EXPECT_EQ(effect.InstanceSetting(0x61626364, -7), -7);
  // A value out of range is clamped, not refused: 50 is accepted and becomes the lowest value,
  // 100.
  EXPECT_TRUE(effect.SetInstanceSetting(kScaleTag, 50));
  EXPECT_EQ(effect.InstanceSetting(kScaleTag), 100);
}
