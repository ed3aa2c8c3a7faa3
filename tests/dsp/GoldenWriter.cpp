// Writes the golden renders into the directory given as the only argument.

#include <cstdio>
#include <string>
#include <vector>

#include "GoldenRender.h"

// Exits with 2 on a wrong argument count and 1 at the first file that cannot be written; files
// written before that stay.
int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < golden::kCaseCount; ++i)
  {
    std::vector<double> out0, out1;
    golden::Render(golden::kCases[i], out0, out1);
    const std::string path = std::string(argv[1]) + "/" + golden::kCases[i].file;
    // One channel is enough: the golden test expects both outputs to be equal.
    if (!golden::Write(path, out0))
    {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
