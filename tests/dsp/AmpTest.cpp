// The plug-in class: identity, parameters and programs, when the filters are designed and
// cleared, the parameter reactions and the channel choice of a block.

#include <gtest/gtest.h>

#include <OrvVersion.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AmpEffect.h"

namespace
{
using dsptest::SilentHost;

class Amp : public ::testing::Test
{
protected:
  void SetUp() override
  {
    amp = std::make_unique<OrvanneAmp>();
    // Announces every parameter so gain and drive start from the default values. No rate is stored
    // here, so tests that compare designs call SetRate first.
    for (int i = 0; i < amp->ParamCount(); ++i)
      amp->ParamChanged(i);
  }

  void SetParam(int index, double value)
  {
    // ParamChanged receives only the index, so the value has to be stored before the amp can react
    // to it.
    amp->Param(index)->SetValue(value);
    amp->ParamChanged(index);
  }

  void SetRate(double hz)
  {
    amp->StoreSampleRate(hz);
    amp->PrepareProcessing();
  }

  // Runs `frames` of a test signal on both inputs; returns output 0.
  std::vector<double> Run(int frames, double amplitude = 0.5)
  {
    // Every call restarts the same signal with seed 29 and puts equal copies on both inputs. A
    // test can therefore rebuild the exact input to run beside the amp.
    std::vector<double> in = dsptest::TestSignal(frames, amplitude, 29), in1 = in;
    std::vector<double> out0(in.size()), out1(in.size());
    double* inputs[2] = {in.data(), in1.data()};
    double* outputs[2] = {out0.data(), out1.data()};
    amp->ProcessBlock(inputs, outputs, frames);
    return out0;
  }

