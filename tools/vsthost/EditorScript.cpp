/*
 * Holds what an editor host needs regardless of the window system: the script runner, queries to
 * the plug-in and the list of key names. RunEditorScript drives a host through the ScriptedEditor
 * interface in a fixed order: open, run the lines or idle, close, report the parameters.
 */
#include "EditorScript.h"

#include "core/NumberText.h"

#include <cstdio>
#include <fstream>
#include <vector>

bool QueryEditorRect(AEffect* effect, int& width, int& height)
{
  ERect* rect = nullptr;
  if (!effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) || !rect)
  {
    fprintf(stderr, "vsthost: the plug-in reports no editor rectangle\n");
    return false;
  }
  // The rectangle belongs to the plug-in, which answers with a pointer to it; it is read here and
  // not freed.
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  Say("editor.rect=%d,%d,%d,%d", rect->top, rect->left, rect->bottom, rect->right);
  return true;
}

std::function<bool(int, int)> gSizeWindow;

bool SendScaleHint(AEffect* effect, const std::string& factor)
{
  double value = 0.0;
  if (!ParseDecimal(factor.c_str(), value))
    return false;
  const VstIntPtr reply = effect->dispatcher(effect, effVendorSpecific, 0x50726553 /* 'PreS' */,
                                             0x41654373 /* 'AeCs' */, nullptr, static_cast<float>(value));
  Say("editor.scale=%lld", static_cast<long long>(reply));
  return true;
}

void ReportParams(AEffect* effect)
{
  for (int i = 0; i < effect->numParams; ++i)
  {
    char display[64] = {};
    effect->dispatcher(effect, effGetParamDisplay, i, 0, display, 0.0f);
    display[sizeof display - 1] = 0;
    Say("param.%d.value=%s", i, FixedText(effect->getParameter(effect, i), 6).c_str());
    Say("param.%d.display=%s", i, display);
  }
}

int ScriptKeyIndex(const std::string& name)
{
  // Callers index their own key tables with this position, so a change of order has to be made
  // there too.
  static const char* const names[kScriptKeyCount] = {"return", "escape",    "tab",    "up",
                                                     "down",   "left",      "right",  "space",
                                                     "backspace", "delete", "home",   "end"};
  for (int i = 0; i < kScriptKeyCount; ++i)
    if (name == names[i])
      return i;
  return -1;
}

// The script is read whole before Open, so an unreadable file fails without showing a window. The
// first failing line ends the script, yet Close and the final parameter report still run. Without
// any lines the editor idles instead.
int RunEditorScript(AEffect* effect, const EditorModeOptions& options, ScriptedEditor& editor)
{
  if (!effect)
    return 1;
  std::vector<std::string> lines;
  if (!options.script.empty())
  {
    std::ifstream file(options.script);
    if (!file)
    {
      fprintf(stderr, "vsthost: cannot read editor script %s\n", options.script.c_str());
      return 1;
    }
    for (std::string line; std::getline(file, line);)
      lines.push_back(line);
  }

  if (!editor.Open())
    return 1;
  bool ok = true;
  if (lines.empty())
    editor.Idle(options.idleMs);
  for (size_t i = 0; i < lines.size() && ok; ++i)
    ok = editor.Run(lines[i], static_cast<int>(i + 1));
  editor.Close();
  ReportParams(effect);
  return ok ? 0 : 1;
}
