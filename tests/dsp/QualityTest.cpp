// Quality through the plug-in's effect record, as a host meets it: a setting of the instance that
// hosts see and set but do not automate and programs do not hold, the latency it reports and
// announces, the delay actually measured, and the bypass that keeps to that delay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AmpEffect.h"
#include "Oversampler.h"

namespace
{
using dsptest::kPi;

// Counts the host calls that say the record changed.
int gIoChanged = 0;
VstIntPtr VSTCALLBACK CountingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  if (opcode == audioMasterIOChanged)
    ++gIoChanged;
  return 0;
}

constexpr float kNormal = 0.0f, kHigh = 0.5f, kBest = 1.0f;

struct Instance
{
  explicit Instance(double rate = 44100.0, int block = 256)
      : e(CreateEffectInstance(CountingHost, CreateProduct))
  {
    Dispatch(effOpen);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    Dispatch(effSetBlockSize, 0, block);
    Dispatch(effMainsChanged, 0, 1);
  }
  ~Instance() { Dispatch(effClose); }
  VstIntPtr Dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
  {
    return e->dispatcher(e, op, index, value, ptr, 0.0f);
  }
  std::string Display(int index)
  {
    char text[kVstMaxParamStrLen] = {};
    Dispatch(effGetParamDisplay, index, 0, text);
    return text;
  }
  bool String2Parameter(int index, const char* text)
  {
    return Dispatch(effString2Parameter, index, 0, const_cast<char*>(text)) == 1;
  }
  // Runs `in` on both inputs in blocks of `block` frames; output 0.
  std::vector<double> Run(const std::vector<double>& in, int block = 256)
  {
    std::vector<double> a = in, b = in, out0(in.size()), out1(in.size());
    for (size_t at = 0; at < in.size(); at += size_t(block))
    {
      const int n = static_cast<int>(std::min(in.size() - at, size_t(block)));
      double* ins[2] = {a.data() + at, b.data() + at};
      double* outs[2] = {out0.data() + at, out1.data() + at};
      e->processDoubleReplacing(e, ins, outs, n);
    }
    return out0;
  }
  AEffect* e;
};

// The latency an independent oversampler reports for a rate and factor.
int ExpectedLatency(double rate, int factor)
{
  auto o = std::make_unique<Oversampler>();
  DesignOversampler(*o, rate);
  SelectOversampling(*o, factor);
  return OversamplerLatency(*o);
}

std::vector<double> Noise(int frames, double amplitude)
{
  std::vector<double> out(static_cast<size_t>(frames));
  uint32_t seed = 99;
  for (double& v : out)
  {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
  }
  return out;
}

// The lag within 0..range at which `late` matches `early` best.
int BestLag(const std::vector<double>& early, const std::vector<double>& late, int range)
{
  int best = 0;
  double bestSum = -INFINITY;
  for (int lag = 0; lag <= range; ++lag)
  {
    double sum = 0.0;
    for (size_t i = 0; i + size_t(lag) < early.size(); ++i)
      sum += early[i] * late[i + size_t(lag)];
    if (sum > bestSum)
    {
      bestSum = sum;
      best = lag;
    }
  }
  return best;
}

