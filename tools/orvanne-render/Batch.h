#pragma once
// A batch of renders: the plan (which input goes to which output, checked before anything is
// written) and running it on several threads, each render in its own plug-in instance.

#include "CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

class PluginLibrary;
struct ResolvedSettings;

struct Job
{
  std::string input;
  std::string output;
  const ResolvedSettings* settings = nullptr;
  int64_t frames = 0;  // input and tail, for the progress display
  bool usable = false; // the input can be rendered (else its reason has been printed)
};

// Plans one job per input with `settings`. Faults of the command itself (outputs that clash,
// exist or have no format, files saved besides) fail the whole plan before anything is written;
// an input that cannot be read only makes its own job unusable.
bool PlanJobs(const Options& options, const ResolvedSettings& settings, std::vector<Job>& jobs);

// Renders the usable jobs, up to `threads` at once; a failed one does not stop the others.
// True when every job was usable and rendered.
bool RenderJobs(PluginLibrary& library, const Options& options, const std::vector<Job>& jobs, int threads);
