#pragma once
// One place that prints what the user sees on stderr, so every error reads the same way:
// a single line, prefixed with the program's name.

#include <cstdarg>

// Prints "orvanne-render: <message>" and a newline; returns false so callers can write
// `return Fail(...)`.
bool Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same line for notes that do not stop the run.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
