#include "NumberText.h"

#include "TextCopy.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace
{
constexpr int kMaxDigits = 17;
// Room for the widest fixed form: a sign, 309 integer digits, the point and the decimals.
constexpr int kWidestFixed = 1 + 309 + 1 + kMaxDigits + 1;

int ClampDigits(int digits, int least)
{
  return digits < least ? least : digits > kMaxDigits ? kMaxDigits : digits;
}

// The "C" locale's classes, spelled out: the library's isspace and isdigit follow LC_CTYPE.
bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

struct Scan
{
  const char* end = nullptr; // where reading stopped; the text itself when nothing was read
  double value = 0.0;
  bool outOfRange = false;
};

// The exponent's value, saturated: only its sign and rough size matter once it is out of range.
long ReadExponent(const char* p, const char* end)
{
  bool negative = *p == '-';
  if (*p == '+' || *p == '-')
    ++p;
  long e = 0;
  for (; p < end; ++p)
    if (e < 100000)
      e = e * 10 + (*p - '0');
  return negative ? -e : e;
}

Scan ScanDecimal(const char* text)
{
  Scan scan;
  scan.end = text;
  const char* p = text;
  while (IsSpace(*p))
    ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-')
    ++p;
  const char* digitsStart = p;
  int digits = 0;
  // Decimal order of the first non-zero digit, to tell an overflow from an underflow.
  long order = 0;
  bool seenNonZero = false;
  while (IsDigit(*p))
  {
    if (*p != '0')
      seenNonZero = true;
    if (seenNonZero)
      ++order;
    ++p, ++digits;
  }
  if (*p == '.' || *p == ',')
  {
    ++p;
    while (IsDigit(*p))
    {
      if (!seenNonZero && *p == '0')
        --order;
      else
        seenNonZero = true;
      ++p, ++digits;
    }
  }
  if (digits == 0)
    return scan;
  const char* mantissaEnd = p;
  if (*p == 'e' || *p == 'E')
  {
    const char* q = p + 1;
    if (*q == '+' || *q == '-')
      ++q;
    if (IsDigit(*q))
    {
      while (IsDigit(*q))
        ++q;
      order += ReadExponent(p + 1, q);
      p = q;
    }
  }
  scan.end = p;

  // from_chars takes neither a '+' nor a ',', so it reads a normalised copy.
  std::string number(digitsStart, static_cast<size_t>(p - digitsStart));
  size_t point = static_cast<size_t>(mantissaEnd - digitsStart);
  for (size_t i = 0; i < point; ++i)
    if (number[i] == ',')
      number[i] = '.';
  double value = 0.0;
  std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec == std::errc::result_out_of_range)
  {
    scan.outOfRange = true;
    value = order > 0 ? HUGE_VAL : 0.0;
  }
  scan.value = negative ? -value : value;
  return scan;
}
} // namespace

void FormatFixed(double v, int decimals, char* out, int size)
{
  char text[kWidestFixed];
  std::to_chars_result r =
    std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, ClampDigits(decimals, 0));
  *r.ptr = '\0';
  CopyBounded(out, size, text);
}

std::string FixedText(double v, int decimals)
{
  char text[kWidestFixed];
  FormatFixed(v, decimals, text, sizeof text);
  return text;
}

std::string GeneralText(double v, int significant)
{
  char text[32];
  std::to_chars_result r =
    std::to_chars(text, text + sizeof text - 1, v, std::chars_format::general, ClampDigits(significant, 1));
  *r.ptr = '\0';
  return text;
}

double ReadDecimal(const char* text)
{
  return text ? ScanDecimal(text).value : 0.0;
}

bool ParseDecimal(const char* text, double& out)
{
  if (!text)
    return false;
  Scan scan = ScanDecimal(text);
  if (scan.end == text || *scan.end != '\0' || scan.outOfRange)
    return false;
  out = scan.value;
  return true;
}
