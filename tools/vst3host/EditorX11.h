#pragma once
// vst3host's editor mode (native builds): the controller's view shown as the child of a top-level
// X11 window of the host's, the way a Linux VST3 host shows it. The host is the view's frame and
// its run loop: the view registers its X connection's file descriptor and its timers, and the
// host's loop calls them back on this thread (the view has no thread of its own).
//
// Script: one action per line, '#' starts a comment; coordinates are editor pixels.
//   wait TICKS            run the loop until the view's timers have fired TICKS times
//   click X Y [right]     pointer to (X, Y), press and release (real input through XTEST)
//   drag X Y DX DY [STEPS]  press at (X, Y), move by (DX, DY) in STEPS steps (default 8), release
//   screenshot FILE       write the view's pixels as a PNG (at the view's current size)
//   scale FACTOR          give the open view that content scale (it asks the frame for its size)
//   params                print every parameter as param.ID.value=... and param.ID.display=...
//   print TEXT            echo "editor.print TEXT"
// After opening and after each action the host makes sure by round trips that the server has
// made the input's events and handed them to the view's connection, then runs its loop until the
// view's timers have fired three times: the view has then handled the input and painted.
// A view that registers no timer, or a state that never comes within 20 s, fails the run. After
// the script the view is removed and released; the host reports whether its window and every
// handler and timer it registered went with it.

#include "Vst3Instance.h"

#include <string>

// 0 when the view opened, every action ran and the view left nothing behind; 1 otherwise (the
// reason goes to stderr). `script` is a file path; empty: open, settle, close. A `scale` above 0
// is given to the view's content-scale support before the host asks for its size.
int RunEditor(Vst3Instance& instance, const std::string& script, float scale);