  // Compares coefficients and memories together, bit for bit. This is stricter than ==, as 0.0 and
  // -0.0 count as different.
  bool SameBank(const FilterBank& a, const FilterBank& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  // The biquads' coefficients; the one-poles' never change after the design.
  bool SameCoefficients(const FilterBank& a, const FilterBank& b)
  {
    for (const auto member : {&FilterBank::b0, &FilterBank::b1, &FilterBank::b2, &FilterBank::a1,
                              &FilterBank::a2})
      if (std::memcmp(a.*member, b.*member, sizeof(a.*member)) != 0)
        return false;
    return true;
  }

  // Runs blocks until every glide and switch has arrived (two seconds at most).
  void RunUntilStill()
  {
    for (int i = 0; i < 400 && amp->InMotion(); ++i)
      Run(256);
    ASSERT_FALSE(amp->InMotion());
  }

  bool MemoriesClear(const FilterBank& f)
  {
    // A NaN memory also counts as not clear, because NaN != 0.0 is true.
    for (int k = 0; k < kBiquadCount; ++k)
      if (f.x1[k] != 0.0 || f.x2[k] != 0.0 || f.y1[k] != 0.0 || f.y2[k] != 0.0)
        return false;
    for (int i = 0; i < kOnePoleCount; ++i)
      if (f.poleA.y[i] != 0.0 || f.poleB.y[i] != 0.0)
        return false;
    return true;
  }

  std::unique_ptr<OrvanneAmp> amp;
};

TEST_F(Amp, IdentityParametersAndPrograms)
{
  EXPECT_STREQ(amp->EffectName(), "Orvanne");
  EXPECT_STREQ(amp->ProductName(), "");
  EXPECT_STREQ(amp->MakerName(), "Bellwright");
  EXPECT_EQ(amp->UniqueId(), 0x62776f76);  // 'bwov'
  EXPECT_EQ(amp->MakerId(), 0x42777274);   // 'Bwrt'
  EXPECT_EQ(amp->VendorVersion(), ORV_VERSION_PACKED);
  EXPECT_EQ(amp->Latency(), 0);
  EXPECT_FALSE(amp->DoesStateChunks());
  EXPECT_FALSE(amp->IsInstrument());
  EXPECT_TRUE(amp->LegalIO(1, 1));
  EXPECT_TRUE(amp->LegalIO(2, 2));
  EXPECT_FALSE(amp->LegalIO(1, 2));
  EXPECT_EQ(amp->Editor(), nullptr); // the format adaptor builds the editor, not the product

  ASSERT_EQ(amp->ParamCount(), 6);
  const char* names[] = {"Level", "Drive", "Low", "High", "Channel"};
  for (int i = 0; i < 4; ++i)
  {
    const IParameter* p = amp->Param(i);
    EXPECT_STREQ(p->NameText(), names[i]);
    EXPECT_EQ(p->Kind(), Continuous);
    EXPECT_EQ(p->Value(), 0.5);
    EXPECT_EQ(p->Min(), 0.0);
    EXPECT_EQ(p->Max(), 1.0);
    EXPECT_EQ(p->Step(), 0.001);
    EXPECT_STREQ(p->UnitText(), "");
  }
  const IParameter* channel = amp->Param(OrvanneAmp::kChannel);
  EXPECT_STREQ(channel->NameText(), "Channel");
  EXPECT_EQ(channel->Kind(), Enumerated);
  EXPECT_EQ(channel->Value(), 1.0);
  EXPECT_STREQ(channel->ValueTextFor(0), "Clean");
  EXPECT_STREQ(channel->ValueTextFor(1), "Dirty");
  const IParameter* quality = amp->Param(OrvanneAmp::kQuality);
  EXPECT_STREQ(quality->NameText(), "Quality");
  EXPECT_EQ(quality->Kind(), Enumerated);
  EXPECT_EQ(quality->Value(), 0.0);
  const char* qualities[] = {"Normal", "High", "Best"};
  for (int v = 0; v < 3; ++v)
  {
    EXPECT_STREQ(quality->ValueTextFor(v), qualities[v]);
    EXPECT_EQ(quality->ToNormalized(v), 0.5 * v);
  }

  ASSERT_EQ(amp->PresetCount(), 16);
  const struct
  {
    int preset;
    const char* name;
    double values[5];
  } programs[] = {{0, "Dirty", {0.5, 0.3, 0.5, 0.5, 1}},  {1, "Clean", {0.5, 0.1, 0.5, 0.5, 0}},
                  {2, "Init", {0.5, 0.5, 0.5, 0.5, 1}},   {9, "Init", {0.5, 0.5, 0.5, 0.5, 1}},
                  {15, "Init", {0.5, 0.5, 0.5, 0.5, 1}}};
  // Quality belongs to the instance: loading a program keeps it.
  amp->Param(OrvanneAmp::kQuality)->SetValue(2.0);
  for (const auto& p : programs)
  {
    EXPECT_STREQ(amp->PresetName(p.preset), p.name);
    ASSERT_TRUE(amp->LoadPreset(p.preset)) << p.preset;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(amp->Param(i)->Value(), p.values[i]) << p.name << " param " << i;
    EXPECT_EQ(amp->Param(OrvanneAmp::kQuality)->Value(), 2.0) << p.name;
  }
}

TEST_F(Amp, DesignsOnlyWhenTheRateChanges)
{
  SetRate(44100.0);
  FilterBank reference;
  DesignFilterBank(reference, 44100.0, 0.5, 0.5);
  EXPECT_TRUE(SameBank(amp->Filters(), reference));

  // Fills the memories, so that a needless redesign, which clears them, would show in the
  // comparison below.
  Run(500);
  const FilterBank running = amp->Filters();
  ASSERT_FALSE(MemoriesClear(running));
  SetRate(44100.0);  // block-size change, suspend: same rate
  EXPECT_TRUE(SameBank(amp->Filters(), running));

  // Going to 48000 and back to 44100 shows that a rate is compared with the last one used, not
  // with the first. The Run before each change makes equality with a fresh bank prove that the
  // memories were cleared too.
  for (double rate : {48000.0, 44100.0})
  {
    Run(500);
    SetRate(rate);
    DesignFilterBank(reference, rate, 0.5, 0.5);
    EXPECT_TRUE(SameBank(amp->Filters(), reference)) << rate;
    EXPECT_EQ(amp->DesignRate(), rate);
  }
}

TEST_F(Amp, FullDesignUsesCurrentToneValues)
{
  // The values are set without ParamChanged, so the match below shows that the full design reads
  // the tone parameters itself.
  amp->Param(OrvanneAmp::kLow)->SetValue(0.1);
  amp->Param(OrvanneAmp::kHigh)->SetValue(0.9);
  SetRate(96000.0);
  FilterBank reference;
  DesignFilterBank(reference, 96000.0, 0.1, 0.9);
  EXPECT_TRUE(SameBank(amp->Filters(), reference));
}

// A rate no host can mean (unset, negative, not a number, absurd) is not designed from: the last
// usable design and the memories stay, and the output stays finite.
TEST_F(Amp, UnusableRatesKeepTheLastDesign)
{
  // 999 and 2e6 lie outside the accepted range at either end; NaN needs its own case because every
  // ordered comparison with it is false.
  const double bad[] = {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 999.0, 2e6, 1e300};
  // Before any usable rate the 44100 Hz design stands in.
  SetRate(0.0);
  FilterBank reference;
  DesignFilterBank(reference, OrvanneAmp::kFallbackRate, 0.5, 0.5);
  EXPECT_TRUE(SameBank(amp->Filters(), reference));

  // A rate other than the fallback, plus non-zero memories, makes both a return to the fallback
  // design and a clearing visible.
  SetRate(32000.0);
  Run(300);
  for (double rate : bad)
  {
    // Taken afresh on each pass, because the Run at the end of the previous one moved the memories
    // on.
    const FilterBank before = amp->Filters();
    SetRate(rate);
    EXPECT_TRUE(SameBank(amp->Filters(), before)) << rate;
    EXPECT_EQ(amp->DesignRate(), 32000.0) << rate;
    SetParam(OrvanneAmp::kHigh, 0.5);  // tone sections are designed at the kept rate
    EXPECT_TRUE(SameBank(amp->Filters(), before)) << rate;
    for (double v : Run(300))
      ASSERT_TRUE(std::isfinite(v)) << rate;
  }
  // The limits themselves are usable.
  for (double rate : {OrvanneAmp::kMinRate, OrvanneAmp::kMaxRate})
  {
    SetRate(rate);
    EXPECT_EQ(amp->DesignRate(), rate);
  }
}

TEST_F(Amp, ParameterReactions)
{
  SetRate(48000.0);
  SetParam(OrvanneAmp::kLevel, 0.5);
  EXPECT_NEAR(amp->OutputGain(), 0.0238396, 5e-8);
  SetParam(OrvanneAmp::kLevel, 1.0);
  EXPECT_NEAR(amp->OutputGain(), 0.0585260, 5e-8);
  SetParam(OrvanneAmp::kDrive, 0.37);
  EXPECT_EQ(amp->DriveAmount(), 0.37);

  // Heard, a tone change glides: the sections keep their design until blocks run, and once the
  // glide has arrived they hold exactly the target's.
  Run(200);
  const FilterBank before = amp->Filters();
  SetParam(OrvanneAmp::kLow, 0.0);
  SetParam(OrvanneAmp::kHigh, 1.0);
  EXPECT_TRUE(SameBank(amp->Filters(), before));
  RunUntilStill();
  FilterBank expected = before;
  DesignToneLow(expected, 0.0, 48000.0);
  DesignToneHigh(expected, 1.0, 48000.0);
  EXPECT_TRUE(SameCoefficients(amp->Filters(), expected)) << "only the tone coefficients change";
  expected = amp->Filters();

  const double gain = amp->OutputGain(), drive = amp->DriveAmount();
  SetParam(OrvanneAmp::kChannel, 0.0);
  amp->ParamChanged(-1);
  amp->ParamChanged(5);
  amp->ParamChanged(1000);
  EXPECT_TRUE(SameBank(amp->Filters(), expected));
  EXPECT_EQ(amp->OutputGain(), gain);
  EXPECT_EQ(amp->DriveAmount(), drive);
}

// The block runs the channel the parameter names: before the amp is heard at once, afterwards
// once the switch's crossfade is over, from the memories the switch left and with nothing reset.
TEST_F(Amp, BlockRunsTheSelectedChannelFromStoredMemories)
{
  SetRate(44100.0);
  const struct
  {
    double channelValue;
    AmpChannel expected;
  } table[] = {{0.0, AmpChannel::Clean}, {1.0, AmpChannel::Dirty}, {0.0, AmpChannel::Clean},
               {1.0, AmpChannel::Dirty}};
  const std::vector<double> in = dsptest::TestSignal(256, 0.5, 29);
  std::vector<double> expected0(in.size()), expected1(in.size());
  for (const auto& t : table)
  {
    SetParam(OrvanneAmp::kChannel, t.channelValue);
    RunUntilStill();
    FilterBank mirror = amp->Filters();
    const std::vector<double> out = Run(256);
    const AmpSettings s{t.expected, amp->OutputGain(), amp->DriveAmount()};
    ProcessAmpBlock(mirror, s, in.data(), in.data(), expected0.data(), expected1.data(), 256);
    EXPECT_EQ(std::memcmp(out.data(), expected0.data(), sizeof(double) * out.size()), 0)
        << t.channelValue;
  }
}
} // namespace

namespace
{
// The host's requests reach the design: open announces every parameter, a new rate redesigns, a
// block-size change or a suspend at the same rate keeps the memories, an unusable rate is ignored.
TEST(AmpThroughEffectRecord, HostRequestsDriveTheDesign)
{
  AEffect* e = dsptest::NewAmpEffect();
  OrvanneAmp* amp = dsptest::AmpOf(e);
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  // Nothing here calls ParamChanged directly, so these values show that effOpen announced the
  // parameters.
  EXPECT_EQ(amp->OutputGain(), LevelGain(0.5));
  EXPECT_EQ(amp->DriveAmount(), 0.5);

  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  FilterBank reference;
  DesignFilterBank(reference, 48000.0, 0.5, 0.5);
  EXPECT_EQ(std::memcmp(&amp->Filters(), &reference, sizeof reference), 0);

  // A constant input is enough to make the memories non-zero, so a redesign during the requests
  // below would be noticed.
  std::vector<double> in(256, 0.3), out0(256), out1(256);
  double* ins[2] = {in.data(), in.data()};
  double* outs[2] = {out0.data(), out1.data()};
  e->processDoubleReplacing(e, ins, outs, 256);
  const FilterBank running = amp->Filters();
  e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(std::memcmp(&amp->Filters(), &running, sizeof running), 0);
  EXPECT_EQ(amp->DesignRate(), 48000.0);

  e->setParameter(e, OrvanneAmp::kDrive, 0.25f);
  // Compared with the parameter's stored value rather than 0.25, so the check does not depend on
  // how the host's float is converted.
  EXPECT_EQ(amp->DriveAmount(), amp->Param(OrvanneAmp::kDrive)->Value());
  // Sent while processing is switched on and with no later request, so the new rate alone must
  // trigger the redesign.
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
  DesignFilterBank(reference, 96000.0, 0.5, 0.5);
  EXPECT_EQ(std::memcmp(&amp->Filters(), &reference, sizeof reference), 0);
  // The amp pointer was borrowed from the effect and is not used after the close.
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}
} // namespace
