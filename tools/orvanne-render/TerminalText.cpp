/*
 * Copies text for the terminal one UTF-8 sequence at a time: SequenceLength validates and decodes,
 * IsControl judges the decoded code point, and ForTerminal copies the sequence or puts one '?' in
 * its place.
 */
#include "TerminalText.h"

namespace
{
constexpr char kReplacement = '?';

// The length of the well-formed UTF-8 sequence at `s[i]` (1 for ASCII), or 0 when it is not one.
// Overlong forms, surrogates and code points past U+10FFFF are not well-formed.
size_t SequenceLength(const std::string& s, size_t i, unsigned& codePoint)
{
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t length;
  unsigned minimum;
  if (lead < 0x80)
  {
    codePoint = lead;
    return 1;
  }
  // Leads C0 and C1 could only start overlong forms, and those above F4 only values past U+10FFFF.
  // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  else
    return 0;
  if (i + length > s.size())
    return 0;
  for (size_t k = 1; k < length; ++k)
  {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80)
      return 0;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

bool IsControl(unsigned codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }
} // namespace

std::string ForTerminal(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();)
  {
    unsigned codePoint = 0;
    const size_t length = SequenceLength(text, i, codePoint);
    if (length == 0 || IsControl(codePoint))
    {
      out += kReplacement;
      // A malformed byte is skipped alone, so decoding resumes at the very next byte; C2 9B
      // decodes to a control and becomes one '?' for both bytes.
      i += length == 0 ? 1 : length;
    }
    else
    {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}
