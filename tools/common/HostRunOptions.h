#pragma once
// The options both test hosts read alike: the blocks they feed a plug-in, and whether they print
// what it calls back.

#include "core/NumberText.h"

#include <cstdlib>
#include <string>

struct HostRunOptions
{
  double sampleRate = 44100.0;
  int blockSize = 512;
  bool useDouble = false;
  bool logCallbacks = false;
  unsigned varySeed = 0; // non-zero: block lengths vary between 1 and twice the announced size
};

// Takes argv[i], and the value after it (moving `i` on), when it is one of these options.
inline bool ReadRunOption(HostRunOptions& options, int argc, char** argv, int& i)
{
  const std::string opt = argv[i];
  const bool hasValue = i + 1 < argc;
  if (opt == "--rate" && hasValue)
    options.sampleRate = ReadDecimal(argv[++i]);
  else if (opt == "--block" && hasValue)
    options.blockSize = std::atoi(argv[++i]);
  else if (opt == "--vary" && hasValue)
    options.varySeed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10)) | 1u;
  else if (opt == "--double")
    options.useDouble = true;
  else if (opt == "--log")
    options.logCallbacks = true;
  else
    return false;
  return true;
}
