/*
 * Plans a batch of renders and then runs it on several threads. PlanJobs makes one job for each
 * input and refuses the whole batch on a bad or clashing output path, so such mistakes show up
 * before any rendering. RenderJobs takes the planned jobs, skips those with an unusable input and
 * lets the threads draw the rest from a shared counter. Jobs keep a pointer to the settings, which
 * must outlive them.
 */
#include "Batch.h"

#include "OutputFile.h"
#include "Paths.h"
#include "Progress.h"
#include "Render.h"
#include "Report.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

// Every render running writes one output at a time.
static_assert(kMaxJobs <= kMaxPendingOutputs, "a signal must find every output being written");

bool PlanJobs(const Options& options, const ResolvedSettings& settings, std::vector<Job>& jobs)
{
  for (const std::string& input : options.inputs)
  {
    Job job;
    job.input = input;
    job.output = options.output.empty() ? JoinPath(options.outDir, BaseName(input)) : options.output;
    job.settings = &settings;
    jobs.push_back(job);
  }

  // Without this, "-o takes/" or "-o takes" naming a directory would be refused as an unknown
  // audio format.
  struct stat target;
  if (!options.output.empty() && stat(options.output.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return Fail("'%s' is a directory (use --out-dir to write into it)", options.output.c_str());

  const std::vector<SavedFile> saved = SavedFiles(options);
  for (size_t i = 0; i < jobs.size(); ++i)
  {
    InputFacts facts;
    int outputFormat = 0;
    // An unusable input does not stop the plan: its job stays in the list, is skipped later and
    // makes RenderJobs return false.
    jobs[i].usable = CheckInput(jobs[i].input, facts);
    jobs[i].frames = facts.frames + TailFrames(options, facts.rate);
    // An unreadable input has no format to keep; the name's own format is checked all the same.
    if (!ChooseOutputFormat(jobs[i].output, facts.format, options.bits, outputFormat) ||
        !CheckOutputPath(jobs[i].output, options.inputs, options.force))
      return false;
    // Comparing with earlier jobs only meets each pair once. Several inputs with a single -o
    // output all get that path and are refused here. Paths are compared as text.
    for (size_t j = 0; j < i; ++j)
      if (jobs[j].output == jobs[i].output)
        return Fail("'%s' and '%s' would both be written to '%s'", jobs[j].input.c_str(), jobs[i].input.c_str(),
                    jobs[i].output.c_str());
    for (const SavedFile& file : saved)
      if (jobs[i].output == file.path)
        return Fail("'%s' is given both as an output and for %s", file.path.c_str(), file.option);
  }
  for (size_t i = 0; i < saved.size(); ++i)
  {
    if (!CheckOutputPath(saved[i].path, options.inputs, options.force))
      return false;
    for (size_t j = 0; j < i; ++j)
      if (saved[j].path == saved[i].path)
        return Fail("'%s' is given both for %s and for %s", saved[i].path.c_str(), saved[j].option, saved[i].option);
  }
  return true;
}

// True only when every job was usable and rendered. The pointers collected below point into jobs,
// which must stay unchanged until the threads are joined.
bool RenderJobs(PluginLibrary& library, const Options& options, const std::vector<Job>& jobs, int threads)
{
  std::vector<const Job*> usable;
  int64_t frames = 0;
  for (const Job& job : jobs)
    if (job.usable)
    {
      usable.push_back(&job);
      frames += job.frames;
    }
  Progress progress(static_cast<int>(usable.size()), frames);
  std::atomic<size_t> next{0};
  // Starts as true when an input was already found unusable, so the other files still render but
  // the result is false.
  std::atomic<bool> failed{usable.size() != jobs.size()};
  auto work = [&]() {
    // The atomic increment gives each index to one thread only, so no file is rendered twice; a
    // thread stops once its index is past the end.
    for (size_t i = next++; i < usable.size(); i = next++)
    {
      const Job& job = *usable[i];
      // A failure is only noted, and the remaining files still get their turn.
      if (!RenderFile(library, *job.settings, options, job.input, job.output, progress))
        failed = true;
      progress.FileDone();
    }
  };
  // No more workers than files: 8 threads for 3 files gives 3. A thread count of zero or less
  // counts as 1.
  const size_t helpers = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), usable.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker itself: 3 workers mean 2 new threads.
  for (size_t t = 1; t < helpers; ++t)
    pool.emplace_back(work);
  work();
  // The threads use this function's locals by reference, so all must end before it returns and
  // before the result is read.
  for (std::thread& thread : pool)
    thread.join();
  return !failed;
}
