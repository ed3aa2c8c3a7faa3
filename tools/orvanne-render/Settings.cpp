#include "Settings.h"

#include "PluginHost.h"
#include "PresetTransfer.h"
#include "Report.h"
#include "TerminalText.h"
#include "core/NumberText.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// The host sees only normalised positions and display texts, so a parameter's texts are found by
// walking its range. 1000 steps reach every value of an enumeration of up to 500 entries.
constexpr int kProbeSteps = 1000;
// A parameter that shows more distinct texts than this is treated as continuous.
constexpr size_t kMaxChoices = 32;
constexpr size_t kMaxStateBytes = 1 << 20;

struct Choice
{
  std::string text;
  float normalised;
};

// The distinct texts a parameter shows across its range, in order, each with the position the
// plug-in reports once it is set there; empty for a continuous parameter.
std::vector<Choice> ProbeChoices(PluginInstance& probe, int index)
{
  std::vector<Choice> choices;
  for (int k = 0; k <= kProbeSteps; ++k)
  {
    probe.SetParam(index, static_cast<float>(k) / kProbeSteps);
    std::string text = probe.ParamDisplay(index);
    bool seen = false;
    for (const Choice& c : choices)
      seen = seen || c.text == text;
    if (seen)
      continue;
    if (choices.size() == kMaxChoices)
      return {};
    choices.push_back({text, probe.GetParam(index)});
  }
  return choices;
}

std::string JoinChoices(const std::vector<Choice>& choices, const char* separator)
{
  std::string out;
  for (size_t i = 0; i < choices.size(); ++i)
    out += (i ? separator : "") + choices[i].text;
  return out;
}

std::string ParamNames(PluginInstance& instance)
{
  std::string out;
  for (int i = 0; i < instance.ParamCount(); ++i)
    out += (i ? ", " : "") + instance.ParamName(i);
  return out;
}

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
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && !tooLarge)
  {
    bytes.insert(bytes.end(), buffer, buffer + n);
    tooLarge = bytes.size() > maxBytes;
  }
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

ResolveStatus ResolvePreset(PluginInstance& probe, const std::string& wanted, int& program)
{
  bool digits = !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  if (digits)
  {
    long index = strtol(wanted.c_str(), nullptr, 10);
    if (wanted.size() > 9 || index >= probe.ProgramCount())
    {
      Fail("unknown preset %s (presets are numbered 0 to %d)", wanted.c_str(), probe.ProgramCount() - 1);
      return kResolveUsage;
    }
    program = static_cast<int>(index);
    return kResolved;
  }
  for (int i = 0; i < probe.ProgramCount(); ++i)
    if (strcasecmp(probe.ProgramName(i).c_str(), wanted.c_str()) == 0)
    {
      program = i;
      return kResolved;
    }
  Fail("unknown preset '%s' (try --list)", wanted.c_str());
  return kResolveUsage;
}

ResolveStatus ResolveValue(PluginInstance& probe, const ParamSetting& setting, ResolvedSettings::Value& out)
{
  out.index = -1;
  for (int i = 0; i < probe.ParamCount() && out.index < 0; ++i)
    if (strcasecmp(probe.ParamName(i).c_str(), setting.name.c_str()) == 0)
      out.index = i;
  if (out.index < 0)
  {
    Fail("unknown parameter '%s' (parameters: %s)", setting.name.c_str(), ParamNames(probe).c_str());
    return kResolveUsage;
  }
  std::string name = probe.ParamName(out.index);

  double number = 0.0;
  if (ParseDecimal(setting.value.c_str(), number))
  {
    if (!(number >= 0.0 && number <= 1.0))
    {
      Fail("value out of range: %s=%s (0 to 1)", name.c_str(), setting.value.c_str());
      return kResolveUsage;
    }
    out.normalised = static_cast<float>(number);
    return kResolved;
  }

  std::vector<Choice> choices = ProbeChoices(probe, out.index);
  for (const Choice& c : choices)
    if (strcasecmp(c.text.c_str(), setting.value.c_str()) == 0)
    {
      out.normalised = c.normalised;
      return kResolved;
    }
  if (choices.empty())
    Fail("invalid value for %s: '%s' (a number from 0 to 1)", name.c_str(), setting.value.c_str());
  else
    Fail("unknown value '%s' for %s (values: %s)", setting.value.c_str(), name.c_str(),
         JoinChoices(choices, ", ").c_str());
  return kResolveUsage;
}
} // namespace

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
    if (!probe->SetState(out.state))
    {
      Fail("the plug-in does not accept '%s' as its state", options.stateIn.c_str());
      return kResolveFailed;
    }
    out.hasState = true;
  }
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
  if (!options.preset.empty())
  {
    ResolveStatus status = ResolvePreset(*probe, options.preset, out.program);
    if (status != kResolved)
      return status;
  }
  for (const ParamSetting& setting : options.settings)
  {
    ResolvedSettings::Value value = {};
    ResolveStatus status = ResolveValue(*probe, setting, value);
    if (status != kResolved)
      return status;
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
  if (settings.program >= 0)
    instance.SetProgram(settings.program);
  for (const ResolvedSettings::Value& v : settings.values)
    instance.SetParam(v.index, v.normalised);
}

bool ListPlugin(PluginLibrary& library, const ResolvedSettings& settings)
{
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
    std::vector<Choice> choices = ProbeChoices(*probe, i);
    std::string range;
    if (!choices.empty())
      range = JoinChoices(choices, " | ");
    else
    {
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
