#pragma once
// VST 2 program (.fxp) and bank (.fxb) files, the layout hosts exchange presets in. Every field
// is big-endian. A file is one 'CcnK' record (magic, then the byte size of the rest) whose type
// says what follows:
//   program  'FxCk'  version, plug-in ID and version, parameter count, 28-byte name, one float
//                    per parameter
//            'FPCh'  the same header, then the byte size and bytes of the plug-in's program chunk
//   bank     'FxBk'  version, plug-in ID and version, program count, 128 reserved bytes (from
//                    version 2 on, the first four hold the current program), then one whole
//                    'FxCk' record per program
//            'FBCh'  the same header, then the byte size and bytes of the plug-in's bank chunk
// Only the layout lives here; PresetTransfer.h moves files in and out of a plug-in.

#include <cstdint>
#include <string>
#include <vector>

// What a file must fit: the plug-in it is loaded into or written for.
struct PresetTarget
{
  int32_t uniqueId = 0;
  int32_t version = 0;
  int params = 0;       // the parameters a program holds (PluginInstance::ProgramParams)
  int allParams = 0;    // all the plug-in's; a file may hold a value for each, the extra ones skipped
  std::vector<int> held; // the parameters, by index, of all those values a program keeps
  int programs = 0;
  bool chunks = false; // the plug-in keeps programs and banks as opaque chunks
};

struct PresetProgram
{
  std::string name;
  std::vector<float> values; // normalised, one per program parameter; empty in an opaque program file
};

struct PresetFile
{
  bool bank = false;
  bool opaque = false;               // 'FPCh' / 'FBCh': `chunk` holds the plug-in's bytes
  std::vector<PresetProgram> programs; // a program file: one; a parameter bank: one per program
  std::vector<uint8_t> chunk;
  int currentProgram = -1; // a parameter bank's selected program; -1 when it names none
};

// Files larger than this are refused unread: no plug-in here keeps a chunk that large.
constexpr size_t kMaxPresetFileBytes = 16u << 20;

// Decodes `bytes` read from `path` as a program file (`bank` false) or a bank file and checks it
// against `target`: magic, type, plug-in ID, sizes, counts and finite values. Prints the one-line
// reason and returns false when anything does not fit.
bool ParsePresetFile(const std::vector<uint8_t>& bytes, bool bank, const PresetTarget& target,
                     const std::string& path, PresetFile& out);

// The bytes of `file` for `target`, in the layout ParsePresetFile reads.
std::vector<uint8_t> BuildPresetFile(const PresetFile& file, const PresetTarget& target);
