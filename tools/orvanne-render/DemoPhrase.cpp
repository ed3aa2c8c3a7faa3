#include "DemoPhrase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace
{
constexpr double kPeak = 0.25118864315095801; // -12 dBFS
constexpr double kRingSeconds = 6.0;          // decay to -60 dB of a freely ringing string
constexpr double kReleaseSeconds = 0.08;      // ... and of a string stopped by the hand
constexpr double kStrumSpacing = 0.012;       // seconds between strings in a strum
constexpr double kPickPosition = 0.13;        // fraction of the string length from the bridge
constexpr uint64_t kSeed = 0x0d1ba55f00d5eedULL;

// xorshift64*: small, fast and the same on every platform, so the phrase is too.
class Noise
{
public:
  explicit Noise(uint64_t seed)
    : mState(seed)
  {
  }
  double Next() // uniform in [-1, 1)
  {
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    uint64_t r = mState * 0x2545F4914F6CDD1DULL;
    return static_cast<double>(r >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

private:
  uint64_t mState;
};

struct Note
{
  double start;  // seconds
  double stop;   // when the hand stops the string
  int midi;      // pitch
  double level;  // 0..1
};

double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// One plucked string added into `out`: a noise burst shaped by the pick circulates in a delay
// loop whose two-point average and gain make it decay, tuned by a first-order all-pass.
void PluckString(const Note& note, int sampleRate, Noise& noise, std::vector<double>& out)
{
  const double period = sampleRate / Frequency(note.midi);
  // The average delays by half a sample; the all-pass takes the fractional rest, kept in
  // [0.1, 1.1) where its delay is flat enough.
  const int length = static_cast<int>(std::floor(period - 0.5 - 0.1));
  const double fraction = period - 0.5 - length;
  const double allpass = (1.0 - fraction) / (1.0 + fraction);
  const double ringGain = std::pow(0.001, period / (sampleRate * kRingSeconds));
  const double releaseGain = std::pow(0.001, period / (sampleRate * kReleaseSeconds));

  std::vector<double> loop(length);
  double lowpass = 0.0;
  const double brightness = 0.35 + 0.45 * note.level;
  for (double& s : loop)
  {
    lowpass += brightness * (noise.Next() - lowpass);
    s = lowpass;
  }
  // Picking at a point of the string cancels the harmonics with a node there.
  const int pick = std::max(1, static_cast<int>(std::lround(kPickPosition * length)));
  for (int i = length - 1; i >= pick; --i)
    loop[i] -= loop[i - pick];
  double mean = 0.0;
  for (double s : loop)
    mean += s;
  mean /= length;
  for (double& s : loop)
    s = (s - mean) * note.level;

  const size_t first = static_cast<size_t>(std::lround(note.start * sampleRate));
  const size_t stop = static_cast<size_t>(std::lround(note.stop * sampleRate));
  const size_t last = std::min(out.size(), stop + static_cast<size_t>(kReleaseSeconds * 4 * sampleRate));
  double previous = 0.0, apIn = 0.0, apOut = 0.0;
  int index = 0;
  for (size_t n = first; n < last; ++n)
  {
    const double y = loop[index];
    out[n] += y;
    const double averaged = 0.5 * (y + previous);
    previous = y;
    apOut = allpass * averaged + apIn - allpass * apOut;
    apIn = averaged;
    loop[index] = (n < stop ? ringGain : releaseGain) * apOut;
    index = index + 1 == length ? 0 : index + 1;
  }
}

void Strum(std::vector<Note>& notes, double start, double stop, std::initializer_list<int> strings, double level)
{
  double t = start;
  for (int midi : strings)
  {
    notes.push_back({t, stop, midi, level});
    t += kStrumSpacing;
  }
}

std::vector<Note> Phrase()
{
  enum { E2 = 40, A2 = 45, B2 = 47, D3 = 50, E3 = 52, Fs3 = 54, Gs3 = 56, A3 = 57, B3 = 59,
         Cs4 = 61, D4 = 62, E4 = 64, Fs4 = 66 };
  std::vector<Note> notes;
  Strum(notes, 0.00, 1.80, {E2, B2, E3, Gs3, B3, E4}, 0.9);  // E major, let ring
  Strum(notes, 1.80, 3.00, {A2, E3, A3, Cs4, E4}, 0.8);      // A major
  const int line[] = {E3, Gs3, B3, Cs4, B3, A3, Gs3, Fs3};   // single notes
  for (int i = 0; i < 8; ++i)
    notes.push_back({3.00 + 0.3 * i, 3.30 + 0.3 * i, line[i], i % 2 ? 0.6 : 0.75});
  Strum(notes, 5.40, 6.60, {D3, A3, D4, Fs4}, 0.8);          // D major
  Strum(notes, 6.60, 6.85, {E2, B2, E3}, 1.0);               // two muted power chords
  Strum(notes, 6.90, 7.15, {E2, B2, E3}, 1.0);
  Strum(notes, 7.20, 9.20, {E2, B2, E3, Gs3, B3, E4}, 0.9);  // E major to finish
  return notes;
}
} // namespace

std::vector<double> SynthesiseDemoPhrase(int sampleRate)
{
  const double seconds = 9.6;
  std::vector<double> out(static_cast<size_t>(seconds * sampleRate), 0.0);
  Noise noise(kSeed);
  for (const Note& note : Phrase())
    PluckString(note, sampleRate, noise, out);

  double peak = 0.0;
  for (double s : out)
    peak = std::max(peak, std::fabs(s));
  if (peak > 0.0)
    for (double& s : out)
      s *= kPeak / peak;
  return out;
}
