#pragma once
// Interleaved audio as the test host reads and writes it.

#include <string>
#include <vector>

struct AudioData
{
  int channels = 0;
  int sampleRate = 0;
  std::vector<double> samples; // interleaved, frames × channels

  int Frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

// Reads PCM 16/24/32-bit or IEEE float 32/64-bit WAV data.
bool ReadWav(const std::string& path, AudioData& out, std::string& error);
// Writes IEEE float WAV data, 64-bit samples when asDouble, else 32-bit.
bool WriteWav(const std::string& path, const AudioData& in, bool asDouble, std::string& error);
