#pragma once
// Numbers as users and hosts read and type them, the same in every process whatever locale the
// host has set: the point is always '.', and a typed ',' is taken as a decimal point too.

#include <string>

// v with `decimals` digits after the point (0..17), the text printf's "%.*f" gives in the "C"
// locale, cut to size - 1 bytes and always zero-terminated.
void FormatFixed(double v, int decimals, char* out, int size);
std::string FixedText(double v, int decimals);
// v with `significant` digits (1..17), as printf's "%.*g" in the "C" locale.
std::string GeneralText(double v, int significant);

// The typed-number rule: leading white space, an optional sign, digits with an optional '.' or
// ',' and fraction, an optional exponent. Reading stops at the first character that does not
// fit; text that does not start with a number is 0. "inf", "nan" and hexadecimal forms are not
// numbers here. A magnitude beyond the double range reads as +-HUGE_VAL, one below it as 0.
double ReadDecimal(const char* text);

// True when the whole text (leading white space allowed) is one such number within the double
// range; `out` then holds it. Command lines use this to tell numbers from names.
bool ParseDecimal(const char* text, double& out);
