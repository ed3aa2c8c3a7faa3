#pragma once
// The one way the framework copies a text into a fixed-size field: never more than size - 1
// bytes, always zero-terminated, a null source gives "".

#include <cstring>

inline void CopyBounded(char* out, int size, const char* in)
{
  if (!out || size <= 0)
    return;
  if (!in)
    in = "";
  int n = 0;
  while (n < size - 1 && in[n])
    ++n;
  std::memcpy(out, in, static_cast<size_t>(n));
  out[n] = '\0';
}
