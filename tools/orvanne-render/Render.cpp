#include "Render.h"

#include "OutputFile.h"
#include "Paths.h"
#include "PluginHost.h"
#include "Progress.h"
#include "Resampler.h"
#include "Report.h"
#include "Settings.h"

#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct Container
{
  const char* extension;
  int major;
  const char* name;
};

const Container kContainers[] = {
  {"wav", SF_FORMAT_WAV, "WAV"},    {"wave", SF_FORMAT_WAV, "WAV"},   {"flac", SF_FORMAT_FLAC, "FLAC"},
  {"aif", SF_FORMAT_AIFF, "AIFF"},  {"aiff", SF_FORMAT_AIFF, "AIFF"}, {"aifc", SF_FORMAT_AIFF, "AIFF"},
  {"ogg", SF_FORMAT_OGG, "Ogg"},    {"oga", SF_FORMAT_OGG, "Ogg"},
};

// A lossy or companded input has no bit depth to keep; 24 bits keep everything it carries.
constexpr SampleFormat kDefaultDepth = SampleFormat::Pcm24;

SampleFormat DepthOf(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
  case SF_FORMAT_PCM_S8:
  case SF_FORMAT_PCM_U8:
    return SampleFormat::Pcm8;
  case SF_FORMAT_PCM_16:
    return SampleFormat::Pcm16;
  case SF_FORMAT_PCM_24:
    return SampleFormat::Pcm24;
  case SF_FORMAT_PCM_32:
    return SampleFormat::Pcm32;
  case SF_FORMAT_FLOAT:
    return SampleFormat::Float;
  case SF_FORMAT_DOUBLE:
    return SampleFormat::Double;
  default:
    return kDefaultDepth;
  }
}

// The libsndfile subtype for `depth` in the container `major`, or 0 when it cannot hold it.
int SubtypeFor(int major, SampleFormat depth)
{
  switch (depth)
  {
  case SampleFormat::Pcm8:
    return major == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
  case SampleFormat::Pcm16:
    return SF_FORMAT_PCM_16;
  case SampleFormat::Pcm24:
    return SF_FORMAT_PCM_24;
  case SampleFormat::Pcm32:
    return major == SF_FORMAT_FLAC ? 0 : SF_FORMAT_PCM_32;
  case SampleFormat::Float:
    return major == SF_FORMAT_FLAC ? 0 : SF_FORMAT_FLOAT;
  case SampleFormat::Double:
    return major == SF_FORMAT_FLAC ? 0 : SF_FORMAT_DOUBLE;
  case SampleFormat::Keep:
    break;
  }
  return 0;
}

const char* DepthName(SampleFormat depth)
{
  switch (depth)
  {
  case SampleFormat::Pcm8: return "8-bit";
  case SampleFormat::Pcm16: return "16-bit";
  case SampleFormat::Pcm24: return "24-bit";
  case SampleFormat::Pcm32: return "32-bit";
  case SampleFormat::Float: return "float";
  case SampleFormat::Double: return "double";
  case SampleFormat::Keep: break;
  }
  return "";
}