TEST(Quality, IsASettingHostsSeeAndSetButDoNotAutomate)
{
  Instance plug;
  char name[kVstMaxParamStrLen] = {};
  plug.Dispatch(effGetParamName, 5, 0, name);
  EXPECT_STREQ(name, "Quality");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(plug.Dispatch(effCanBeAutomated, i), 1) << i;
  EXPECT_EQ(plug.Dispatch(effCanBeAutomated, 5), 0);
  EXPECT_EQ(plug.Dispatch(effCanBeAutomated, 6), 0);

  const struct
  {
    float position;
    const char* text;
  } values[] = {{kNormal, "Normal"}, {kHigh, "High"}, {kBest, "Best"}};
  for (const auto& v : values)
  {
    plug.e->setParameter(plug.e, 5, v.position);
    EXPECT_EQ(plug.Display(5), v.text);
  }
  // The names are what a host may type; anything else changes nothing.
  for (const auto& v : values)
  {
    EXPECT_TRUE(plug.String2Parameter(5, v.text));
    EXPECT_EQ(plug.e->getParameter(plug.e, 5), v.position) << v.text;
  }
  for (const char* wrong : {"best", "Best ", "2", "", "Ultra"})
  {
    EXPECT_FALSE(plug.String2Parameter(5, wrong)) << wrong;
    EXPECT_EQ(plug.e->getParameter(plug.e, 5), kBest) << wrong;
  }
  EXPECT_FALSE(plug.String2Parameter(6, "Best"));
  EXPECT_TRUE(plug.String2Parameter(4, "Clean"));
  EXPECT_EQ(plug.Display(4), "Clean");
  EXPECT_TRUE(plug.String2Parameter(0, "0.25"));
  EXPECT_EQ(plug.e->getParameter(plug.e, 0), 0.25f);
  EXPECT_FALSE(plug.String2Parameter(0, "loud"));
  EXPECT_EQ(plug.e->getParameter(plug.e, 0), 0.25f);

  // Programs neither hold nor change it; the state carries it to another instance.
  for (int program : {1, 0, 7})
  {
    plug.Dispatch(effSetProgram, 0, program);
    EXPECT_EQ(plug.Display(5), "Best") << program;
  }
  void* data = nullptr;
  const VstIntPtr size = plug.Dispatch(effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  Instance other;
  ASSERT_EQ(other.Dispatch(effSetChunk, 0, size, chunk.data()), 1);
  EXPECT_EQ(other.Display(5), "Best");
  EXPECT_EQ(other.e->initialDelay, plug.e->initialDelay);
}

TEST(Quality, LatencyIsTheRecordsInitialDelayAndEveryChangeIsAnnounced)
{
  Instance plug(44100.0);
  EXPECT_EQ(plug.e->initialDelay, 0);
  gIoChanged = 0;
  const struct
  {
    float position;
    int factor;
  } steps[] = {{kHigh, 2}, {kHigh, 2}, {kBest, 4}, {kNormal, 1}, {kBest, 4}};
  int expectedCalls = 0, last = 0;
  for (const auto& s : steps)
  {
    plug.e->setParameter(plug.e, 5, s.position);
    const int latency = ExpectedLatency(44100.0, s.factor);
    EXPECT_EQ(plug.e->initialDelay, s.factor == 1 ? 0 : latency) << s.factor;
    expectedCalls += latency != last;
    last = latency;
    EXPECT_EQ(gIoChanged, expectedCalls) << s.factor;
  }
  ASSERT_GT(plug.e->initialDelay, 0);
  // The designs follow the host's rate, and so does the latency.
  plug.Dispatch(effMainsChanged, 0, 0);
  plug.e->dispatcher(plug.e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
  plug.Dispatch(effMainsChanged, 0, 1);
  EXPECT_EQ(plug.e->initialDelay, ExpectedLatency(96000.0, 4));
  EXPECT_LT(plug.e->initialDelay, ExpectedLatency(44100.0, 4));
  EXPECT_EQ(gIoChanged, expectedCalls + 1);
}

// The delay is measured on the sound itself: the output at High or Best, quiet and clean, is the
// Normal output late by exactly the reported latency, and a bypassed instance passes its input
// late by exactly as much, so a host's compensation holds either way.
TEST(Quality, MeasuredDelayIsTheReportedLatency)
{
  for (double rate : {44100.0, 48000.0})
    for (float quality : {kHigh, kBest})
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz, quality " << quality);
      const std::vector<double> in = Noise(8192, 0.01);
      Instance normal(rate), oversampled(rate);
      for (Instance* plug : {&normal, &oversampled})
        plug->e->setParameter(plug->e, 4, 0.0f); // Clean
      oversampled.e->setParameter(oversampled.e, 5, quality);
      const int latency = oversampled.e->initialDelay;
      ASSERT_GT(latency, 0);
      EXPECT_EQ(BestLag(normal.Run(in), oversampled.Run(in, 100), 3 * latency), latency);

      // Bypassed, after the fade the output is the input, exactly, that many frames late.
      oversampled.Dispatch(effSetBypass, 0, 1);
      const std::vector<double> bypassed = oversampled.Run(in);
      const size_t settled = static_cast<size_t>(0.05 * rate);
      for (size_t i = settled; i < in.size(); i += 97)
        ASSERT_EQ(bypassed[i], in[i - size_t(latency)]) << i;
    }
}

// The response of an impulse response at one frequency, in dB.
double ResponseDb(const std::vector<double>& impulse, double hz, double rate)
{
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / rate);
  std::complex<double> sum = 0.0, turn = 1.0;
  for (double h : impulse)
  {
    sum += h * turn;
    turn *= step;
  }
  return 20.0 * std::log10(std::abs(sum));
}

