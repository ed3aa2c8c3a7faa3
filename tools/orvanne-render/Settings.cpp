/*
 * Tries the command line's settings on a scratch plug-in instance and records what they resolve
 * to, so that the same result can be replayed into other instances. ResolveSettings fills the
 * record and ApplySettings replays it: state, preset files, program, then single values. The
 * replay goes from whole to part, so a single value is sent after anything that could overwrite
 * it. ListPlugin replays the record into one instance and prints what that instance reports.
 */
#include "Settings.h"

#include "PluginHost.h"
#include "PresetTransfer.h"
#include "Report.h"
#include "TerminalText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// 1,048,576 bytes; a file of exactly this size still passes, one byte more does not.
constexpr size_t kMaxStateBytes = 1 << 20;

// `what` names the file in messages ("state file").
bool ReadSettingsFile(const std::string& path, const char* what, size_t maxBytes, std::vector<uint8_t>& bytes)
{
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return Fail("cannot read the %s '%s': %s", what, path.c_str(), strerror(errno));
  bytes.clear();
  uint8_t buffer[4096];
  size_t n = 0;
  bool tooLarge = false;
  // The size is checked after each block, so memory stays within maxBytes plus one 4096-byte
  // buffer however long the file is.
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && !tooLarge)
  {
    bytes.insert(bytes.end(), buffer, buffer + n);
    tooLarge = bytes.size() > maxBytes;
  }
  // Has to be asked before fclose, which ends the stream. fread gives 0 both at the end of the
  // file and on an error, and only this tells them apart.
  bool readError = ferror(file);
  fclose(file);
  if (readError)
    return Fail("cannot read the %s '%s'", what, path.c_str());
  if (tooLarge)
    return Fail("'%s' is too large for a %s", path.c_str(), what);
  if (bytes.empty())
    return Fail("the %s '%s' is empty", what, path.c_str());
  return true;
}

ResolveStatus Refused(const std::string& error)
{
  // The text goes in as an argument, since a percent sign in it would otherwise be read as a
  // format.
  Fail("%s", error.c_str());
  return kResolveUsage;
}
} // namespace

// `out` is filled step by step, so after any result but kResolved it may hold only part of the
// settings.
ResolveStatus ResolveSettings(PluginLibrary& library, const Options& options, ResolvedSettings& out)
{
  // A scratch instance: probing texts moves its parameters, so it never renders.
  std::unique_ptr<PluginInstance> probe(library.NewInstance());
  if (!probe)
    return kResolveFailed;

  if (!options.stateIn.empty())
  {
    if (!ReadSettingsFile(options.stateIn, "state file", kMaxStateBytes, out.state))
      return kResolveFailed;
    // The probe really takes the state, so the lookups further down run against an instance that
    // has it loaded.
    if (!probe->SetState(out.state))
    {
      Fail("the plug-in does not accept '%s' as its state", options.stateIn.c_str());
      return kResolveFailed;
    }
    out.hasState = true;
  }
  // The order of this table is the order in out.presetFiles, and so the order of the replay.
  const struct
  {
    const std::string& path;
    bool bank;
  } presetFiles[] = {{options.fxbIn, true}, {options.fxpIn, false}};
  for (const auto& f : presetFiles)
  {
    std::vector<uint8_t> bytes;
    PresetFile file;
    if (f.path.empty())
      continue;
    if (!ReadSettingsFile(f.path, f.bank ? "bank file" : "program file", kMaxPresetFileBytes, bytes) ||
        !LoadPresetFile(*probe, bytes, f.bank, f.path, file))
      return kResolveFailed;
    out.presetFiles.push_back(std::move(file));
  }
  std::string error;
  if (!options.preset.empty() && !ResolvePreset(*probe, options.preset, "try --list", out.program, error))
    return Refused(error);
  // A parameter set twice gives two entries; the later one is sent last.
  for (const ParamSetting& setting : options.settings)
  {
    ResolvedValue value = {};
    if (!ResolveValue(*probe, setting, value, error))
      return Refused(error);
    out.values.push_back(value);
  }
  return kResolved;
}

void ApplySettings(PluginInstance& instance, const ResolvedSettings& settings)
{
  if (settings.hasState)
    instance.SetState(settings.state);
  for (const PresetFile& file : settings.presetFiles)
    ApplyPresetFile(instance, file);
  // 0 is a valid program, so only a negative number means that none was chosen.
  if (settings.program >= 0)
    instance.SetProgram(settings.program);
  for (const ResolvedValue& v : settings.values)
    instance.SetParam(v.index, v.normalised);
}

bool ListPlugin(PluginLibrary& library, const ResolvedSettings& settings)
{
  // Finding the ranges moves parameters, so that happens on `probe`, while `current` keeps the
  // values to be shown.
  std::unique_ptr<PluginInstance> probe(library.NewInstance());
  std::unique_ptr<PluginInstance> current(library.NewInstance());
  if (!probe || !current)
    return false;
  ApplySettings(*current, settings);

  // Every text shown comes from the plug-in, and the program names from whatever files it loaded.
  auto shownValue = [&current](int i) {
    std::string label = current->ParamLabel(i);
    return ForTerminal(current->ParamDisplay(i) + (label.empty() ? "" : " " + label));
  };
  // The starting widths are the lengths of the headings "Name" and "Value". Texts are measured
  // after ForTerminal, as they are printed, so the columns line up.
  int nameWidth = 4;
  int valueWidth = 5;
  for (int i = 0; i < current->ParamCount(); ++i)
  {
    nameWidth = std::max(nameWidth, static_cast<int>(ForTerminal(current->ParamName(i)).size()));
    valueWidth = std::max(valueWidth, static_cast<int>(shownValue(i).size()));
  }

  printf("%s: %d parameters, %d presets\n\n", ForTerminal(current->EffectName()).c_str(), current->ParamCount(),
         current->ProgramCount());
  printf("  %-*s  %-*s  %s\n", nameWidth, "Name", valueWidth, "Value", "Range");
  for (int i = 0; i < current->ParamCount(); ++i)
  {
    std::string label = current->ParamLabel(i);
    std::vector<ParamChoice> choices = ProbeChoices(*probe, i);
    std::string range;
    if (!choices.empty())
      range = JoinChoices(choices, " | ");
    else
    {
      // Without choices, the range is read by moving the parameter to both ends. Texts "0" and
      // "10" with the label "dB" give "0 .. 10 dB".
      probe->SetParam(i, 0.0f);
      range = probe->ParamDisplay(i) + " .. ";
      probe->SetParam(i, 1.0f);
      range += probe->ParamDisplay(i) + (label.empty() ? "" : " " + label);
    }
    printf("  %-*s  %-*s  %s\n", nameWidth, ForTerminal(current->ParamName(i)).c_str(), valueWidth,
           shownValue(i).c_str(), ForTerminal(range).c_str());
  }

  printf("\nPresets:\n");
  int active = current->CurrentProgram();
  for (int i = 0; i < current->ProgramCount(); ++i)
    printf("  %2d  %s%s\n", i, ForTerminal(current->ProgramName(i)).c_str(), i == active ? "  (current)" : "");
  return true;
}