// libsndfile's messages end in a full stop; ours do not.
std::string SndfileError(SNDFILE* file)
{
  std::string text = sf_strerror(file);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

bool IsIntegerFormat(int format)
{
  int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 ||
         sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32;
}

struct SndfileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
typedef std::unique_ptr<SNDFILE, SndfileCloser> SndfileHandle;

SndfileHandle OpenInput(const std::string& path, SF_INFO& info)
{
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
  {
    Fail("cannot read '%s': %s", path.c_str(), strerror(errno));
    return nullptr;
  }
  if (S_ISDIR(st.st_mode))
  {
    Fail("cannot read '%s': it is a directory", path.c_str());
    return nullptr;
  }
  info = {};
  SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
    Fail("cannot read '%s': %s", path.c_str(), SndfileError(nullptr).c_str());
  return file;
}

inline sf_count_t ReadFrames(SNDFILE* f, float* p, sf_count_t n) { return sf_readf_float(f, p, n); }
inline sf_count_t ReadFrames(SNDFILE* f, double* p, sf_count_t n) { return sf_readf_double(f, p, n); }
inline sf_count_t WriteFrames(SNDFILE* f, const float* p, sf_count_t n) { return sf_writef_float(f, p, n); }
inline sf_count_t WriteFrames(SNDFILE* f, const double* p, sf_count_t n) { return sf_writef_double(f, p, n); }

// The plug-in's part of a render: interleaved frames in, as many out, in calls of at most the
// configured block size. Pins the plug-in has beyond the file's channels get silence in and a
// sink out: hosts hand over one buffer per pin whatever the speaker arrangement says. The
// plug-in's latency is compensated as a host compensates it: its first frames (as many as the
// latency) are dropped, and Flush runs as many frames of silence once the input has ended, so
// the output lines up with the input.
template <typename Sample>
class PluginStage
{
public:
  PluginStage(PluginInstance& instance, int channels, int blockSize)
    : mInstance(instance)
    , mChannels(channels)
    , mBlock(static_cast<size_t>(blockSize))
    , mIn(instance.InputCount(), std::vector<Sample>(mBlock, 0))
    , mOut(instance.OutputCount(), std::vector<Sample>(mBlock, 0))
    , mLatency(static_cast<size_t>(instance.Latency()))
    , mToDrop(mLatency)
  {
    for (std::vector<Sample>& buffer : mIn)
      mInPtrs.push_back(buffer.data());
    for (std::vector<Sample>& buffer : mOut)
      mOutPtrs.push_back(buffer.data());
  }

  // Appends the plug-in's output for `frames` frames of `input` to `output`.
  void Run(const Sample* input, size_t frames, std::vector<Sample>& output)
  {
    for (size_t at = 0; at < frames; at += mBlock)
    {
      const size_t n = std::min(mBlock, frames - at);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < mChannels; ++c)
          mIn[c][i] = input[(at + i) * mChannels + c];
      mInstance.Process(mInPtrs.data(), mOutPtrs.data(), static_cast<int>(n));
      const size_t dropped = std::min(mToDrop, n);
      mToDrop -= dropped;
      for (size_t i = dropped; i < n; ++i)
        for (int c = 0; c < mChannels; ++c)
          output.push_back(mOut[c][i]);
    }
  }

  // Appends what the latency still holds back once the input has ended.
  void Flush(std::vector<Sample>& output)
  {
    const std::vector<Sample> silence(mBlock * mChannels, Sample(0));
    for (size_t left = mLatency; left > 0;)
    {
      const size_t n = std::min(mBlock, left);
      Run(silence.data(), n, output);
      left -= n;
    }
  }

private:
  PluginInstance& mInstance;
  const int mChannels;
  const size_t mBlock;
  std::vector<std::vector<Sample>> mIn, mOut;
  std::vector<Sample*> mInPtrs, mOutPtrs;
  const size_t mLatency;
  size_t mToDrop;
};

// Where the plug-in runs at a multiple of the file's rate: resampled up before it and back
// down after it.
struct Oversampling
{
  // The filters reach past both ends of the file: the upsampler rings before the first frame
  // and after the last, and the downsampler's filter takes in the amp's output beyond the end.
  // So much silence (about three times the 86 frames the pair reaches at 2 to 8 times the rate)
  // runs in ahead of the file and on past its end, and what it gives beyond the output's frames
  // is dropped.
  static constexpr int kRunFrames = 256;

  int factor = 1;
  Resampler* up = nullptr;
  Resampler* down = nullptr;
};

// Writes `frames` frames of `samples` (or silence past their end), counting those beyond full
// scale into `clipped`.
template <typename Sample>
bool WriteOut(SNDFILE* out, std::vector<Sample>& samples, sf_count_t frames, int channels, long long& clipped,
              const std::string& outputPath)
{
  samples.resize(static_cast<size_t>(frames) * channels, Sample(0));
  for (Sample s : samples)
    clipped += !(std::fabs(s) <= Sample(1));
  if (WriteFrames(out, samples.data(), frames) != frames)
    return Fail("cannot write '%s': %s", outputPath.c_str(), SndfileError(out).c_str());
  samples.clear();
  return true;
}

