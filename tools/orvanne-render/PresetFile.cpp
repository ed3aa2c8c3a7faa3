#include "PresetFile.h"

#include "Report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t FourCC(const char (&text)[5])
{
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
         uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kRecordMagic = FourCC("CcnK");
constexpr uint32_t kParamProgram = FourCC("FxCk");
constexpr uint32_t kChunkProgram = FourCC("FPCh");
constexpr uint32_t kParamBank = FourCC("FxBk");
constexpr uint32_t kChunkBank = FourCC("FBCh");

constexpr int32_t kProgramFormatVersion = 1;
// Version 2 banks carry the current program in the first reserved word.
constexpr int32_t kBankFormatVersion = 2;
constexpr size_t kNameBytes = 28;
constexpr size_t kBankReservedBytes = 128;
// magic, byte size, type, version, plug-in ID, plug-in version, count
constexpr size_t kHeaderWords = 7;
constexpr size_t kRecordPrefixBytes = 8; // magic and byte size, which the byte size leaves out

class Reader
{
public:
  explicit Reader(const std::vector<uint8_t>& bytes)
    : mBytes(bytes)
  {
  }
  bool Has(size_t n) const { return mBytes.size() - mAt >= n; }
  size_t Position() const { return mAt; }
  // Callers check Has() first.
  uint32_t Word()
  {
    const uint8_t* p = mBytes.data() + mAt;
    mAt += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }
  float Float()
  {
    uint32_t bits = Word();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string Name()
  {
    const char* p = reinterpret_cast<const char*>(mBytes.data() + mAt);
    mAt += kNameBytes;
    return std::string(p, strnlen(p, kNameBytes));
  }
  std::vector<uint8_t> Bytes(size_t n)
  {
    std::vector<uint8_t> out(mBytes.begin() + mAt, mBytes.begin() + mAt + n);
    mAt += n;
    return out;
  }
  void Skip(size_t n) { mAt += n; }

private:
  const std::vector<uint8_t>& mBytes;
  size_t mAt = 0;
};

class Writer
{
public:
  void Word(uint32_t value)
  {
    for (int shift = 24; shift >= 0; shift -= 8)
      mBytes.push_back(uint8_t(value >> shift));
  }
  void Float(float value)
  {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    Word(bits);
  }
  void Name(const std::string& name)
  {
    // At least one terminating zero, as hosts read the field as a C string.
    const size_t n = std::min(name.size(), kNameBytes - 1);
    mBytes.insert(mBytes.end(), name.begin(), name.begin() + n);
    mBytes.insert(mBytes.end(), kNameBytes - n, 0);
  }
  void Bytes(const std::vector<uint8_t>& bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
  void Zeros(size_t n) { mBytes.insert(mBytes.end(), n, 0); }
  size_t Size() const { return mBytes.size(); }
  // Starts a record whose byte size is filled in by EndRecord(start).
  size_t BeginRecord(uint32_t type, int32_t version, const PresetTarget& target, int count)
  {
    const size_t start = mBytes.size();
    Word(kRecordMagic);
    Word(0);
    Word(type);
    Word(uint32_t(version));
    Word(uint32_t(target.uniqueId));
    Word(uint32_t(target.version));
    Word(uint32_t(count));
    return start;
  }
  void EndRecord(size_t start)
  {
    const uint32_t size = uint32_t(mBytes.size() - start - kRecordPrefixBytes);
    for (int k = 0; k < 4; ++k)
      mBytes[start + 4 + k] = uint8_t(size >> (24 - 8 * k));
  }
  std::vector<uint8_t> Take() { return std::move(mBytes); }

private:
  std::vector<uint8_t> mBytes;
};

// A plug-in ID as its four characters when they are printable, else in hex.
std::string ShownId(int32_t id)
{
  char text[16];
  const uint32_t u = uint32_t(id);
  bool printable = true;
  for (int shift = 24; shift >= 0; shift -= 8)
    printable = printable && isprint(int((u >> shift) & 0xff));
  if (printable)
    snprintf(text, sizeof text, "'%c%c%c%c'", char(u >> 24), char(u >> 16), char(u >> 8), char(u));
  else
    snprintf(text, sizeof text, "0x%08x", u);
  return text;
}

const char* KindName(bool bank) { return bank ? "bank" : "program"; }

struct RecordHeader
{
  uint32_t type = 0;
  int32_t version = 0;
  int32_t count = 0;
};

// The rest of a record's header: its format version, whose plug-in it is, and its count.
bool ReadRecordIdentity(Reader& in, const PresetTarget& target, const std::string& path, RecordHeader& header)
{
  header.version = int32_t(in.Word());
  const int32_t id = int32_t(in.Word());
  in.Word(); // the plug-in version that wrote it: a newer build reads an older one's files
  header.count = int32_t(in.Word());
  if (id != target.uniqueId)
    return Fail("'%s' is for another plug-in (ID %s; this one is %s)", path.c_str(), ShownId(id).c_str(),
                ShownId(target.uniqueId).c_str());
  return true;
}

// Reads one record's header from `in` and checks what every record must fit. The byte size is
// not among those checks: the counts and the chunk's own size already fix where a record ends,
// and going by them loads a file whose writer got the byte size wrong, as a host would.
// `index`: the record's place among a parameter bank's programs, or -1 for the file's own record.
bool ReadRecordHeader(Reader& in, bool bank, int index, const PresetTarget& target, const std::string& path,
                      RecordHeader& header)
{
  auto notThisKind = [&] {
    return index >= 0 ? Fail("'%s' is not a VST bank file (program %d is not a parameter record)", path.c_str(), index)
                      : Fail("'%s' is not a VST %s file", path.c_str(), KindName(bank));
  };
  if (!in.Has(4) || in.Word() != kRecordMagic)
    return notThisKind();
  if (!in.Has(4 * (kHeaderWords - 1)))
    return Fail("'%s' is truncated", path.c_str());
  in.Word(); // the byte size
  header.type = in.Word();
  if (index >= 0)
    return header.type == kParamProgram ? ReadRecordIdentity(in, target, path, header) : notThisKind();
  const uint32_t paramType = bank ? kParamBank : kParamProgram;
  const uint32_t chunkType = bank ? kChunkBank : kChunkProgram;
  const bool otherKind = header.type == (bank ? kParamProgram : kParamBank) ||
                         header.type == (bank ? kChunkProgram : kChunkBank);
  if (otherKind)
    return Fail("'%s' is a VST %s file, not a %s file (use --%s)", path.c_str(), KindName(!bank), KindName(bank),
                bank ? "fxp" : "fxb");
  if (header.type != paramType && header.type != chunkType)
    return notThisKind();
  return ReadRecordIdentity(in, target, path, header);
}

// The tail of an 'FPCh' or 'FBCh' record: the chunk's byte size and bytes.
bool ReadChunk(Reader& in, const std::string& path, PresetFile& out)
{
  if (!in.Has(4))
    return Fail("'%s' is truncated", path.c_str());
  const uint32_t size = in.Word();
  if (!in.Has(size))
    return Fail("'%s' is truncated (its chunk needs %u bytes)", path.c_str(), size);
  out.opaque = true;
  out.chunk = in.Bytes(size);
  return true;
}

bool CheckCount(int32_t count, int expected, const char* what, const std::string& path)
{
  if (count != expected)
    return Fail("'%s' holds %d %s; the plug-in has %d", path.c_str(), count, what, expected);
  return true;
}

// One 'FxCk' or 'FPCh' record, standing alone or inside a parameter bank (`index` >= 0).
bool ReadProgram(Reader& in, const PresetTarget& target, const std::string& path, int index, PresetFile& out)
{
  RecordHeader header;
  if (!ReadRecordHeader(in, false, index, target, path, header))
    return false;
  if (!in.Has(kNameBytes))
    return Fail("'%s' is truncated", path.c_str());
  PresetProgram program;
  program.name = in.Name();
  if (header.type == kChunkProgram)
  {
    if (!ReadChunk(in, path, out))
      return false;
  }
  else
  {
    // A host that saves a program from every parameter also writes the instance's settings,
    // whose values are skipped. A release that adds parameters still reads its predecessors'
    // files: the values they hold go to the parameters they were written for, and the newer
    // ones keep theirs.
    const bool everyParameter = header.count == target.allParams && target.allParams != target.params;
    if (!everyParameter && (header.count < 1 || header.count > target.params))
      return CheckCount(header.count, target.params, "parameters", path);
    if (!in.Has(4 * size_t(header.count)))
      return Fail("'%s' is truncated", path.c_str());
    for (int i = 0; i < header.count; ++i)
    {
      const float value = in.Float();
      if (!std::isfinite(value))
        return index >= 0 ? Fail("'%s' holds a value that is not a finite number (program %d, parameter %d)",
                                 path.c_str(), index, i)
                          : Fail("'%s' holds a value that is not a finite number (parameter %d)", path.c_str(), i);
      if (!everyParameter || std::find(target.held.begin(), target.held.end(), i) != target.held.end())
        program.values.push_back(value);
    }
  }
  out.programs.push_back(std::move(program));
  return true;
}

bool ReadBank(Reader& in, const PresetTarget& target, const std::string& path, PresetFile& out)
{
  RecordHeader header;
  if (!ReadRecordHeader(in, true, -1, target, path, header))
    return false;
  if (!in.Has(kBankReservedBytes))
    return Fail("'%s' is truncated", path.c_str());
  const int32_t current = int32_t(in.Word());
  in.Skip(kBankReservedBytes - 4);
  if (header.type == kChunkBank)
  {
    if (!ReadChunk(in, path, out))
      return false;
  }
  else
  {
    if (!CheckCount(header.count, target.programs, "programs", path))
      return false;
    if (header.version >= kBankFormatVersion)
    {
      if (current < 0 || current >= header.count)
        return Fail("'%s' names program %d as current; the plug-in has %d", path.c_str(), current, header.count);
      out.currentProgram = current;
    }
    for (int i = 0; i < header.count; ++i)
      if (!ReadProgram(in, target, path, i, out))
        return false;
  }
  return true;
}

void WriteProgram(Writer& out, const PresetProgram& program, const PresetFile& file, const PresetTarget& target)
{
  const bool opaque = file.opaque && !file.bank;
  const size_t start = out.BeginRecord(opaque ? kChunkProgram : kParamProgram, kProgramFormatVersion, target,
                                       target.params);
  out.Name(program.name);
  if (opaque)
  {
    out.Word(uint32_t(file.chunk.size()));
    out.Bytes(file.chunk);
  }
  else
    for (float value : program.values)
      out.Float(value);
  out.EndRecord(start);
}
} // namespace

bool ParsePresetFile(const std::vector<uint8_t>& bytes, bool bank, const PresetTarget& target,
                     const std::string& path, PresetFile& out)
{
  out = PresetFile();
  out.bank = bank;
  Reader in(bytes);
  if (!(bank ? ReadBank(in, target, path, out) : ReadProgram(in, target, path, -1, out)))
    return false;
  if (in.Position() != bytes.size())
    return Fail("'%s' is oversized: %zu bytes past the end of its record", path.c_str(), bytes.size() - in.Position());
  if (out.opaque && !target.chunks)
    return Fail("'%s' holds an opaque chunk, and the plug-in keeps no chunks", path.c_str());
  return true;
}

std::vector<uint8_t> BuildPresetFile(const PresetFile& file, const PresetTarget& target)
{
  Writer out;
  if (!file.bank)
  {
    WriteProgram(out, file.programs.empty() ? PresetProgram() : file.programs.front(), file, target);
    return out.Take();
  }
  const size_t start = out.BeginRecord(file.opaque ? kChunkBank : kParamBank, kBankFormatVersion, target,
                                       target.programs);
  out.Word(uint32_t(file.currentProgram < 0 ? 0 : file.currentProgram));
  out.Zeros(kBankReservedBytes - 4);
  if (file.opaque)
  {
    out.Word(uint32_t(file.chunk.size()));
    out.Bytes(file.chunk);
  }
  else
    for (const PresetProgram& program : file.programs)
      WriteProgram(out, program, file, target);
  out.EndRecord(start);
  return out.Take();
}
