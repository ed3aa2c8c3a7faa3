/*
 * Moves whole files between disk and memory in binary mode.
 */
#include "HostFiles.h"

#include "PluginModule.h"

#include <cstdio>

bool LoadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
  FILE* f = fopen(HostPath(path).c_str(), "rb");
  if (!f)
    return false;
  unsigned char block[65536];
  size_t n;
  // Appends: whatever `bytes` already holds stays in front.
  while ((n = fread(block, 1, sizeof(block), f)) > 0)
    bytes.insert(bytes.end(), block, block + n);
  fclose(f);
  return true;
}

bool SaveFile(const std::string& path, const void* data, size_t size)
{
  FILE* f = fopen(HostPath(path).c_str(), "wb");
  if (!f)
    return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // Closing comes first, so a short write still releases the file and a failed final flush is
  // reported.
  return fclose(f) == 0 && ok;
}
