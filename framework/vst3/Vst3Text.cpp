/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each direction decodes a
 * character, works out how much room its encoded form takes, and stops before writing if that
 * would leave no place for the terminator. A null source gives an empty result, and a null or
 * zero-sized destination is left alone.
 */
#include "vst3/Vst3Text.h"

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `s`; `s` moves past it. A malformed sequence yields the replacement
// character and moves one byte on.
char32_t DecodeUtf8(const unsigned char*& s)
{
  const unsigned char lead = *s++;
  if (lead < 0x80)
    return lead;
  // Counts the continuation bytes: one after C2-DF, two after E0-EF, three after F0-F4. Leads from
  // F5 up also land in the two-byte arm, which is why the next line tests for them again.
  int follow = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (follow < 0 || lead >= 0xF5)
    return kReplacement;
  // The masks are 0x1F, 0x0F and 0x07 for one, two and three following bytes.
  char32_t c = lead & (0x3F >> follow);
  const unsigned char* p = s;
  for (int i = 0; i < follow; ++i, ++p)
  {
    // The string's terminator fails this test too, so a sequence cut short is never read past its
    // end.
    if ((*p & 0xC0) != 0x80)
      return kReplacement;
    c = (c << 6) | (*p & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  const char32_t least = follow == 1 ? 0x80 : follow == 2 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return kReplacement;
  s = p;
  return c;
}

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
} // namespace

void CopyToUtf16(Vst3Char* out, int size, const char* utf8)
{
  if (!out || size <= 0)
    return;
  int n = 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
  while (*s)
  {
    const char32_t c = DecodeUtf8(s);
    const int units = c >= 0x10000 ? 2 : 1;
    if (n + units > size - 1)
      break;
    if (units == 2)
    {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      out[n++] = static_cast<Vst3Char>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<Vst3Char>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    else
      out[n++] = static_cast<Vst3Char>(c);
  }
  out[n] = 0;
}

void CopyToUtf8(char* out, int size, const Vst3Char* utf16, int maxUnits)
{
  if (!out || size <= 0)
    return;
  int n = 0;
  for (int i = 0; utf16 && i < maxUnits && utf16[i]; ++i)
  {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = kReplacement;
    const int bytes = Utf8Length(c);
    if (n + bytes > size - 1)
      break;
    if (bytes == 1)
      out[n++] = static_cast<char>(c);
    else
    {
      static constexpr unsigned char kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
      out[n++] = static_cast<char>(kLeads[bytes] | (c >> (6 * (bytes - 1))));
      for (int k = bytes - 2; k >= 0; --k)
        out[n++] = static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
  }
  out[n] = '\0';
}
