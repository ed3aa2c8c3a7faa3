#pragma once
// The fixed renders that pin the amp's sound: a stereo test phrase through the plug-in's effect
// record for a few programs and settings. scripts/regen-golden-dsp writes them from the native
// build; the golden test compares every build (natively and the Windows builds under Wine)
// against those files.

#include <string>
#include <vector>

namespace golden
{
struct Case
{
  const char* file;    // under tests/dsp/golden
  int preset;          // program to load, or -1 for the values below
  double values[5];    // Level, Drive, Low, High, Channel in parameter units (preset < 0)
  int leadIn;          // silent frames before the phrase: only the 1e-20 floors sound there
};

extern const Case kCases[];
extern const int kCaseCount;

constexpr int kFrames = 3000;
constexpr double kRate = 44100.0;

// Renders one case; fills both outputs.
void Render(const Case& c, std::vector<double>& out0, std::vector<double>& out1);

// Little-endian doubles, nothing else.
bool Write(const std::string& path, const std::vector<double>& samples);
bool Read(const std::string& path, std::vector<double>& samples);
} // namespace golden
