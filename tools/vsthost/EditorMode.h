#pragma once
// The test host's editor mode: a top-level window that hosts the plug-in's editor as its child
// the way a real host does (effEditGetRect, effEditOpen, a loop calling effEditIdle,
// effEditClose), runs scripted input against it and reports what happened. Windows builds use a
// Win32 window and SendInput; native builds an X11 window (the parent's id as the pointer, the
// host's own Display* in `value`, as Ardour passes it) and XTEST.
//
// Script: one action per line, '#' starts a comment; coordinates are editor pixels.
//   wait TICKS               run the message loop until the editor's timer has ticked TICKS times
//                            (natively: TICKS idle calls; none for a host that never idles)
//   move X Y                 pointer to (X, Y) (real input through SendInput or XTEST)
//   down [right] / up [right]  press / release the left (or right) button where the pointer is
//   click X Y [right]        move, press, release
//   dblclick X Y             two left clicks within the double-click time
//   drag X Y DX DY [STEPS]   press at (X, Y), move by (DX, DY) in STEPS steps (default 8), release
//   wheel X Y DELTA          a wheel message over (X, Y), DELTA in 1/120 notches
//   type TEXT                the rest of the line, typed character by character
//   key NAME [COUNT]         return, escape, tab, up, down, left, right, space, backspace,
//                            delete, home, end, or one character; pressed COUNT times (default 1)
//   entry                    report the value-entry box: "editor.entry ..." or "editor.entry none"
//   click-entry              click into the middle of the value-entry box (it takes the focus)
//   pick-entry INDEX [COUNT] drop the value-entry list and click its entry INDEX (natively the
//                            list's rows are its height / COUNT when COUNT is given)
//   screenshot FILE          write the editor area as a PNG (pixels the screen shows)
//   params                   print every parameter as param.N.value=... and param.N.display=...
//   reopen                   effEditClose, then effEditOpen into the same window
//   scale FACTOR             the host's scale hint (effVendorSpecific 'PreS' 'AeCs', the factor
//                            in opt) to the open editor: "editor.scale=REPLY"
//   print TEXT               echo "editor.print TEXT" (markers in the output)
// After each action the host runs its message loop until the editor's own timer has ticked three
// times (natively: it makes sure by round trips that the server has made the input's events and
// handed them to the editor's connection, then idles the editor three times; a host that never
// idles stops after the round trips, its editor showing what the server paints from the window's
// background). Opening waits the same way, after the editor's window is shown. The input has then
// been handled and its effects painted, however long a loaded machine takes. A timer or window
// that stays silent for 20 s fails the run. After the script the editor is closed and the
// parameters are printed once more.

#include <functional>
#include <string>

#include "VstAbi.h"

// What the host does when the plug-in asks for another window size (audioMasterSizeWindow):
// set by the editor mode while its window is open, answering whether it resized.
extern std::function<bool(int width, int height)> gSizeWindow;

struct EditorModeOptions
{
  std::string script; // action script file (a Unix path under Wine); empty: open, idle, close
  int idleMs = 500;   // how long the editor idles when there is no script
  int idleHz = 50;    // natively: effEditIdle calls a second; 0 never idles the editor
};

// 0 when the editor opened and every action ran; 1 otherwise (the reason goes to stderr).
int RunEditorMode(AEffect* effect, const EditorModeOptions& options);
