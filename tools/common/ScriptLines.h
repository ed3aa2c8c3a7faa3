#pragma once
// What the test hosts' editor scripts share: how a line splits, and the output lines they print.

#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string>

// One line of an editor's output, flushed at once.
inline void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Say(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fputc('\n', stdout);
  fflush(stdout);
}

// Splits a script line into its action and the rest; false for blank lines and comments.
inline bool SplitScriptLine(const std::string& line, std::string& op, std::string& rest)
{
  std::istringstream in(line);
  if (!(in >> op) || op[0] == '#')
    return false;
  rest.clear();
  std::getline(in >> std::ws, rest);
  return true;
}
