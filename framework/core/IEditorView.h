#pragma once
// What the plug-in core needs of an editor it owns, whatever draws it: mirroring parameter values
// into it, preparing it once, its size, and its window's life cycle on the host's user-interface
// thread. The editor model (framework/graphics) implements it, so the core includes no editor.

class IEditorView
{
public:
  virtual ~IEditorView() = default;

  // Mirrors a parameter value into every control bound to it. Runs on whatever thread the host
  // changes parameters on, under the plug-in lock; the draw pass runs concurrently without it.
  // It waits for no slow work of the editor's: a panel being rebuilt at another size holds the
  // editor's lock only to swap the new controls in, and they show the values mirrored meanwhile.
  virtual void ShowParamValue(int paramIndex, double value, bool normalised) = 0;
  virtual void PrepareSurfaces() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Whether OpenEditorWindow can make a window here at all; an adaptor announces an editor to
  // the host only when it can.
  virtual bool SupportsWindow() const = 0;
  // Null when no window could be (or can be) made.
  virtual void* OpenEditorWindow(void* parent) = 0;
  virtual void CloseEditorWindow() = 0;
  // The host's idle call while the window is open, on the thread that opened it.
  virtual void IdleEditorWindow() = 0;
  // For hosts that run the window's events and timers in their own loop (a VST3 host on Linux):
  // the file descriptor that becomes readable when the open window has events (-1 for none),
  // and how often it wants IdleEditorWindow for its redraw tick.
  virtual int WindowEventDescriptor() const { return -1; }
  virtual int IdleIntervalMs() const { return 40; }

  // The host's scale hint (1.0 is the panel at 100 %); an editor of one size ignores it.
  virtual void SetHostScale(double /*factor*/) {}
  // The size in percent the player chose for this instance (0: none), which the plug-in keeps in
  // its state, and that choice coming back from a saved state.
  virtual int PlayerScale() const { return 0; }
  virtual void RestorePlayerScale(int /*percent*/) {}
};
