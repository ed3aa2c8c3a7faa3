#pragma once
// --preset NAME|INDEX and --set NAME=VALUE as the command-line programs take them: the form of a
// setting, and the names, display texts and program names it is checked against, read from
// whatever answers for the plug-in (a VST instance in orvanne-render, the linked product in the
// standalone program).

#include <string>
#include <vector>

struct ParamSetting
{
  std::string name;
  std::string value;
};

// Splits NAME=VALUE at its first '='; false when there is none or the name is empty.
bool ParseParamSetting(const std::string& text, ParamSetting& out);

// What resolving a setting asks of the plug-in. Probing walks a parameter across its range, so the
// probe is a scratch instance, never the one that plays.
class SettingsProbe
{
public:
  virtual int ParamCount() const = 0;
  virtual std::string ParamName(int index) = 0;
  virtual std::string ParamDisplay(int index) = 0;
  virtual float GetParam(int index) = 0;
  virtual void SetParam(int index, float normalised) = 0;
  virtual int ProgramCount() const = 0;
  virtual std::string ProgramName(int index) = 0;

protected:
  ~SettingsProbe() = default;
};

// One value of a text parameter, with the position the plug-in reports once set there.
struct ParamChoice
{
  std::string text;
  float normalised;
};

// The distinct texts a parameter shows across its range, in order; empty for a continuous one.
std::vector<ParamChoice> ProbeChoices(SettingsProbe& probe, int index);
std::string JoinChoices(const std::vector<ParamChoice>& choices, const char* separator);

struct ResolvedValue
{
  int index;
  float normalised;
};

// Each answers whether the name (and value) was found; when not, `error` says why in one line
// that names what would have been accepted. A preset name that matches none ends with
// `listHint`, where the program tells how to see the names ("try --list").
bool ResolvePreset(SettingsProbe& probe, const std::string& wanted, const char* listHint, int& program,
                   std::string& error);
bool ResolveValue(SettingsProbe& probe, const ParamSetting& setting, ResolvedValue& out, std::string& error);
