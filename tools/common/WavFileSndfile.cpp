/*
 * Reads and writes audio files through libsndfile, which converts between the file's sample format
 * and AudioData's interleaved doubles.
 */
#include "WavFile.h"

#include <sndfile.h>

bool ReadWav(const std::string& path, AudioData& out, std::string& error)
{
  SF_INFO info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f)
  {
    // There is no handle to ask after a failed open, and null asks for the library's last general
    // error.
    error = sf_strerror(nullptr);
    return false;
  }
  out.channels = info.channels;
  out.sampleRate = info.samplerate;
  out.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_double(f, out.samples.data(), info.frames);
  // Fewer frames may arrive than the header announced; shrinking to those read keeps zeros from
  // being appended as silence.
  out.samples.resize(static_cast<size_t>(got) * info.channels);
  sf_close(f);
  return true;
}

bool WriteWav(const std::string& path, const AudioData& in, bool asDouble, std::string& error)
{
  SF_INFO info = {};
  info.channels = in.channels;
  info.samplerate = in.sampleRate;
  info.format = SF_FORMAT_WAV | (asDouble ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f)
  {
    error = sf_strerror(nullptr);
    return false;
  }
  // Float output keeps values beyond ±1 as they are; the host checks the plug-in, not a mix.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  sf_count_t frames = in.Frames();
  bool ok = sf_writef_double(f, in.samples.data(), frames) == frames;
  // The message has to be fetched before sf_close ends the handle.
  if (!ok)
    error = sf_strerror(f);
  sf_close(f);
  return ok;
}
