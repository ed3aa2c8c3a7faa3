#include "ISoftBypass.h"

#include <algorithm>
#include <cmath>
#include <new>

// Without the memory a host's call must not end in an exception: the bypass is then unavailable.
void ISoftBypass::Reserve(int channels, int frames)
{
  try
  {
    mFrames = 0;
    mDry.assign(static_cast<size_t>(std::max(channels, 0)),
                std::vector<double>(static_cast<size_t>(std::max(frames, 0)), 0.0));
    mFrames = std::max(frames, 0);
  }
  catch (const std::bad_alloc&)
  {
    mDry.clear();
  }
  SetDelay(mDelay);
}

void ISoftBypass::ReserveDelay(int frames)
{
  mDelayRoom = std::max(frames, 0);
  SetDelay(mDelay);
}

void ISoftBypass::SetDelay(int frames)
{
  mDelay = std::max(frames, 0);
  mDelayAt = 0;
  try
  {
    // Lines keep their storage: a delay within the room reserved allocates nothing.
    mDelayLines.resize(mDry.size());
    for (std::vector<double>& line : mDelayLines)
    {
      line.reserve(static_cast<size_t>(std::max(mDelay, mDelayRoom)));
      line.assign(static_cast<size_t>(mDelay), 0.0);
    }
  }
  catch (const std::bad_alloc&)
  {
    mDelayLines.clear();
    mDry.clear();
    mFrames = 0;
  }
}

void ISoftBypass::Set(bool bypassed, double sampleRate)
{
  mBypassed.store(bypassed, std::memory_order_relaxed);
  const double frames = std::isfinite(sampleRate) && sampleRate > 0.0 ? kFadeSeconds * sampleRate : 1.0;
  // The fade keeps where it stands as a share of its length, so a new rate never jumps.
  const int length = static_cast<int>(std::clamp(frames, 1.0, 1e6));
  mPosition = static_cast<int>(static_cast<long long>(mPosition) * length / mFadeFrames);
  mFadeFrames = length;
}

void ISoftBypass::TakeDry(double* const* inputs, int nInputs, int frames)
{
  if (frames > mFrames)
    return;
  for (size_t c = 0; c < mDry.size(); ++c)
  {
    double* dry = mDry[c].data();
    const double* in = static_cast<int>(c) < nInputs ? inputs[c] : nullptr;
    if (mDelay == 0)
    {
      for (int j = 0; j < frames; ++j)
        dry[j] = in ? in[j] : 0.0;
      continue;
    }
    double* line = mDelayLines[c].data();
    for (int j = 0, at = mDelayAt; j < frames; ++j, at = at + 1 == mDelay ? 0 : at + 1)
    {
      dry[j] = line[at];
      line[at] = in ? in[j] : 0.0;
    }
  }
  if (mDelay > 0)
    mDelayAt = static_cast<int>((mDelayAt + static_cast<long long>(frames)) % mDelay);
}

void ISoftBypass::Mix(double* const* outputs, int nOutputs, int frames)
{
  if (frames > mFrames || !Mixing())
    return;
  const int target = Bypassed() ? mFadeFrames : 0;
  const int channels = std::min(nOutputs, static_cast<int>(mDry.size()));
  for (int c = 0; c < channels; ++c)
  {
    double* out = outputs[c];
    const double* dry = mDry[static_cast<size_t>(c)].data();
    int position = mPosition;
    for (int j = 0; j < frames; ++j)
    {
      position += position < target ? 1 : position > target ? -1 : 0;
      if (position == mFadeFrames)
        out[j] = dry[j];
      else if (position > 0)
      {
        // A smooth step, so that the fade starts and ends without a corner.
        const double x = static_cast<double>(position) / mFadeFrames;
        const double g = x * x * (3.0 - 2.0 * x);
        out[j] = out[j] * (1.0 - g) + dry[j] * g;
      }
    }
  }
  mPosition = mPosition < target ? std::min(mPosition + frames, target)
                                 : std::max(mPosition - frames, target);
}
