#pragma once
// Texts a host hands to a plug-in that asked for them (vendor, product...).

#include <cstddef>
#include <cstring>

// Copies `text` into the plug-in's buffer `ptr` of `size` bytes, the size the VST interface
// defines for the request, cut short and always terminated. A null buffer is left alone.
inline void CopyHostText(void* ptr, const char* text, size_t size)
{
  if (!ptr)
    return;
  char* out = static_cast<char*>(ptr);
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}
