/*
 * Render threads add to atomic counters, and the terminal line is painted from them under the lock
 * that ReportLine holds. Each draw registers Redraw with the report code, so a message printed in
 * between brings the line back; the destructor withdraws it. Without a terminal the counters still
 * run but nothing is drawn.
 */
#include "Progress.h"

#include "Report.h"

#include <unistd.h>

#include <cstdio>

namespace
{
constexpr int kBarWidth = 24;

// "1:05" or "1:02:05".
void FormatDuration(int64_t seconds, char* out, size_t size)
{
  if (seconds >= 3600)
    snprintf(out, size, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    snprintf(out, size, "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}
} // namespace

Progress::Progress(int files, int64_t totalFrames)
  : mFiles(files)
  , mTotal(totalFrames)
  , mEnabled(isatty(STDERR_FILENO) == 1)
  , mStart(std::chrono::steady_clock::now())
{
  if (!mEnabled)
    return;
  ReportLine line(Redraw, this);
  Draw(true);
}

Progress::~Progress()
{
  if (!mEnabled)
    return;
  // Null pointers withdraw the callback before this object goes, so later messages do not call
  // into it.
  ReportLine line(nullptr, nullptr);
  fputs("\r\033[K", stderr);
  fflush(stderr);
}

void Progress::AddFrames(int64_t frames)
{
  mFrames += frames;
  if (mEnabled)
  {
    ReportLine line(Redraw, this);
    Draw(false);
  }
}

void Progress::FileDone()
{
  ++mFilesDone;
  if (mEnabled)
  {
    // Forced, because the file count is not part of Draw's test for changes.
    ReportLine line(Redraw, this);
    Draw(true);
  }
}

void Progress::Redraw(void* self) { static_cast<Progress*>(self)->Draw(true); }

void Progress::Draw(bool force)
{
  const int64_t done = mFrames.load();
  // 1 of 3 frames gives 333, shown as 33% and 333 * 24 / 1000 = 7 filled cells. A total of zero
  // counts as complete, which also avoids the division.
  const int permille = mTotal <= 0 || done >= mTotal ? 1000 : static_cast<int>(done * 1000 / mTotal);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  const int64_t seconds = static_cast<int64_t>(elapsed);
  // Redraw only when something shown changes: a tenth of a percent or a second.
  if (!force && permille == mShownPermille && seconds == mShownSeconds)
    return;
  mShownPermille = permille;
  mShownSeconds = seconds;

  char bar[kBarWidth + 1];
  const int filled = permille * kBarWidth / 1000;
  for (int i = 0; i < kBarWidth; ++i)
    bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  char spent[32], left[32] = "-:--";
  FormatDuration(seconds, spent, sizeof spent);
  // 10 s spent on 1000 of 4000 frames leaves 10 * 3000 / 1000 = 30 s. Before the first frame there
  // is no rate, so the dashes stay.
  if (done > 0 && done < mTotal)
    FormatDuration(static_cast<int64_t>(elapsed * (mTotal - done) / done + 0.5), left, sizeof left);
  else if (done >= mTotal)
    FormatDuration(0, left, sizeof left);
  fprintf(stderr, "\r\033[K[%s] %3d%%  %d/%d files  %s elapsed  %s left", bar, permille / 10, mFilesDone.load(),
          mFiles, spent, left);
  fflush(stderr);
}
