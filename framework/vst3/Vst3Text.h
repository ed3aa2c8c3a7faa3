#pragma once
// Text between the framework's UTF-8 strings and the UTF-16 fields of the VST3 interface, both
// ways bounded by the destination's size and by the number of units the source may hold, so a
// host's field without a terminating zero is never read past its end.

#include "vst3/Vst3Abi.h"

// Writes `utf8` into `out` (room for `size` units, terminating zero included), cut at a whole
// character. Malformed bytes become U+FFFD.
void CopyToUtf16(Vst3Char* out, int size, const char* utf8);

// Writes at most `maxUnits` units of `utf16` (fewer if a zero comes first) into `out` (room for
// `size` bytes, terminating zero included) as UTF-8, cut at a whole character. An unpaired
// surrogate becomes U+FFFD.
void CopyToUtf8(char* out, int size, const Vst3Char* utf16, int maxUnits);