// Runs the whole input, then `tailFrames` of silence, through `instance`; `Sample` is float for
// processReplacing and double for processDoubleReplacing. The output has as many frames.
template <typename Sample>
bool Pump(PluginInstance& instance, const Oversampling& oversampling, SNDFILE* in, SNDFILE* out, int channels,
          int blockSize, sf_count_t inputFrames, sf_count_t tailFrames, long long& clipped, Progress& progress,
          const std::string& label, const std::string& outputPath)
{
  PluginStage<Sample> stage(instance, channels, blockSize * oversampling.factor);
  std::vector<Sample> interleaved(static_cast<size_t>(blockSize) * channels, 0);
  std::vector<Sample> fast, processed, result;
  // Runs `frames` frames at the file's rate through the chain; null input: the input has ended.
  auto chain = [&](const Sample* input, size_t frames) {
    if (oversampling.factor == 1)
    {
      if (input)
        stage.Run(input, frames, result);
      else
        stage.Flush(result);
      return true;
    }
    fast.clear();
    processed.clear();
    if (!(input ? oversampling.up->Process(input, frames, fast) : oversampling.up->Finish(fast)))
      return false;
    stage.Run(fast.data(), fast.size() / channels, processed);
    if (!input)
      stage.Flush(processed);
    return oversampling.down->Process(processed.data(), processed.size() / channels, result) &&
           (input || oversampling.down->Finish(result));
  };

  const sf_count_t total = inputFrames + tailFrames;
  const sf_count_t run = oversampling.factor > 1 ? Oversampling::kRunFrames : 0;
  // Frames of the run-in still to be dropped from the front of `result`.
  sf_count_t runIn = run;
  auto dropRunIn = [&]() {
    const sf_count_t dropped = std::min<sf_count_t>(runIn, result.size() / channels);
    result.erase(result.begin(), result.begin() + dropped * channels);
    runIn -= dropped;
  };
  if (run > 0 && !chain(std::vector<Sample>(static_cast<size_t>(run) * channels, Sample(0)).data(), run))
    return false;

  sf_count_t written = 0, fed = 0;
  bool inputEnded = false;
  sf_count_t tailLeft = tailFrames + run;
  while (true)
  {
    sf_count_t frames = 0;
    if (!inputEnded)
    {
      frames = ReadFrames(in, interleaved.data(), blockSize);
      if (frames < 0 || sf_error(in) != SF_ERR_NO_ERROR)
        return Fail("cannot read '%s': %s", label.c_str(), SndfileError(in).c_str());
      inputEnded = frames < blockSize;
    }
    if (frames < blockSize && tailLeft > 0)
    {
      // Fill the rest of this block, and the blocks after it, with the tail's silence.
      sf_count_t extra = std::min<sf_count_t>(blockSize - frames, tailLeft);
      std::fill(interleaved.begin() + frames * channels, interleaved.begin() + (frames + extra) * channels,
                Sample(0));
      frames += extra;
      tailLeft -= extra;
    }
    if (frames == 0)
      break;
    if (!chain(interleaved.data(), static_cast<size_t>(frames)))
      return false;
    dropRunIn();
    // The resamplers hold some frames back until the input ends.
    const sf_count_t ready = std::min<sf_count_t>(result.size() / channels, total - written);
    if (!WriteOut(out, result, ready, channels, clipped, outputPath))
      return false;
    written += ready;
    progress.AddFrames(std::clamp<sf_count_t>(total - fed, 0, frames));
    fed += frames;
  }
  if (!chain(nullptr, 0))
    return false;
  dropRunIn();
  return WriteOut(out, result, total - written, channels, clipped, outputPath);
}
} // namespace

bool ChooseOutputFormat(const std::string& outputPath, int inputFormat, SampleFormat bits, int& format)
{
  std::string name = BaseName(outputPath);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const Container* container = nullptr;
  for (const Container& c : kContainers)
    if (strcasecmp(c.extension, extension.c_str()) == 0)
      container = &c;
  if (!container)
    return Fail("unsupported output format '%s' (use .wav, .flac, .aiff or .ogg)", name.c_str());

  if (container->major == SF_FORMAT_OGG)
  {
    if (bits != SampleFormat::Keep)
      return Fail("unsupported format: Ogg Vorbis has no bit depth to set with --bits");
    format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return true;
  }
  int subtype = 0;
  if (bits != SampleFormat::Keep)
  {
    subtype = SubtypeFor(container->major, bits);
    if (!subtype)
      return Fail("unsupported format: %s cannot hold %s samples", container->name, DepthName(bits));
  }
  else
  {
    subtype = SubtypeFor(container->major, DepthOf(inputFormat));
    if (!subtype)
      subtype = SubtypeFor(container->major, kDefaultDepth);
  }
  format = container->major | subtype;
  return true;
}

