#pragma once
// The test hosts take their commands as words whose fields are separated by colons
// ("set:1:0.5", "process:in.wav:out.wav").

#include <string>
#include <vector>

// Splits "a:b:c" into its fields (Windows drive letters are not expected in test paths).
inline std::vector<std::string> CommandFields(const std::string& command)
{
  std::vector<std::string> out;
  size_t start = 0;
  for (;;)
  {
    size_t colon = command.find(':', start);
    out.push_back(command.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos)
      return out;
    start = colon + 1;
  }
}