// High and Best sound as Normal, less the aliases: quiet, where the clippers are linear, the Clean
// channel's response stays within 1 dB of Normal's from 50 Hz to 10 kHz, at every Drive and at
// the ends of the tone controls. The hardest place is the notch near 900 Hz where the channel's
// two paths cancel, by up to 40 dB around Drive 0.3. Measured largest differences (dB, every
// twelfth of an octave), High / Best, over every Drive:
//   44.1 kHz  tone centred 0.26 / 0.33, High at an end 0.48 / 0.55
//   48 kHz    tone centred 0.20 / 0.25, High at an end 0.39 / 0.44
// The plain designs at the high rates were up to 6.6 / 13.1 dB off in the notch (Drive 0.3) and
// 2.3 / 2.8 dB at 10 kHz.
TEST(Quality, CleanSoundsAsAtNormalWhenQuiet)
{
  struct Setting
  {
    float drive, low, high;
  };
  std::vector<Setting> settings;
  for (int step = 0; step <= 20; ++step)
    settings.push_back({0.05f * static_cast<float>(step), 0.5f, 0.5f});
  for (Setting tone : {Setting{0.5f, 0.0f, 0.5f}, Setting{0.5f, 1.0f, 0.5f}, Setting{0.5f, 0.5f, 0.0f},
                       Setting{0.5f, 0.5f, 1.0f}})
    settings.push_back(tone);

  std::vector<double> impulse(16384, 0.0);
  impulse[0] = 1e-5;
  for (double rate : {44100.0, 48000.0})
    for (float quality : {kHigh, kBest})
      for (const Setting& setting : settings)
      {
        SCOPED_TRACE(testing::Message() << rate << " Hz, quality " << quality << ", drive "
                                        << setting.drive << ", low " << setting.low << ", high "
                                        << setting.high);
        Instance normal(rate), oversampled(rate);
        for (Instance* plug : {&normal, &oversampled})
        {
          plug->e->setParameter(plug->e, 4, 0.0f); // Clean
          plug->e->setParameter(plug->e, 1, setting.drive);
          plug->e->setParameter(plug->e, 2, setting.low);
          plug->e->setParameter(plug->e, 3, setting.high);
        }
        oversampled.e->setParameter(oversampled.e, 5, quality);
        // Whole responses: the latency only turns their phases, and cutting it off would cut off
        // the leading half of the oversampler's symmetric impulse response.
        const std::vector<double> reference = normal.Run(impulse), matched = oversampled.Run(impulse);
        double worst = 0.0, worstHz = 0.0;
        for (double hz = 50.0; hz <= 10000.0; hz *= std::pow(2.0, 1.0 / 12.0))
        {
          const double difference = ResponseDb(matched, hz, rate) - ResponseDb(reference, hz, rate);
          if (std::fabs(difference) > std::fabs(worst))
          {
            worst = difference;
            worstHz = hz;
          }
        }
        EXPECT_LT(std::fabs(worst), 1.0) << "at " << worstHz << " Hz";
      }
}

// Normal is the amp as it always was: after High and Best and back, the output is bit for bit a
// fresh instance's, and there is no latency left.
TEST(Quality, BackToNormalIsTheFreshAmp)
{
  const std::vector<double> in = dsptest::TestSignal(3000, 0.5);
  Instance fresh, travelled;
  travelled.e->setParameter(travelled.e, 5, kBest);
  travelled.Run(in);
  travelled.e->setParameter(travelled.e, 5, kHigh);
  travelled.Run(in);
  travelled.e->setParameter(travelled.e, 5, kNormal);
  EXPECT_EQ(travelled.e->initialDelay, 0);
  const std::vector<double> a = fresh.Run(in), b = travelled.Run(in);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}
} // namespace
