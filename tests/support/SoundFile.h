#pragma once
// Sound files for the tests that run the command-line programs, written and read through
// libsndfile as interleaved doubles (which float files hold exactly).

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace testsupport
{
struct Audio
{
  int channels = 0;
  int rate = 0;
  int format = 0;
  std::vector<double> samples; // interleaved
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

inline bool WriteAudio(const std::filesystem::path& path, int channels, int rate, int format,
                       const std::vector<double>& samples)
{
  SF_INFO info = {};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
  bool ok = sf_writef_double(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && ok;
}

// An empty Audio (no channels) where the file cannot be opened.
inline Audio ReadAudio(const std::filesystem::path& path)
{
  Audio audio;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return audio;
  audio.channels = info.channels;
  audio.rate = info.samplerate;
  audio.format = info.format;
  audio.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_double(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

} // namespace testsupport
