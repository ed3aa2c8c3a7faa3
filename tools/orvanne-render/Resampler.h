#pragma once
// A streaming sample-rate converter for interleaved frames: libsoxr at its very-high-quality,
// linear-phase setting. The output is aligned with the input (libsoxr drops its filters' delay
// itself), so after Finish() a stream of n frames has given n × ratio frames.

#include <cstddef>
#include <vector>

struct soxr;

class Resampler
{
public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // `wide`: double samples, else float. Prints the reason on failure.
  bool Create(double inputRate, double outputRate, int channels, bool wide);

  // Appends what `frames` more frames of `input` give to `output`; `Sample` matches `wide`.
  template <typename Sample>
  bool Process(const Sample* input, size_t frames, std::vector<Sample>& output);
  // Appends the rest once the input has ended.
  template <typename Sample>
  bool Finish(std::vector<Sample>& output);

private:
  template <typename Sample>
  bool Run(const Sample* input, size_t frames, std::vector<Sample>& output);

  soxr* mSoxr = nullptr;
  double mRatio = 1.0;
  int mChannels = 1;
};
