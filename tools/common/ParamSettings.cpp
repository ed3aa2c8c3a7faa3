/*
 * Turns the words a user types for presets and parameters into program numbers and normalised
 * positions. Names are matched without regard to case against what the probe reports, and numbers
 * are taken directly. Only a value that is not a number makes ResolveValue walk the parameter's
 * range through ProbeChoices, which moves that parameter on the probe and does not put it back.
 */
#include "ParamSettings.h"

#include <strings.h>

#include <cstdlib>

#include "core/NumberText.h"

namespace
{
// The host sees only normalised positions and display texts, so a parameter's texts are found by
// walking its range. 1000 steps reach every value of an enumeration of up to 500 entries.
constexpr int kProbeSteps = 1000;
// A parameter that shows more distinct texts than this is treated as continuous.
constexpr size_t kMaxChoices = 32;

std::string ParamNames(SettingsProbe& probe)
{
  std::string out;
  for (int i = 0; i < probe.ParamCount(); ++i)
    out += (i ? ", " : "") + probe.ParamName(i);
  return out;
}
} // namespace

bool ParseParamSetting(const std::string& text, ParamSetting& out)
{
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    return false;
  out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

std::vector<ParamChoice> ProbeChoices(SettingsProbe& probe, int index)
{
  std::vector<ParamChoice> choices;
  for (int k = 0; k <= kProbeSteps; ++k)
  {
    probe.SetParam(index, static_cast<float>(k) / kProbeSteps);
    std::string text = probe.ParamDisplay(index);
    bool seen = false;
    for (const ParamChoice& c : choices)
      seen = seen || c.text == text;
    if (seen)
      continue;
    // Exactly 32 distinct texts still make a list; the 33rd abandons the walk, and the empty
    // result tells ResolveValue the parameter is continuous.
    if (choices.size() == kMaxChoices)
      return {};
    // Keeps the first step that shows the text: if the display changes at 0.5, the second entry
    // comes from k = 500.
    choices.push_back({text, probe.GetParam(index)});
  }
  return choices;
}

std::string JoinChoices(const std::vector<ParamChoice>& choices, const char* separator)
{
  std::string out;
  for (size_t i = 0; i < choices.size(); ++i)
    out += (i ? separator : "") + choices[i].text;
  return out;
}

bool ResolvePreset(SettingsProbe& probe, const std::string& wanted, const char* listHint, int& program,
                   std::string& error)
{
  // An all-digit word is always an index, so a preset whose name is only digits can't be reached
  // by that name.
  const bool digits = !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  if (digits)
  {
    const long index = std::strtol(wanted.c_str(), nullptr, 10);
    // Nine digits reach at most 999999999, which fits a 32-bit long and the cast to int below;
    // longer words are refused even when leading zeros make them small.
    if (wanted.size() > 9 || index >= probe.ProgramCount())
    {
      error = "unknown preset " + wanted + " (presets are numbered 0 to " +
              std::to_string(probe.ProgramCount() - 1) + ")";
      return false;
    }
    program = static_cast<int>(index);
    return true;
  }
  for (int i = 0; i < probe.ProgramCount(); ++i)
    if (strcasecmp(probe.ProgramName(i).c_str(), wanted.c_str()) == 0)
    {
      program = i;
      return true;
    }
  error = "unknown preset '" + wanted + "' (" + listHint + ")";
  return false;
}

bool ResolveValue(SettingsProbe& probe, const ParamSetting& setting, ResolvedValue& out, std::string& error)
{
  // -1 doubles as "not found" and as the loop's condition, so the first parameter with a matching
  // name wins.
  out.index = -1;
  for (int i = 0; i < probe.ParamCount() && out.index < 0; ++i)
    if (strcasecmp(probe.ParamName(i).c_str(), setting.name.c_str()) == 0)
      out.index = i;
  if (out.index < 0)
  {
    error = "unknown parameter '" + setting.name + "' (parameters: " + ParamNames(probe) + ")";
    return false;
  }
  const std::string name = probe.ParamName(out.index);

  double number = 0.0;
  if (ParseDecimal(setting.value.c_str(), number))
  {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(number >= 0.0 && number <= 1.0))
    {
      error = "value out of range: " + name + "=" + setting.value + " (0 to 1)";
      return false;
    }
    out.normalised = static_cast<float>(number);
    return true;
  }

  // Reached only by values that don't parse as numbers: "1" means the top of the range even if
  // some choice displays "1".
  const std::vector<ParamChoice> choices = ProbeChoices(probe, out.index);
  for (const ParamChoice& c : choices)
    if (strcasecmp(c.text.c_str(), setting.value.c_str()) == 0)
    {
      out.normalised = c.normalised;
      return true;
    }
  if (choices.empty())
    error = "invalid value for " + name + ": '" + setting.value + "' (a number from 0 to 1)";
  else
    error = "unknown value '" + setting.value + "' for " + name + " (values: " + JoinChoices(choices, ", ") + ")";
  return false;
}
