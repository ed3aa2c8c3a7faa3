#include "Messages.h"

#include <cstdarg>
#include <cstdio>

namespace
{
void Print(const char* format, va_list args)
{
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  // Messages quote file names and the server's texts; each stays one line.
  for (char* c = line; *c; ++c)
    if (*c == '\n' || *c == '\r')
      *c = ' ';
  std::fprintf(stderr, "orvanne: %s\n", line);
}
} // namespace

bool Fail(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Print(format, args);
  va_end(args);
  return false;
}

void Say(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Print(format, args);
  va_end(args);
}
