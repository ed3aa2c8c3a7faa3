#pragma once
// The soft bypass of a plug-in core. Bypassed, each output fades to its input (output i to input
// i, silence where there is no input i) and is then the input exactly; the processing keeps
// running underneath, so that when the bypass ends the output fades back to exactly what an
// uninterrupted run gives. The dry path is delayed by the processing's latency, so that both
// stay aligned. Not a parameter: hosts switch it, programs and state do not hold it.

#include <atomic>
#include <vector>

class ISoftBypass
{
public:
  // Each fade, in and out: well inside the 50 ms hosts allow for a bypass to take hold, and long
  // enough that crossfading a distorted signal with its clean input makes no click.
  static constexpr double kFadeSeconds = 0.02;

  // Room for `channels` outputs of up to `frames` each; allocates, so never on the audio thread.
  // A block longer than the room is processed as if not bypassed.
  void Reserve(int channels, int frames);
  // The dry path's delay in frames (the latency the plug-in reports); starts the delay line from
  // silence. A negative delay counts as none. Allocates only beyond the room ReserveDelay made.
  void SetDelay(int frames);
  // Room for delays up to `frames` (allocates, so never on the audio thread), so that a plug-in
  // whose latency changes while audio runs changes it without allocating.
  void ReserveDelay(int frames);
  int Delay() const { return mDelay; }

  void Set(bool bypassed, double sampleRate);
  // Also read by an editor's thread.
  bool Bypassed() const { return mBypassed.load(std::memory_order_relaxed); }

  // Whether blocks must take their dry input before the processing and be mixed after it: while
  // bypassed or fading, and always with a delay, whose line must hear every input.
  bool NeedsDry() const { return mDelay > 0 || Mixing(); }
  // Before the processing, which may then overwrite the inputs (in place).
  void TakeDry(double* const* inputs, int nInputs, int frames);
  // After the processing, over its outputs.
  void Mix(double* const* outputs, int nOutputs, int frames);

private:
  bool Mixing() const { return Bypassed() || mPosition > 0; }

  std::atomic<bool> mBypassed{false};
  // 0: the processing alone; mFadeFrames: the dry input alone.
  int mPosition = 0;
  int mFadeFrames = 1;
  int mFrames = 0;
  std::vector<std::vector<double>> mDry;
  int mDelay = 0;
  int mDelayRoom = 0;
  int mDelayAt = 0;
  std::vector<std::vector<double>> mDelayLines;
};
