/*
 * Synthesises a repeatable signal and measures the largest difference between two recordings. Both
 * work on samples interleaved by frame and return false on failure. File errors go to stderr,
 * while a shape mismatch is a comparison result and goes to stdout.
 */
#include "HostAudio.h"

#include "WavFile.h"
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>

bool WriteTestTone(const std::string& path, int frames, int channels, int sampleRate, const char* tool)
{
  if (channels <= 0 || frames < 0 || sampleRate <= 0)
    return false;
  AudioData tone;
  tone.channels = channels;
  tone.sampleRate = sampleRate;
  const double pi = 3.14159265358979323846;
  for (int s = 0; s < frames; ++s)
    for (int c = 0; c < channels; ++c)
    {
      double t = double(s) / sampleRate;
      // Channel 0 gets 110 Hz and channel 1 gets 220 Hz, so swapped channels differ. The offset
      // starts past the middle: with 4 frames, only at s = 3.
      tone.samples.push_back(0.4 * std::sin(2 * pi * (110.0 * (c + 1)) * t) + 0.2 * std::sin(2 * pi * 2500.0 * t) +
                             (s > frames / 2 ? 0.1 : 0.0));
    }
  std::string error;
  if (!WriteWav(path, tone, true, error))
  {
    fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return false;
  }
  return true;
}

bool CompareSoundFiles(const std::string& aPath, const std::string& bPath, double tolerance, const char* tool)
{
  AudioData a, b;
  std::string error;
  if (!ReadWav(aPath, a, error) || !ReadWav(bPath, b, error))
  {
    fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return false;
  }
  if (a.channels != b.channels || a.samples.size() != b.samples.size())
  {
    printf("compare shape-mismatch channels=%d,%d frames=%d,%d\n", a.channels, b.channels, a.Frames(), b.Frames());
    return false;
  }
  double worst = 0.0;
  int nonFinite = 0;
  for (size_t i = 0; i < a.samples.size(); ++i)
  {
    double d = std::fabs(a.samples[i] - b.samples[i]);
    // NaN compares false with everything, so it would slip past the maximum; it is counted apart
    // and fails the result. Two equal infinities count too, as their difference is NaN.
    if (!std::isfinite(d))
      ++nonFinite;
    else if (d > worst)
      worst = d;
  }
  printf("compare frames=%d maxdiff=%s nonfinite=%d\n", a.Frames(), GeneralText(worst, 3).c_str(), nonFinite);
  return nonFinite == 0 && worst <= tolerance;
}
