#include "Progress.h"

#include "Paths.h"

#include <unistd.h>

#include <cstdio>

namespace
{
constexpr int kBarWidth = 30;
constexpr size_t kMaxLabel = 32;
} // namespace

Progress::Progress(const std::string& label, int64_t total)
  : mTotal(total)
  , mEnabled(isatty(STDERR_FILENO) == 1)
{
  mLabel = BaseName(label);
  if (mLabel.size() > kMaxLabel)
    mLabel = mLabel.substr(0, kMaxLabel - 3) + "...";
  if (mEnabled)
    Draw(0);
}

Progress::~Progress()
{
  if (mEnabled && mShown >= 0)
  {
    fputs("\r\033[K", stderr);
    fflush(stderr);
  }
}

void Progress::Update(int64_t done)
{
  if (!mEnabled || mTotal <= 0)
    return;
  int percent = static_cast<int>(done >= mTotal ? 100 : done * 100 / mTotal);
  if (percent != mShown)
    Draw(percent);
}

void Progress::Draw(int percent)
{
  mShown = percent;
  char bar[kBarWidth + 1];
  int filled = percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i)
    bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  fprintf(stderr, "\r%s [%s] %3d%%", mLabel.c_str(), bar, percent);
  fflush(stderr);
}
