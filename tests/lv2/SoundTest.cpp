// The bundle sounds like the VST build, bit for bit: the same input through the DSP loaded by
// lilv and through the built VST library's processReplacing, with the same settings, rate and
// block partition, gives the same samples on both outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "HighBand.h"
#include "Lv2TestHost.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One host call: the LV2 control ports hold `lv2`, the VST host has set `vst`.
struct Block
{
  int frames;
  Controls lv2;
  Controls vst;
};

struct SoundCase
{
  const char* what;
  double rate;
  std::vector<Block> blocks;
};

Block Same(int frames, Controls c) { return {frames, c, c}; }

constexpr Controls kDefaults = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
constexpr Controls kCleanMoved = {0.8f, 0.2f, 0.3f, 0.9f, 0.0f};

const SoundCase kCases[] = {
  {"defaults in uneven blocks, one longer than a slice", 44100.0,
   {Same(1, kDefaults), Same(64, kDefaults), Same(511, kDefaults), Same(4796, kDefaults), Same(1000, kDefaults)}},
  {"Clean with every knob moved", 48000.0, {Same(256, kCleanMoved), Same(256, kCleanMoved), Same(17, kCleanMoved)}},
  {"settings changing between blocks", 96000.0,
   {Same(700, {0.5f, 0.7f, 0.2f, 0.6f, 1.0f}), Same(300, {0.9f, 0.1f, 0.8f, 0.3f, 0.0f}),
    Same(900, {0.3f, 1.0f, 0.0f, 1.0f, 1.0f})}},
  {"extremes at a low and a high rate", 22050.0, {Same(2000, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f})}},
  {"extremes at 192 kHz", 192000.0, {Same(3000, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}), Same(3000, {1.0f, 1.0f, 0.0f, 1.0f, 1.0f})}},
  {"values outside the range are clamped", 48000.0,
   {{800, {1.5f, -2.0f, kInf, -kInf, 7.0f}, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    {800, {0.7f, 0.2f, 0.6f, 0.4f, -3.0f}, {0.7f, 0.2f, 0.6f, 0.4f, 0.0f}}}},
  {"a NaN keeps the last value", 48000.0,
   {Same(500, {0.6f, 0.4f, 0.3f, 0.7f, 0.0f}), {500, {kNaN, kNaN, kNaN, kNaN, kNaN}, {0.6f, 0.4f, 0.3f, 0.7f, 0.0f}},
    {500, {kNaN, 0.9f, kNaN, kNaN, 1.0f}, {0.6f, 0.9f, 0.3f, 0.7f, 1.0f}}}},
  {"the channel rounds to the nearest value", 44100.0,
   {{600, {0.5f, 0.8f, 0.5f, 0.5f, 0.4f}, {0.5f, 0.8f, 0.5f, 0.5f, 0.0f}},
    {600, {0.5f, 0.8f, 0.5f, 0.5f, 0.9999f}, {0.5f, 0.8f, 0.5f, 0.5f, 1.0f}},
    {600, {0.5f, 0.8f, 0.5f, 0.5f, 0.0001f}, {0.5f, 0.8f, 0.5f, 0.5f, 0.0f}}}},
  {"a zero rate keeps the fallback design", 0.0, {Same(1000, kCleanMoved)}},
  {"a rate below the usable range keeps the fallback design", 500.0, {Same(1000, kCleanMoved)}},
  {"a rate above the usable range keeps the fallback design", 2000000.0, {Same(1000, kDefaults)}},
};

int TotalFrames(const std::vector<Block>& blocks)
{
  return std::accumulate(blocks.begin(), blocks.end(), 0, [](int n, const Block& b) { return n + b.frames; });
}

int LongestBlock(const std::vector<Block>& blocks)
{
  int longest = 0;
  for (const Block& b : blocks)
    longest = std::max(longest, b.frames);
  return longest;
}

// The VST host sets a parameter when its value differs from what it set before.
Stereo RenderVst(const SoundCase& c, Stereo in)
{
  const int frames = TotalFrames(c.blocks);
  Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
  VstInstance vst(c.rate, LongestBlock(c.blocks));
  EXPECT_TRUE(vst.Valid());
  if (!vst.Valid())
    return out;
  Controls set = kDefaults;
  int offset = 0;
  for (const Block& b : c.blocks)
  {
    for (int i = 0; i < kControlCount; ++i)
      if (b.vst[i] != set[i] || offset == 0)
        vst.SetParameter(i, set[i] = b.vst[i]);
    vst.Run(in, out, offset, b.frames);
    offset += b.frames;
  }
  return out;
}

