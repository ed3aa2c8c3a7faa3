#pragma once
// Whole files read and written by the test host (chunks, and WAV data in the Windows builds).
// Paths are the command line's: Unix paths, mapped for Wine by HostPath().

#include <cstddef>
#include <string>
#include <vector>

bool LoadFile(const std::string& path, std::vector<unsigned char>& bytes);
bool SaveFile(const std::string& path, const void* data, size_t size);
