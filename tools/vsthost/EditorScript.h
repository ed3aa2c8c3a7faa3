#pragma once
// What the Windows and the X11 editor modes share: the script's run from opening to the final
// parameter report, its output lines, and the parameter report itself (EditorMode.h describes
// the script).

#include <string>

#include "EditorMode.h"
#include "ScriptLines.h"

// One editor mode's window and input.
class ScriptedEditor
{
public:
  virtual ~ScriptedEditor() = default;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // Keeps the host's loop running (and the editor idled) for the given time.
  virtual void Idle(int milliseconds) = 0;
  // One script line; false, with the reason on stderr, when it cannot be run.
  virtual bool Run(const std::string& line, int lineNumber) = 0;
};

// Reads the script, opens the editor, runs every line (or idles when there is no script), closes
// the editor and prints the parameters: 0 when all of it worked, 1 otherwise.
int RunEditorScript(AEffect* effect, const EditorModeOptions& options, ScriptedEditor& editor);

// Asks the plug-in for its editor's size and reports it as editor.rect=...; false, with the
// reason on stderr, when it has none.
bool QueryEditorRect(AEffect* effect, int& width, int& height);
// Every parameter as param.N.value=... and param.N.display=...
void ReportParams(AEffect* effect);
// The host's scale hint with `factor` (a decimal text); reported as editor.scale=REPLY. False
// when the text is not a number.
bool SendScaleHint(AEffect* effect, const std::string& factor);
// The keys the "key" action names, in the order each mode lists its own key codes for them:
// return, escape, tab, up, down, left, right, space, backspace, delete, home, end. -1 for
// another name.
constexpr int kScriptKeyCount = 12;
int ScriptKeyIndex(const std::string& name);
