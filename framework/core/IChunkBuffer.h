#pragma once
// Bytes of a serialised state or preset. Numbers are always written and read little-endian byte by
// byte, so every build, whatever its byte order or word size, produces and accepts the same bytes.

#include <cstdint>

#include "GrowBuffer.h"

class IChunkBuffer
{
public:
  IChunkBuffer() = default;
  IChunkBuffer(const IChunkBuffer&) = delete;
  IChunkBuffer& operator=(const IChunkBuffer&) = delete;

  int Size() const { return mBuf.Size(); }
  const unsigned char* Bytes() const { return mBuf.As<unsigned char>(); }
  unsigned char* Bytes() { return mBuf.As<unsigned char>(); }

  // Contents past the old size are undefined until written.
  void Resize(int n) { mBuf.Resize(n); }
  void Clear() { mBuf.Resize(0); }

  // Append 8 or 4 bytes; false (and the chunk unchanged) when the chunk could not grow.
  bool PutDouble(double v);
  bool PutInt32LE(int32_t v);
  // Append raw bytes; false (and the chunk unchanged) when the chunk could not grow.
  bool PutBytes(const void* data, int n);

  // Read at a byte position; false (and `out` untouched) when the bytes are not all there.
  bool GetDouble(int pos, double& out) const;
  bool GetInt32LE(int pos, int32_t& out) const;

  // The same decoding for bytes that are not in a chunk yet, such as a host's state checked
  // before it replaces anything. `bytes` must hold 8 or 4 bytes.
  static double DecodeDouble(const unsigned char* bytes);
  static int32_t DecodeInt32LE(const unsigned char* bytes);

private:
  GrowBuffer mBuf;
};