bool CheckInput(const std::string& path, InputFacts& facts)
{
  SF_INFO info;
  SndfileHandle file = OpenInput(path, info);
  if (!file)
    return false;
  if (info.channels < 1 || info.channels > 2)
    return Fail("cannot render '%s': %d channels (mono and stereo only)", path.c_str(), info.channels);
  facts.format = info.format;
  facts.rate = info.samplerate;
  facts.frames = info.frames;
  return true;
}

int64_t TailFrames(const Options& options, int rate) { return std::llround(options.tailSeconds * rate); }

bool RenderFile(PluginLibrary& library, const ResolvedSettings& settings, const Options& options,
                const std::string& inputPath, const std::string& outputPath, Progress& progress)
{
  SF_INFO inInfo;
  SndfileHandle in = OpenInput(inputPath, inInfo);
  if (!in)
    return false;
  const int channels = inInfo.channels;

  int format = 0;
  if (!ChooseOutputFormat(outputPath, inInfo.format, options.bits, format))
    return false;
  SF_INFO outInfo = {};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = channels;
  outInfo.format = format;
  if (!sf_format_check(&outInfo))
    return Fail("unsupported format: '%s' cannot be written at %d Hz with %d channels", outputPath.c_str(),
                inInfo.samplerate, channels);

  std::unique_ptr<PluginInstance> instance(library.NewInstance());
  if (!instance)
    return false;
  if (instance->InputCount() < channels || instance->OutputCount() < channels)
    return Fail("the plug-in has %d inputs and %d outputs; '%s' has %d channels", instance->InputCount(),
                instance->OutputCount(), inputPath.c_str(), channels);
  const bool wide = options.precision == 64;
  if (wide && !instance->CanProcessDouble())
    return Fail("the plug-in cannot process in 64-bit precision");
  const int factor = options.oversample;
  instance->Configure(double(inInfo.samplerate) * factor, options.blockSize * factor, channels, wide);
  ApplySettings(*instance, settings);

  OutputFile file;
  if (!file.Create(outputPath))
    return false;
  {
    SndfileHandle out(sf_open_fd(file.Descriptor(), SFM_WRITE, &outInfo, SF_FALSE));
    if (!out)
      return Fail("cannot write '%s': %s", outputPath.c_str(), SndfileError(nullptr).c_str());
    // Without this, libsndfile wraps samples beyond full scale around in integer formats.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk of float files carries the time of writing; without it the same render
    // gives the same bytes.
    sf_command(out.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    const sf_count_t tailFrames = TailFrames(options, inInfo.samplerate);
    long long clipped = 0;
    Resampler up, down;
    Oversampling oversampling;
    oversampling.factor = factor;
    if (factor > 1)
    {
      const double rate = inInfo.samplerate;
      if (!up.Create(rate, rate * factor, channels, wide) || !down.Create(rate * factor, rate, channels, wide))
        return false;
      oversampling.up = &up;
      oversampling.down = &down;
    }
    instance->Resume();
    bool ok = wide ? Pump<double>(*instance, oversampling, in.get(), out.get(), channels, options.blockSize,
                                  inInfo.frames, tailFrames, clipped, progress, inputPath, outputPath)
                   : Pump<float>(*instance, oversampling, in.get(), out.get(), channels, options.blockSize,
                                 inInfo.frames, tailFrames, clipped, progress, inputPath, outputPath);
    instance->Suspend();
    if (!ok)
      return false;
    if (clipped > 0 && IsIntegerFormat(format))
      Warn("%lld samples beyond full scale were clipped in '%s' (%s)", clipped, outputPath.c_str(),
           (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? "a lower Level avoids it" : "--bits float keeps them");
    if (sf_close(out.release()) != 0)
      return Fail("cannot write '%s'", outputPath.c_str());
  }
  return file.Commit();
}
