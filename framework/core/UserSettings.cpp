/*
 * Keeps whole-number settings as lines of one small text file. The constructor builds the paths
 * once, and an empty mPath makes both Read and Write fail. Nothing is cached: each Read parses the
 * file anew and so sees what another instance saved, while Write rebuilds the text from the old
 * lines and hands it to WriteFileAtomically.
 */
#include "core/UserSettings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Platform.h"

namespace
{
// Far beyond anything written here: a larger file is not ours to parse.
constexpr long kMaxFileBytes = 64 * 1024;
// Nine digits give at most 999999999, which fits a 32-bit int, so the sum in ParseLine cannot
// overflow.
constexpr int kMaxDigits = 9;

bool ReadWholeFile(const std::string& path, std::string& text)
{
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  char block[4096];
  size_t n;
  bool ok = true;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0)
  {
    text.append(block, n);
    if (text.size() > size_t(kMaxFileBytes))
    {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  ok = ok && !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    // For a last line without a newline this lands one past the size, which ends the loop.
    start = end + 1;
  }
  return lines;
}

// "key=digits" with an optional minus sign, nothing else on the line.
bool ParseLine(const std::string& line, const char* key, int& value)
{
  const size_t keyLength = std::strlen(key);
  // For key "size", the line "size=150" has its digits from index 5, while "size=" is 5 long and
  // fails the length test, so line[i] below exists.
  if (line.compare(0, keyLength, key) != 0 || line.size() <= keyLength + 1 || line[keyLength] != '=')
    return false;
  size_t i = keyLength + 1;
  const bool negative = line[i] == '-';
  if (negative)
    ++i;
  if (i == line.size() || line.size() - i > size_t(kMaxDigits))
    return false;
  int v = 0;
  for (; i < line.size(); ++i)
  {
    if (line[i] < '0' || line[i] > '9')
      return false;
    v = v * 10 + (line[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Looser than ParseLine on purpose of its use in Write: "size=abc" counts as a line for "size" and
// is replaced, but "size2=1" does not and is kept.
bool IsLineFor(const std::string& line, const char* key)
{
  const size_t keyLength = std::strlen(key);
  return line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == '=';
}
} // namespace

UserSettings::UserSettings(const char* folder)
{
  const std::string config = platform::UserConfigDirectory();
  if (config.empty() || !folder || !folder[0])
    return;
  mDirectory = config + platform::PathSeparator() + folder;
  mPath = mDirectory + platform::PathSeparator() + "settings";
}

bool UserSettings::Read(const char* key, int& value) const
{
  std::string text;
  if (!ReadWholeFile(mPath, text))
    return false;
  for (const std::string& line : Lines(text))
    if (ParseLine(line, key, value))
      return true;
  return false;
}

bool UserSettings::Write(const char* key, int value) const
{
  if (mPath.empty() || !platform::MakeDirectory(mDirectory))
    return false;
  std::string old, text;
  // An unreadable old file is replaced rather than kept: it held nothing we could use.
  if (ReadWholeFile(mPath, old))
    for (const std::string& line : Lines(old))
      if (!line.empty() && !IsLineFor(line, key))
        text += line + "\n";
  char entry[64];
  std::snprintf(entry, sizeof entry, "%s=%d\n", key, value);
  text += entry;
  return WriteFileAtomically(mPath, text.data(), text.size());
}
