#include "Resampler.h"

#include "Report.h"

#include <soxr.h>

#include <cmath>

namespace
{
// Room for what one call gives beyond frames × ratio: the filters' start-up and rounding.
constexpr size_t kSlackFrames = 64;
} // namespace

Resampler::~Resampler()
{
  if (mSoxr)
    soxr_delete(mSoxr);
}

bool Resampler::Create(double inputRate, double outputRate, int channels, bool wide)
{
  const soxr_datatype_t type = wide ? SOXR_FLOAT64_I : SOXR_FLOAT32_I;
  const soxr_io_spec_t io = soxr_io_spec(type, type);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
  // One thread: renders of several files run side by side already, and the result must not
  // depend on how the work was split.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  mSoxr = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
  if (!mSoxr || error)
    return Fail("cannot resample from %g Hz to %g Hz: %s", inputRate, outputRate, soxr_strerror(error));
  mRatio = outputRate / inputRate;
  mChannels = channels;
  return true;
}

template <typename Sample>
bool Resampler::Run(const Sample* input, size_t frames, std::vector<Sample>& output)
{
  const size_t room = static_cast<size_t>(std::ceil(frames * mRatio)) + kSlackFrames;
  size_t used = 0;
  while (true)
  {
    const size_t start = output.size();
    output.resize(start + room * mChannels);
    size_t inDone = 0, outDone = 0;
    soxr_error_t error = soxr_process(mSoxr, input ? input + used * mChannels : nullptr, frames - used, &inDone,
                                      output.data() + start, room, &outDone);
    output.resize(start + outDone * mChannels);
    if (error)
      return Fail("resampling failed: %s", soxr_strerror(error));
    used += inDone;
    // Done when the input is taken and the resampler had less to give than there was room for.
    if (used == frames && outDone < room)
      return true;
  }
}

template <typename Sample>
bool Resampler::Process(const Sample* input, size_t frames, std::vector<Sample>& output)
{
  // libsoxr reads a null input as the end of the stream, and an empty vector's data may be null.
  return frames == 0 || Run(input, frames, output);
}

template <typename Sample>
bool Resampler::Finish(std::vector<Sample>& output)
{
  return Run<Sample>(nullptr, 0, output);
}

template bool Resampler::Process(const float*, size_t, std::vector<float>&);
template bool Resampler::Process(const double*, size_t, std::vector<double>&);
template bool Resampler::Finish(std::vector<float>&);
template bool Resampler::Finish(std::vector<double>&);