Stereo RenderLv2(const LilvBundle& bundle, const SoundCase& c, Stereo in, bool inPlace)
{
  const int frames = TotalFrames(c.blocks);
  Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
  Lv2Instance lv2(bundle, c.rate);
  EXPECT_TRUE(lv2.Valid());
  if (!lv2.Valid())
    return out;
  int offset = 0;
  for (const Block& b : c.blocks)
  {
    lv2.controls = b.lv2;
    lv2.Run(in, inPlace ? in : out, offset, b.frames);
    offset += b.frames;
  }
  return inPlace ? in : out;
}

class Lv2Sound : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_NE(bundle.Plugin(), nullptr) << "lilv finds no " << kPluginUri; }
  LilvBundle bundle;
};

TEST_F(Lv2Sound, EqualsTheVstBuildBitForBit)
{
  for (const SoundCase& c : kCases)
  {
    const Stereo in = TestSignal(TotalFrames(c.blocks), c.rate > 0.0 ? c.rate : 44100.0);
    EXPECT_EQ(FirstDifference(RenderLv2(bundle, c, in, false), RenderVst(c, in)), -1) << c.what;
  }
}

// The quality port sets the Quality the VST build has as parameter 5, and the latency port
// tells what the VST record's initialDelay tells: the same sound, the same delay, at each.
TEST_F(Lv2Sound, EveryQualityEqualsTheVstBuildWithItsLatency)
{
  const int rate = 48000, frames = 3000, block = 512;
  const Stereo in = TestSignal(frames, rate);
  for (int quality = 0; quality <= 2; ++quality)
  {
    SCOPED_TRACE(quality);
    Lv2Instance lv2(bundle, rate);
    VstInstance vst(rate, block);
    ASSERT_TRUE(lv2.Valid() && vst.Valid());
    lv2.controls = kDefaults;
    lv2.quality = static_cast<float>(quality);
    vst.SetParameter(5, 0.5f * quality);
    Stereo a = in, b = in;
    Stereo fromLv2{std::vector<float>(frames), std::vector<float>(frames)}, fromVst = fromLv2;
    for (int at = 0; at < frames; at += block)
    {
      const int n = std::min(block, frames - at);
      lv2.Run(a, fromLv2, at, n);
      vst.Run(b, fromVst, at, n);
    }
    EXPECT_EQ(FirstDifference(fromLv2, fromVst), -1);
    EXPECT_EQ(lv2.latency, static_cast<float>(vst.InitialDelay()));
    EXPECT_EQ(vst.InitialDelay() > 0, quality > 0);
  }
}

TEST_F(Lv2Sound, InPlaceBuffersGiveTheSameSound)
{
  for (const SoundCase& c : {kCases[0], kCases[2]})
  {
    const Stereo in = TestSignal(TotalFrames(c.blocks), c.rate);
    EXPECT_EQ(FirstDifference(RenderLv2(bundle, c, in, true), RenderVst(c, in)), -1) << c.what;
  }
}

// A host re-activates an instance to flush it: what follows must carry nothing of the signal
// before, so a loud signal, then deactivate and activate, then silence and an impulse, sounds
// exactly as a fresh instance given only the silence and the impulse.
TEST_F(Lv2Sound, ReactivationForgetsTheSignalBefore)
{
  struct FlushCase
  {
    const char* what;
    double rate;
    Controls controls;
  };
  const FlushCase cases[] = {{"Dirty at the defaults", 44100.0, kDefaults},
                             {"Clean with every knob moved", 96000.0, kCleanMoved},
                             {"Dirty at full drive", 48000.0, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}}};
  constexpr int kLoudFrames = 3000;
  constexpr int kImpulseAt = 100;
  constexpr int kAfterFrames = 2000;
  for (const FlushCase& c : cases)
  {
    Stereo loud = TestSignal(kLoudFrames, c.rate);
    for (std::vector<float>* side : {&loud.left, &loud.right})
      for (float& s : *side)
        s = std::copysign(1.0f, s);
    Stereo impulse{std::vector<float>(kAfterFrames), std::vector<float>(kAfterFrames)};
    impulse.left[kImpulseAt] = 1.0f;
    impulse.right[kImpulseAt] = -0.5f;

    Stereo loudOut = loud;
    Stereo flushed = impulse;
    Lv2Instance reused(bundle, c.rate);
    ASSERT_TRUE(reused.Valid());
    reused.controls = c.controls;
    reused.Run(loud, loudOut, 0, kLoudFrames);
    reused.Reactivate();
    reused.Run(impulse, flushed, 0, kAfterFrames);

    Stereo fresh = impulse;
    Lv2Instance unused(bundle, c.rate);
    ASSERT_TRUE(unused.Valid());
    unused.controls = c.controls;
    unused.Run(impulse, fresh, 0, kAfterFrames);

    EXPECT_EQ(FirstDifference(flushed, fresh), -1) << c.what;
    // An impulse the chain answered with silence would hide a remaining tail.
    float answer = 0.0f;
    for (int i = kImpulseAt; i < kAfterFrames; ++i)
      answer = std::max({answer, std::fabs(fresh.left[i]), std::fabs(fresh.right[i])});
    EXPECT_GT(answer, 1e-4f) << c.what;
  }
}

