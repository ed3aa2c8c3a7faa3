#pragma once
// File names on the command line are Unix paths.

#include <string>

// The last component of `path`: the whole of it when there is no slash.
inline std::string BaseName(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` inside `dir`; `name` alone when `dir` is empty.
inline std::string JoinPath(const std::string& dir, const std::string& name)
{
  if (dir.empty())
    return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
