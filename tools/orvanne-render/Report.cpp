#include "Report.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "TerminalText.h"

namespace
{
// Recursive, so that a thread holding a ReportLine can still print a message.
std::recursive_mutex gLock;
void (*gRedraw)(void*) = nullptr;
void* gRedrawContext = nullptr;

void Print(const char* prefix, const char* format, va_list args)
{
  char line[1024];
  vsnprintf(line, sizeof line, format, args);
  // Messages quote file names and plug-in texts; keep the promise of one line per message, and
  // let no other control character through to the terminal.
  for (char* c = line; *c; ++c)
    if (*c == '\n' || *c == '\r')
      *c = ' ';
  const std::string shown = ForTerminal(line);
  std::lock_guard<std::recursive_mutex> hold(gLock);
  if (gRedraw)
    fputs("\r\033[K", stderr);
  fprintf(stderr, "orvanne-render: %s%s\n", prefix, shown.c_str());
  if (gRedraw)
    gRedraw(gRedrawContext);
}
} // namespace

bool Fail(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Print("", format, args);
  va_end(args);
  return false;
}

void Warn(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  Print("warning: ", format, args);
  va_end(args);
}

ReportLine::ReportLine(void (*redraw)(void*), void* context)
{
  gLock.lock();
  gRedraw = redraw;
  gRedrawContext = context;
}

ReportLine::~ReportLine() { gLock.unlock(); }
