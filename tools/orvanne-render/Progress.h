#pragma once
// One progress line on stderr for a whole batch of renders, drawn only when stderr is a
// terminal: scripts and logs get no output from a successful run. Renders on several threads
// report into it at once; messages printed meanwhile (Report.h) appear above the line.

#include <atomic>
#include <chrono>
#include <cstdint>

class Progress
{
public:
  Progress(int files, int64_t totalFrames);
  ~Progress(); // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Frames of the inputs (and their tails) taken by a render so far, since its last call.
  void AddFrames(int64_t frames);
  void FileDone();

private:
  void Draw(bool force);
  static void Redraw(void* self);

  const int mFiles;
  const int64_t mTotal;
  const bool mEnabled;
  const std::chrono::steady_clock::time_point mStart;
  std::atomic<int64_t> mFrames{0};
  std::atomic<int> mFilesDone{0};
  int mShownPermille = -1;   // under the report lock
  int64_t mShownSeconds = -1; // under the report lock
};
