// vst3-moduleinfo FILE: writes Orvanne.vst3's module description, the class the module's factory
// describes, to FILE (its folder is made if needed).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "OrvanneVst3.h"
#include "vst3/Vst3ModuleInfo.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: vst3-moduleinfo FILE\n");
    return 2;
  }
  const std::filesystem::path file(argv[1]);
  std::error_code error;
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << Vst3ModuleInfoJson(orvanne_vst3::kModuleName, orvanne_vst3::kClassDef);
  out.close();
  if (!out)
  {
    std::fprintf(stderr, "vst3-moduleinfo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