// The host switches lv2:enabled off and on again on a steady tone, in blocks of 256 frames: 50 ms
// after each switch the outputs are the inputs bit for bit, then exactly what the instance gives
// uninterrupted, and neither fade lifts the part above 6 kHz past 1.5 times the larger steady
// value of the amp and the input.
TEST_F(Lv2Sound, EnabledOffIsTheSoftBypass)
{
  constexpr double kRate = 44100.0;
  constexpr int kBlock = 256, kBlocks = 207;  // 1.2 s
  constexpr int kOff = 69 * kBlock, kOn = 138 * kBlock;
  const int settled = int(0.05 * kRate), window = int(0.04 * kRate);
  Stereo in{std::vector<float>(kBlocks * kBlock), std::vector<float>(kBlocks * kBlock)};
  for (int i = 0; i < kBlocks * kBlock; ++i)
  {
    in.left[i] = float(0.3 * std::sin(6.283185307179586 * 196.0 * i / kRate));
    in.right[i] = float(0.2 * std::sin(6.283185307179586 * 294.0 * i / kRate));
  }
  auto render = [&](bool bypass) {
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    Lv2Instance instance(bundle, kRate);
    EXPECT_TRUE(instance.Valid());
    instance.controls = kDefaults;
    for (int b = 0; b < kBlocks && instance.Valid(); ++b)
    {
      if (bypass && (b * kBlock == kOff || b * kBlock == kOn))
        instance.enabled = b * kBlock == kOff ? 0.0f : 1.0f;
      instance.Run(in, out, b * kBlock, kBlock);
    }
    return out;
  };
  const Stereo out = render(true), uninterrupted = render(false);
  auto slice = [](const Stereo& s, int from, int to) {
    return Stereo{std::vector<float>(s.left.begin() + from, s.left.begin() + to),
                  std::vector<float>(s.right.begin() + from, s.right.begin() + to)};
  };
  EXPECT_EQ(FirstDifference(slice(out, kOff + settled, kOn), slice(in, kOff + settled, kOn)), -1)
      << "with enabled off the outputs are not the inputs";
  const int end = kBlocks * kBlock;
  EXPECT_EQ(FirstDifference(slice(out, kOn + settled, end), slice(uninterrupted, kOn + settled, end)), -1)
      << "with enabled on again the outputs are not the uninterrupted ones";

  auto wide = [](const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); };
  const std::vector<double> high = Above(wide(out.left), 6000.0, kRate);
  const double steady = std::max(PeakIn(Above(wide(uninterrupted.left), 6000.0, kRate), int(0.2 * kRate), kOff),
                                 PeakIn(Above(wide(in.left), 6000.0, kRate), int(0.2 * kRate), kOff));
  for (int at : {kOff, kOn})
  {
    const double ratio = PeakIn(high, at, at + window) / steady;
    std::printf("LV2 enabled %s: peak above 6 kHz %.2f times the larger steady value (bound 1.5)\n",
                at == kOff ? "off" : "on", ratio);
    EXPECT_LE(ratio, 1.5) << "enabled " << (at == kOff ? "off" : "on") << ": the peak above 6 kHz is "
                          << ratio << " times the larger steady value, the bound 1.5";
  }
}

// The bundle's presets, applied by lilv, set every port to the VST program's value as the float
// a VST host reads back, and sound as the VST build does with those values. (A control port is a
// float: a program's 0.3 reaches the LV2 DSP as 0.3f, as it reaches a VST host's automation.)
TEST_F(Lv2Sound, PresetsSetTheVstProgramsValues)
{
  struct PresetCase
  {
    const char* uri;
    int program;
  };
  const PresetCase presets[] = {{"urn:bellwright:orvanne#preset-dirty", 0},
                                {"urn:bellwright:orvanne#preset-clean", 1},
                                {"urn:bellwright:orvanne#preset-init", 2}};
  for (const PresetCase& p : presets)
  {
    Controls controls = {kNaN, kNaN, kNaN, kNaN, kNaN};
    ASSERT_TRUE(bundle.PresetControls(p.uri, controls)) << p.uri;
    VstInstance program(48000.0, 512);
    ASSERT_TRUE(program.Valid());
    program.SetProgram(p.program);
    for (int i = 0; i < kControlCount; ++i)
      EXPECT_EQ(controls[i], program.GetParameter(i)) << p.uri << " port " << i;

    const SoundCase c{p.uri, 48000.0, {Same(1500, controls), Same(1500, controls)}};
    const Stereo in = TestSignal(3000, c.rate);
    EXPECT_EQ(FirstDifference(RenderLv2(bundle, c, in, false), RenderVst(c, in)), -1) << p.uri;
  }
}
} // namespace
