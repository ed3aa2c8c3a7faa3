/*
 * Moves presets between PresetFile and a live plug-in, as one chunk or as separate parameter
 * values. Loading decodes against TargetOf's description first, so bytes that do not fit are
 * refused before the instance is changed. Values are reached only through the selected program, so
 * parameter banks are applied and captured by stepping through the programs and then selecting the
 * right one.
 */
#include "PresetTransfer.h"

#include "PluginHost.h"
#include "Report.h"

namespace
{
PluginInstance::ChunkScope ScopeOf(const PresetFile& file)
{
  return file.bank ? PluginInstance::ChunkScope::Bank : PluginInstance::ChunkScope::Program;
}

void ApplyValues(PluginInstance& instance, const PresetProgram& program)
{
  const std::vector<int> held = instance.ProgramParams();
  // Values pair with program parameters by position: with `held` {0, 2}, the second value sets
  // parameter 2. A shorter list leaves the remaining parameters alone.
  for (size_t i = 0; i < program.values.size() && i < held.size(); ++i)
    instance.SetParam(held[i], program.values[i]);
  // Naming the program last also stores the values just set into it.
  instance.SetCurrentProgramName(program.name);
}

PresetProgram CurrentValues(PluginInstance& instance)
{
  PresetProgram program;
  program.name = instance.CurrentProgramName();
  for (int i : instance.ProgramParams())
    program.values.push_back(instance.GetParam(i));
  return program;
}
} // namespace

PresetTarget TargetOf(PluginInstance& instance)
{
  PresetTarget target;
  target.uniqueId = instance.UniqueId();
  target.version = instance.Version();
  target.held = instance.ProgramParams();
  // With `held` {0, 2} of three parameters, `params` is 2 and `allParams` 3; a file with three
  // values then loses its middle one in parsing.
  target.params = static_cast<int>(target.held.size());
  target.allParams = instance.ParamCount();
  target.programs = instance.ProgramCount();
  target.chunks = instance.UsesChunks();
  return target;
}

bool LoadPresetFile(PluginInstance& instance, const std::vector<uint8_t>& bytes, bool bank, const std::string& path,
                    PresetFile& out)
{
  if (!ParsePresetFile(bytes, bank, TargetOf(instance), path, out))
    return false;
  if (!ApplyPresetFile(instance, out))
    return Fail("the plug-in does not accept the chunk in '%s'", path.c_str());
  return true;
}

bool ApplyPresetFile(PluginInstance& instance, const PresetFile& file)
{
  if (file.opaque)
  {
    if (!instance.SetState(file.chunk, ScopeOf(file)))
      return false;
    // The name follows the chunk, which could otherwise replace it. A parsed opaque bank has no
    // program entries, so front() is for program files only.
    if (!file.bank)
      instance.SetCurrentProgramName(file.programs.front().name);
    return true;
  }
  if (!file.bank)
  {
    ApplyValues(instance, file.programs.front());
    return true;
  }
  for (size_t p = 0; p < file.programs.size(); ++p)
  {
    instance.SetProgram(static_cast<int>(p));
    ApplyValues(instance, file.programs[p]);
  }
  // Without this the last program would stay selected; a bank that names none (-1) selects program
  // 0.
  instance.SetProgram(file.currentProgram < 0 ? 0 : file.currentProgram);
  return true;
}

bool CapturePresetFile(PluginInstance& instance, bool bank, PresetFile& file)
{
  file = PresetFile();
  file.bank = bank;
  file.opaque = instance.UsesChunks();
  // An opaque bank keeps -1, which BuildPresetFile writes as 0.
  if (!bank || !file.opaque)
    file.currentProgram = instance.CurrentProgram();
  if (file.opaque)
  {
    if (!instance.GetState(file.chunk, ScopeOf(file)))
      return Fail("the plug-in did not hand over its %s chunk", bank ? "bank" : "program");
    if (!bank)
      file.programs.push_back({instance.CurrentProgramName(), {}});
    return true;
  }
  if (!bank)
  {
    file.programs.push_back(CurrentValues(instance));
    return true;
  }
  for (int p = 0; p < instance.ProgramCount(); ++p)
  {
    instance.SetProgram(p);
    file.programs.push_back(CurrentValues(instance));
  }
  // Returns to the program that was selected before the loop.
  instance.SetProgram(file.currentProgram);
  return true;
}
