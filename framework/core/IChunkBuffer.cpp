/*
 * Packs numbers into little-endian bytes by shifting and appends them through PutBytes. The Get
 * methods check the range and leave the decoding to the static functions.
 */
#include "IChunkBuffer.h"

#include <cstring>

namespace
{
// The lowest byte goes first: 0x01020304 in 4 bytes becomes 04 03 02 01.
void StoreLE(unsigned char* out, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t LoadLE(const unsigned char* in, int bytes)
{
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}
} // namespace

bool IChunkBuffer::PutBytes(const void* data, int n)
{
  if (n < 0)
    return false;
  if (n == 0)
    return true;
  // The old size is the write position, so it must be read before Resize changes it.
  const int at = mBuf.Size();
  if (!mBuf.Resize(at + n, false))
    return false;
  std::memcpy(mBuf.As<unsigned char>() + at, data, static_cast<size_t>(n));
  return true;
}

bool IChunkBuffer::PutDouble(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  unsigned char bytes[8];
  StoreLE(bytes, bits, 8);
  return PutBytes(bytes, 8);
}

bool IChunkBuffer::PutInt32LE(int32_t v)
{
  unsigned char bytes[4];
  StoreLE(bytes, static_cast<uint32_t>(v), 4);
  return PutBytes(bytes, 4);
}

double IChunkBuffer::DecodeDouble(const unsigned char* bytes)
{
  const uint64_t bits = LoadLE(bytes, 8);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

int32_t IChunkBuffer::DecodeInt32LE(const unsigned char* bytes)
{
  return static_cast<int32_t>(static_cast<uint32_t>(LoadLE(bytes, 4)));
}

bool IChunkBuffer::GetDouble(int pos, double& out) const
{
  // Comparing with Size() - 8 cannot overflow as pos + 8 could, and it is negative for a chunk
  // under 8 bytes, so every position is refused there.
  if (pos < 0 || pos > Size() - 8)
    return false;
  out = DecodeDouble(Bytes() + pos);
  return true;
}

bool IChunkBuffer::GetInt32LE(int pos, int32_t& out) const
{
  if (pos < 0 || pos > Size() - 4)
    return false;
  out = DecodeInt32LE(Bytes() + pos);
  return true;
}
