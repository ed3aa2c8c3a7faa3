/*
 * Checks a saved state completely before giving access to it. Parse clears the reader and lets
 * Check record where values and settings lie; Value and FindSetting then follow those offsets
 * without bounds checks, so they may be used only after Parse has succeeded.
 */
#include "IStateChunk.h"

#include <cmath>

#include "IChunkBuffer.h"

namespace
{
int32_t Int32At(const unsigned char* bytes, int at) { return IChunkBuffer::DecodeInt32LE(bytes + at); }
} // namespace

bool IStateChunkReader::Check(const unsigned char* bytes, int size, int valueCount)
{
  // Dividing the size, rather than multiplying the count, keeps 8 * valueCount from overflowing
  // below.
  if (!bytes || size < 0 || valueCount < 0 || valueCount > size / 8)
    return false;
  mBytes = bytes;
  int values = valueCount;
  // An empty settings range, which the forms without a settings list keep.
  mSettingsAt = mSettingsEnd = size;
  if (size >= 4 && Int32At(bytes, 0) == state_chunk::kMarker)
  {
    if (size < 8)
      return false;
    mVersion = Int32At(bytes, 4);
    const uint32_t version = static_cast<uint32_t>(mVersion);
    if (version < static_cast<uint32_t>(state_chunk::kVersion))
    {
      mValuesAt = 8;
      if (size - mValuesAt != 8 * valueCount)
        return false;
    }
    else if (version >> 16 == static_cast<uint32_t>(state_chunk::kVersion) >> 16)
    {
      if (size < 16)
        return false;
      values = Int32At(bytes, 8);
      // The 16 bytes are the 12 before the values and the 4 of the list length. With two values
      // the length sits at 28 and settings start at 32.
      if (values < valueCount || values > (size - 16) / 8)
        return false;
      mValuesAt = 12;
      const int lengthAt = mValuesAt + 8 * values;
      if (Int32At(bytes, lengthAt) != size - lengthAt - 4)
        return false;
      mSettingsAt = lengthAt + 4;
      for (int at = mSettingsAt; at < size;)
      {
        if (size - at < 8)
          return false;
        const int32_t payload = Int32At(bytes, at + 4);
        // Subtracting from the size avoids overflow, and a payload that passes leaves `at` no
        // further than the end.
        if (payload < 0 || payload > size - at - 8)
          return false;
        at += 8 + payload;
      }
    }
    else
      return false;
  }
  else if (size != 8 * valueCount)
    return false;
  // Covers surplus values too, so a non-finite one the caller never asked for still refuses the
  // chunk.
  for (int i = 0; i < values; ++i)
    if (!std::isfinite(IChunkBuffer::DecodeDouble(bytes + mValuesAt + 8 * i)))
      return false;
  return true;
}

bool IStateChunkReader::Parse(const unsigned char* bytes, int size, int valueCount)
{
  *this = IStateChunkReader();
  if (Check(bytes, size, valueCount))
    return true;
  // Nothing of a refused chunk stays in reach.
  *this = IStateChunkReader();
  return false;
}

double IStateChunkReader::Value(int i) const { return IChunkBuffer::DecodeDouble(mBytes + mValuesAt + 8 * i); }

int IStateChunkReader::FindSetting(int32_t tag, const unsigned char*& payload, int& size) const
{
  int found = 0;
  for (int at = mSettingsAt; at < mSettingsEnd;)
  {
    const int32_t length = Int32At(mBytes, at + 4);
    // Only the first match writes the outputs; without a match they stay untouched.
    if (Int32At(mBytes, at) == tag && found++ == 0)
    {
      payload = mBytes + at + 8;
      size = length;
    }
    at += 8 + length;
  }
  return found;
}
