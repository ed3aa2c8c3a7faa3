/*
 * Renders a synthetic stereo phrase through an amp instance and stores or loads sample lists as
 * raw 8-byte doubles. Render sets rate, block size and mains before it applies a program or
 * parameter values, then feeds the phrase in uneven blocks and closes the instance. Write and Read
 * mirror each other's byte order, so a stored render can be compared sample by sample.
 */
#include "GoldenRender.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "AmpEffect.h"

namespace golden
{
const Case kCases[] = {
    {"preset0-dirty.f64", 0, {}, 0},
    {"preset1-clean.f64", 1, {}, 0},
    {"preset2-init.f64", 2, {}, 0},
    {"dirty-extremes.f64", -1, {1.0, 1.0, 0.0, 1.0, 1.0}, 0},
    {"clean-extremes.f64", -1, {1.0, 1.0, 1.0, 0.0, 0.0}, 0},
    {"dirty-lead-in.f64", 0, {}, 400},
    {"clean-lead-in.f64", 1, {}, 400},
};
const int kCaseCount = int(sizeof kCases / sizeof kCases[0]);

namespace
{
using dsptest::kPi;
using dsptest::SilentHost;

// A plucked two-note figure on the left, a quieter chord tone on the right, with a silent gap,
// so that attacks, clipping, decay and the tails all show up.
double Phrase(int channel, int i)
{
  const double t = i / kRate;
  if (i >= 1800 && i < 2100)
    return 0.0;
  // Only the envelope restarts at the second onset; the sines run on with t. At i = 2100 the 196
  // Hz sine is 9.33 cycles in, so the left channel jumps from silence to about 0.52.
  const int onset = i < 1800 ? 0 : 2100;
  const double age = (i - onset) / kRate;
  const double env = std::exp(-age * 9.0);
  if (channel == 0)
    return 0.6 * env * (std::sin(2 * kPi * 196.0 * t) + 0.4 * std::sin(2 * kPi * 588.0 * t));
  return 0.25 * env * std::sin(2 * kPi * 246.94 * t + 0.3);
}
} // namespace

void Render(const Case& c, std::vector<double>& out0, std::vector<double>& out1)
{
  AEffect* e = dsptest::NewAmpEffect();
  OrvanneAmp* amp = dsptest::AmpOf(e);
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
  e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  if (c.preset >= 0)
  {
    e->dispatcher(e, effSetProgram, 0, c.preset, nullptr, 0.0f);
  }
  else
  {
    // The goldens are Normal quality's sound: Quality keeps its default.
    for (int p = 0; p < static_cast<int>(std::size(c.values)); ++p)
    {
      amp->Param(p)->SetValue(c.values[p]);
      amp->ParamChanged(p);
    }
  }

  std::vector<double> in0(kFrames), in1(kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    in0[size_t(i)] = i < c.leadIn ? 0.0 : Phrase(0, i - c.leadIn);
    in1[size_t(i)] = i < c.leadIn ? 0.0 : Phrase(1, i - c.leadIn);
  }
  out0.assign(kFrames, 0.0);
  // The sizes sum to 1512 and stay within the announced 512. The second round has 326 frames left
  // for its final 350, hence the min below.
  out1.assign(kFrames, 0.0);
  // Uneven blocks, as hosts send them.
  const int blocks[] = {512, 100, 1, 37, 512, 350};
  int pos = 0;
  for (int b = 0; pos < kFrames; b = (b + 1) % 6)
  {
    const int n = std::min(blocks[b], kFrames - pos);
    double* ins[2] = {&in0[size_t(pos)], &in1[size_t(pos)]};
    double* outs[2] = {&out0[size_t(pos)], &out1[size_t(pos)]};
    e->processDoubleReplacing(e, ins, outs, n);
    pos += n;
  }
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

bool Write(const std::string& path, const std::vector<double>& samples)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = true;
  for (double v : samples)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    unsigned char b[8];
    // Shifting fixes the byte order whatever the machine's own: 1.0 is written as six zero bytes,
    // then F0, 3F.
    for (int k = 0; k < 8; ++k)
      b[k] = static_cast<unsigned char>(bits >> (8 * k));
    ok = ok && std::fwrite(b, 1, 8, f) == 8;
  }
  // Closing comes first so that the file is closed even after a failed write, and a failed final
  // flush also returns false.
  return std::fclose(f) == 0 && ok;
}

bool Read(const std::string& path, std::vector<double>& samples)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  samples.clear();
  unsigned char b[8];
  // A trailing piece shorter than 8 bytes is dropped and still returns true, so callers must check
  // the sample count.
  while (std::fread(b, 1, 8, f) == 8)
  {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k)
      bits |= uint64_t(b[k]) << (8 * k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    samples.push_back(v);
  }
  std::fclose(f);
  return true;
}
} // namespace golden
