#pragma once
// Re-amping one audio file: read it with libsndfile, run it through a fresh plug-in instance
// block by block, and write the result next to its final name before renaming it into place.

#include "CommandLine.h"

#include <cstdint>
#include <string>

class PluginLibrary;
class Progress;
struct ResolvedSettings;

struct InputFacts
{
  int format = 0; // libsndfile's
  int rate = 0;
  int64_t frames = 0;
};

// The libsndfile format (container and sample format) for `outputPath`, chosen from its name;
// `inputFormat` is the input's libsndfile format. Prints the reason when the name or the
// requested bit depth is not supported.
bool ChooseOutputFormat(const std::string& outputPath, int inputFormat, SampleFormat bits, int& format);

// Opens `path` for reading and checks that the renderer can take it (mono or stereo), with the
// reason printed on failure.
bool CheckInput(const std::string& path, InputFacts& facts);

// The frames of silence --tail adds after an input at `rate`.
int64_t TailFrames(const Options& options, int rate);

// Renders in a fresh plug-in instance; safe to call for several files at once.
bool RenderFile(PluginLibrary& library, const ResolvedSettings& settings, const Options& options,
                const std::string& inputPath, const std::string& outputPath, Progress& progress);
