// A minimal RIFF/WAVE reader and writer for the Windows builds of the test host, which carry no
// audio file library.

#include "HostFiles.h"
#include "WavFile.h"

#include <cstdint>
#include <cstring>

namespace
{
// Assembles the value byte by byte, so the result depends neither on the machine's byte order nor
// on the alignment of p. Each byte is widened to unsigned first, because shifting a byte of 0x80
// or more left by 24 would not fit a signed int.
uint32_t Le32(const unsigned char* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p)
{
  return uint16_t(p[0] | p[1] << 8);
}

// PCM is scaled to -1 up to just below 1. ReadWav must have checked the layout, since whatever
// matches none of the tests is read as 32-bit PCM.
double Sample(const unsigned char* p, int format, int bits)
{
  if (format == 3 && bits == 32)
  {
    float f;
    memcpy(&f, p, 4);
    return f;
  }
  if (format == 3 && bits == 64)
  {
    double d;
    memcpy(&d, p, 8);
    return d;
  }
  if (bits == 16)
    return int16_t(Le16(p)) / 32768.0;
  if (bits == 24)
  {
    // The three bytes go into the upper 24 bits so that the sample's sign lands in bit 31, and the
    // shift back copies it down. FF FF FF becomes 0xFFFFFF00, then -1.
    int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    return v / 8388608.0;
  }
  return int32_t(Le32(p)) / 2147483648.0;
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, uint16_t v)
{
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
} // namespace

bool ReadWav(const std::string& path, AudioData& out, std::string& error)
{
  std::vector<unsigned char> b;
  if (!LoadFile(path, b))
  {
    error = "cannot open " + path;
    return false;
  }
  if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0)
  {
    error = "not a RIFF/WAVE file";
    return false;
  }
  int format = 0, channels = 0, bits = 0, rate = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size())
  {
    const unsigned char* chunk = b.data() + pos;
    size_t size = Le32(chunk + 4);
    size_t avail = b.size() - pos - 8;
    // A chunk claiming more than the file holds is cut to what is left, so a file that ends early
    // still gives the samples it has.
    if (size > avail)
      size = avail;
    if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
    {
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      rate = static_cast<int>(Le32(chunk + 12));
      bits = Le16(chunk + 22);
      if (format == 0xFFFE && size >= 40)
        format = Le16(chunk + 8 + 24); // sub-format GUID starts with the plain format code
    }
    else if (memcmp(chunk, "data", 4) == 0)
    {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks start at even offsets, and the pad byte is not counted in the size: a 5-byte chunk
    // advances pos by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  bool supported = (format == 1 && (bits == 16 || bits == 24 || bits == 32)) ||
                   (format == 3 && (bits == 32 || bits == 64));
  if (!data || channels <= 0 || !supported)
  {
    error = "unsupported WAV layout";
    return false;
  }
  size_t frameBytes = size_t(channels) * (bits / 8);
  // The division drops an incomplete last frame.
  size_t frames = dataSize / frameBytes;
  out.channels = channels;
  out.sampleRate = rate;
  out.samples.resize(frames * channels);
  for (size_t i = 0; i < frames * channels; ++i)
    out.samples[i] = Sample(data + i * (bits / 8), format, bits);
  return true;
}

bool WriteWav(const std::string& path, const AudioData& in, bool asDouble, std::string& error)
{
  int bytesPer = asDouble ? 8 : 4;
  uint32_t dataSize = static_cast<uint32_t>(in.samples.size() * bytesPer);
  std::vector<unsigned char> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // Counts everything after this field: "WAVE", the fmt chunk with its header, the data header and
  // the samples, so 36 + dataSize.
  Put32(b, 4 + 8 + 16 + 8 + dataSize);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 3);
  Put16(b, static_cast<uint16_t>(in.channels));
  Put32(b, static_cast<uint32_t>(in.sampleRate));
  Put32(b, static_cast<uint32_t>(in.sampleRate * in.channels * bytesPer));
  Put16(b, static_cast<uint16_t>(in.channels * bytesPer));
  Put16(b, static_cast<uint16_t>(bytesPer * 8));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  // Samples take 4 or 8 bytes, so the data size is even and needs no pad byte.
  Put32(b, dataSize);
  for (double s : in.samples)
  {
    unsigned char raw[8];
    if (asDouble)
      memcpy(raw, &s, 8);
    else
    {
      float f = static_cast<float>(s);
      memcpy(raw, &f, 4);
    }
    b.insert(b.end(), raw, raw + bytesPer);
  }
  if (!SaveFile(path, b.data(), b.size()))
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
