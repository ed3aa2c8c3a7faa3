/*
 * Sums both inputs to one signal, feeds it to three parallel stages on Dirty or two on the other
 * channel, then scales and tone-filters their sum. The filter memories in the bank carry over
 * between frames, so frames must run in order.
 */
#include "ReferenceCascade.h"

double CascadeSample(FilterBank& f, const AmpSettings& settings, double in0, double in1)
{
  const double s = SanitizeInput(in1 + in0);
  const double F = Step(f, kInputLowPass, s) + kTiny;
  double m;
  if (settings.channel == AmpChannel::Dirty)
  {
    const double a = HighGainStage(f, s, HighGainGain(settings.drive));
    const double b = ClipStage(f, F, kDirtyClipGain, true);
    const double c = DoubleClipStage(f, F, DoubleClipGain(settings.drive));
    // Floating-point addition is not associative; regrouping could change the last bit.
    m = ((b + a) + c) * settings.levelGain;
  }
  else
  {
    const double d = CleanDirectStage(f, s);
    const double b = ClipStage(f, F, CleanClipGain(settings.drive), false);
    m = (b + d) * settings.levelGain;
  }
  double t = Step(f, kToneLow, m) + kTiny;
  t = Step(f, kToneHigh, t) + kTiny;
  return ToneChain(f, t);
}

void ProcessAmpBlockReference(FilterBank& f, const AmpSettings& settings, const double* in0,
                              const double* in1, double* out0, double* out1, int frames)
{
  // An empty block returns before the flush and leaves the memories untouched.
  if (frames <= 0)
    return;
  FlushDecayedMemories(f);
  for (int i = 0; i < frames; ++i)
  {
    const double t = CascadeSample(f, settings, in0[i], in1[i]);
    out0[i] = t;
    out1[i] = t;
  }
}
