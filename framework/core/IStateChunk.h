#pragma once
// The saved state of an instance as bytes: what a host keeps in its projects (VST 2 effGetChunk,
// the VST 3 component state) and hands back to restore the instance. Numbers are little-endian.
//
// Version 1.1, written by this build:
//   0        4   marker, the bytes 74 66 66 70
//   4        4   version, major << 16 | minor << 8: 0x00010100
//   8        4   N, the number of parameter values
//   12       8N  the program parameters' values, in index order, as doubles in their own units
//   12+8N    4   L, the byte length of the settings list, which ends the chunk
//   16+8N    L   the instance settings, each: tag (4), payload size S (4), S bytes of payload
//
// Also read, as the first release wrote them: the marker, version 0x00010000 and exactly one
// double per program parameter; and those doubles alone, without marker and version.
//
// Later minor versions may add values after the known ones and settings of their own: a reader
// takes the values and settings it knows and skips the rest. A chunk of another major version,
// or whose counts and lengths do not add up to its size exactly, is malformed and refused whole.

#include <cstdint>

namespace state_chunk
{
inline constexpr int32_t kMarker = 0x70666674;
inline constexpr int32_t kVersion = 0x00010100;
} // namespace state_chunk

// A chunk checked before a byte of it is trusted; it refers to the bytes, which must outlive it.
class IStateChunkReader
{
public:
  // True when `bytes` hold a well-formed state with at least `valueCount` finite values; reads
  // no byte past `size`.
  bool Parse(const unsigned char* bytes, int size, int valueCount);

  int32_t Version() const { return mVersion; }
  // Value `i` of the `valueCount` the chunk was parsed for.
  double Value(int i) const;
  // How many settings fields carry `tag`, and the payload of the first one.
  int FindSetting(int32_t tag, const unsigned char*& payload, int& size) const;

private:
  bool Check(const unsigned char* bytes, int size, int valueCount);

  const unsigned char* mBytes = nullptr;
  int mValuesAt = 0;
  int mSettingsAt = 0;
  int mSettingsEnd = 0;
  int32_t mVersion = 0;
};
