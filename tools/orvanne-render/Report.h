#pragma once
// One place that prints what the user sees on stderr, so every error reads the same way:
// a single line, prefixed with the program's name. Renders on several threads print through
// it; a progress line (Progress.h) is kept below the messages.

#include <cstdarg>

// Prints "orvanne-render: <message>" and a newline; returns false so callers can write
// `return Fail(...)`.
bool Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same line for notes that do not stop the run.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Holds the lock every line on stderr is printed under, and names the progress line to draw
// again after each message (null: none any more).
class ReportLine
{
public:
  ReportLine(void (*redraw)(void*), void* context);
  ~ReportLine();
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;
};
