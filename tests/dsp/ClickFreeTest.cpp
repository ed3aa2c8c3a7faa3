// Changes without clicks, measured through the plug-in's effect record the way hosts make them:
// automation between blocks against the same trajectory applied every frame, a channel switch on
// a steady tone, and when a change glides and when it takes effect at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AmpEffect.h"
#include "HighBand.h"

namespace
{
constexpr double kRate = 44100.0;
constexpr int kHostBlock = 256;

// The amp as a host starts it, with the factory program of one channel.
AEffect* StartedAmp(int program)
{
  AEffect* e = dsptest::NewAmpEffect();
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
  e->dispatcher(e, effSetBlockSize, 0, kHostBlock, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
  return e;
}

// Renders `in` on both inputs in blocks of `block` frames; before each block `automate(e, first)`
// may send parameters, as a host does between blocks.
std::vector<double> Render(int program, const std::vector<double>& in, int block,
                           const std::function<void(AEffect*, int)>& automate)
{
  AEffect* e = StartedAmp(program);
  std::vector<double> out(in.size()), spare(in.size());
  for (int first = 0; first < int(in.size()); first += block)
  {
    const int n = std::min(block, int(in.size()) - first);
    automate(e, first);
    double* ins[2] = {const_cast<double*>(&in[size_t(first)]), const_cast<double*>(&in[size_t(first)])};
    double* outs[2] = {&out[size_t(first)], &spare[size_t(first)]};
    e->processDoubleReplacing(e, ins, outs, n);
  }
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  return out;
}

struct ZipperCase
{
  const char* name;
  int param;
  int program;  // 0 Dirty, 1 Clean
};

const ZipperCase kZipperCases[] = {
    {"Level in Dirty", OrvanneAmp::kLevel, 0}, {"Drive in Dirty", OrvanneAmp::kDrive, 0},
    {"Low in Dirty", OrvanneAmp::kLow, 0},     {"High in Dirty", OrvanneAmp::kHigh, 0},
    {"Level in Clean", OrvanneAmp::kLevel, 1}, {"Drive in Clean", OrvanneAmp::kDrive, 1},
    {"Low in Clean", OrvanneAmp::kLow, 1},     {"High in Clean", OrvanneAmp::kHigh, 1},
};

// A ramp from 0.25 to 0.75 over half a second, sent once per 256-frame block, against the same
// ramp sent before every frame. The block host sends the value the ramp has at the middle of
// each block: sent at the block's start, the whole ramp would lag by half a block, a delay of the
// automation that no plug-in can undo and no click. The energy of the difference above 3 kHz must
// stay 90 dB below the signal's (without the glides it is 53 to 106 dB below).
TEST(ClickFree, AutomationBetweenBlocksLeavesNoZipperAbove3kHz)
{
  const int frames = int(0.9 * kRate);
  const std::vector<double> in = dsptest::TestSignal(frames, 0.5, 7);
  const int start = int(0.1 * kRate), length = int(0.5 * kRate);
  auto trajectory = [&](int frame) {
    const double t = std::clamp(double(frame - start) / length, 0.0, 1.0);
    return float(0.25 + 0.5 * t);
  };
  for (const ZipperCase& c : kZipperCases)
  {
    const std::vector<double> perBlock = Render(c.program, in, kHostBlock, [&](AEffect* e, int first) {
      e->setParameter(e, c.param, trajectory(first + kHostBlock / 2));
    });
    const std::vector<double> perFrame = Render(c.program, in, 1, [&](AEffect* e, int first) {
      e->setParameter(e, c.param, trajectory(first));
    });
    std::vector<double> difference(perFrame.size());
    for (size_t i = 0; i < difference.size(); ++i)
      difference[i] = perBlock[i] - perFrame[i];
    const double db = 10.0 * std::log10(Energy(Above(difference, 3000.0, kRate)) / Energy(perFrame));
    std::printf("zipper above 3 kHz, %s: %.1f dB below the signal (bound 90 dB)\n", c.name, -db);
    EXPECT_LE(db, -90.0) << c.name << ": the difference above 3 kHz is " << -db
                         << " dB below the signal, the bound 90 dB";
  }
}

// The steady tone of the switch and bypass cases.
std::vector<double> SteadyTone(int frames)
{
  std::vector<double> in(size_t(frames), 0.0);
  for (int i = 0; i < frames; ++i)
    in[size_t(i)] = 0.3 * std::sin(2.0 * dsptest::kPi * 196.0 * i / kRate) +
                    0.1 * std::sin(2.0 * dsptest::kPi * 588.0 * i / kRate);
  return in;
}

// A steady tone, switched between blocks: the peak above 6 kHz in the 40 ms after the switch may
// be at most 1.5 times the larger steady value of the two channels (without the crossfade 1.25
// from Clean to Dirty and 16.9 from Dirty to Clean).
TEST(ClickFree, ChannelSwitchCrossfadesBothWays)
{
  const int frames = int(0.8 * kRate);
  const int switchAt = 69 * kHostBlock;  // 0.4 s
  const std::vector<double> in = SteadyTone(frames);
  const struct
  {
    const char* name;
    int program;
    float to;
  } table[] = {{"Dirty to Clean", 0, 0.0f}, {"Clean to Dirty", 1, 1.0f}};
  for (const auto& t : table)
  {
    const std::vector<double> out = Render(t.program, in, kHostBlock, [&](AEffect* e, int first) {
      if (first == switchAt)
        e->setParameter(e, OrvanneAmp::kChannel, t.to);
    });
    const std::vector<double> high = Above(out, 6000.0, kRate);
    const int settle = int(0.2 * kRate), window = int(0.04 * kRate);
    const double before = PeakIn(high, settle, switchAt);
    const double after = PeakIn(high, switchAt + settle, frames);
    const double ratio = PeakIn(high, switchAt, switchAt + window) / std::max(before, after);
    std::printf("channel switch %s: peak above 6 kHz %.2f times the larger steady value (bound 1.5)\n",
                t.name, ratio);
    EXPECT_LE(ratio, 1.5) << t.name << ": the peak above 6 kHz is " << ratio
                          << " times the larger steady value, the bound 1.5";
  }
}

// Renders `in` on both inputs through the callback of one precision, with the outputs in their
// own buffers or over the inputs; before each block `automate(e, first)` may act as the host.
template <class Sample>
std::vector<double> RenderIn(bool inPlace, const std::vector<double>& in,
                             const std::function<void(AEffect*, int)>& automate)
{
  AEffect* e = StartedAmp(0);
  std::vector<double> result(in.size());
  std::vector<Sample> a(kHostBlock), b(kHostBlock), outA(kHostBlock), outB(kHostBlock);
  for (int first = 0; first < int(in.size()); first += kHostBlock)
  {
    const int n = std::min(kHostBlock, int(in.size()) - first);
    for (int i = 0; i < n; ++i)
      a[size_t(i)] = b[size_t(i)] = Sample(in[size_t(first + i)]);
    automate(e, first);
    Sample* ins[2] = {a.data(), b.data()};
    Sample* separate[2] = {outA.data(), outB.data()};
    Sample** outs = inPlace ? ins : separate;
    if constexpr (sizeof(Sample) == sizeof(double))
      e->processDoubleReplacing(e, ins, outs, n);
    else
      e->processReplacing(e, ins, outs, n);
    for (int i = 0; i < n; ++i)
    {
      EXPECT_EQ(outs[0][i], outs[1][i]);
      result[size_t(first + i)] = outs[0][i];
    }
  }
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  return result;
}

// The host bypasses the amp on a steady tone and ends the bypass later. 50 ms after each change
// the output is exactly the input, then exactly what the uninterrupted amp gives; neither fade
// raises the part above 6 kHz past 1.5 times the larger steady value of the amp and the input.
TEST(ClickFree, SoftBypassFadesToTheInputAndBackExactly)
{
  const int frames = int(1.2 * kRate);
  const int on = 69 * kHostBlock, off = 138 * kHostBlock;  // 0.4 s, 0.8 s
  const int settled = int(0.05 * kRate), window = int(0.04 * kRate);
  const std::vector<double> tone = SteadyTone(frames);
  auto bypass = [&](AEffect* e, int first) {
    if (first == on || first == off)
    {
      EXPECT_EQ(e->dispatcher(e, effSetBypass, 0, first == on, nullptr, 0.0f), 1);
    }
  };
  auto none = [](AEffect*, int) {};
  const struct
  {
    const char* name;
    bool isDouble, inPlace;
  } table[] = {{"double, own buffers", true, false}, {"double, in place", true, true},
               {"float, own buffers", false, false}, {"float, in place", false, true}};
  for (const auto& t : table)
  {
    SCOPED_TRACE(t.name);
    const auto render = t.isDouble ? RenderIn<double> : RenderIn<float>;
    // What the host hands over, in its precision.
    std::vector<double> in = tone;
    if (!t.isDouble)
      for (double& v : in)
        v = double(float(v));
    const std::vector<double> out = render(t.inPlace, tone, bypass);
    const std::vector<double> uninterrupted = render(t.inPlace, tone, none);

    int firstWrong = -1;
    for (int i = on + settled; i < off && firstWrong < 0; ++i)
      firstWrong = out[size_t(i)] == in[size_t(i)] ? -1 : i;
    EXPECT_EQ(firstWrong, -1) << "bypassed, the output is not the input";
    for (int i = off + settled; i < frames && firstWrong < 0; ++i)
      firstWrong = out[size_t(i)] == uninterrupted[size_t(i)] ? -1 : i;
    EXPECT_EQ(firstWrong, -1) << "after the bypass, the output is not the uninterrupted one";

    const std::vector<double> high = Above(out, 6000.0, kRate);
    const double steady = std::max(PeakIn(Above(uninterrupted, 6000.0, kRate), int(0.2 * kRate), on),
                                   PeakIn(Above(in, 6000.0, kRate), int(0.2 * kRate), on));
    for (int at : {on, off})
    {
      const double ratio = PeakIn(high, at, at + window) / steady;
      std::printf("soft bypass %s, %s: peak above 6 kHz %.2f times the larger steady value "
                  "(bound 1.5)\n", at == on ? "on" : "off", t.name, ratio);
      EXPECT_LE(ratio, 1.5) << (at == on ? "bypass on" : "bypass off") << ": the peak above 6 kHz is "
                            << ratio << " times the larger steady value, the bound 1.5";
    }
  }
}

// Heard, a program change or a state load glides and every value lands exactly on the new one;
// switched off, or switched on again before a block runs, either takes effect at once.
TEST(ClickFree, ProgramChangesAndStateLoadsGlideOnlyWhilePlaying)
{
  std::vector<double> in = dsptest::TestSignal(kHostBlock, 0.5, 3), out0(in.size()), out1(in.size());
  double* ins[2] = {in.data(), in.data()};
  double* outs[2] = {out0.data(), out1.data()};
  // The state of an instance at the Clean program: another Drive and channel.
  std::vector<unsigned char> clean;
  {
    AEffect* source = StartedAmp(1);
    void* data = nullptr;
    const VstIntPtr size = source->dispatcher(source, effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    clean.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    source->dispatcher(source, effClose, 0, 0, nullptr, 0.0f);
  }
  const struct
  {
    const char* when;
    bool play, suspend, resume;
    bool glides;
  } table[] = {{"playing", true, false, false, true},
               {"switched off", true, true, false, false},
               {"switched on, no block yet", true, true, true, false},
               {"before the first block", false, false, false, false}};
  for (bool state : {false, true})
    for (const auto& t : table)
    {
      SCOPED_TRACE(std::string(state ? "state load, " : "program change, ") + t.when);
      AEffect* e = StartedAmp(0);
      OrvanneAmp* amp = dsptest::AmpOf(e);
      if (t.play)
        e->processDoubleReplacing(e, ins, outs, kHostBlock);
      if (t.suspend)
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
      if (t.resume)
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
      if (state)
        EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, VstIntPtr(clean.size()), clean.data(), 0.0f), 1);
      else
        e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f);
      EXPECT_EQ(amp->InMotion(), t.glides);
      EXPECT_EQ(amp->DriveAmount() == 0.1, !t.glides);
      for (int i = 0; i < 100 && amp->InMotion(); ++i)
        e->processDoubleReplacing(e, ins, outs, kHostBlock);
      EXPECT_FALSE(amp->InMotion());
      EXPECT_EQ(amp->DriveAmount(), 0.1);
      EXPECT_EQ(amp->OutputGain(), LevelGain(0.5));
      e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
}
} // namespace
