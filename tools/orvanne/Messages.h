#pragma once
// What orvanne tells its user: one line on stderr per message, "orvanne: " first.

// Prints the line; returns false so callers can write `return Fail(...)`.
bool Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
