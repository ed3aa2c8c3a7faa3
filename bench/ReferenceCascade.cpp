/*
 * Carries each frame through input clean-up, network, level gain and tone stage in turn, after one
 * flush of the bank's decayed memories per block.
 */
#include "ReferenceCascade.h"

double CascadeSample(FilterBank& f, const AmpSettings& settings, double in0, double in1)
{
  const double s = SanitizeInput(in1 + in0);
  return ToneOutput(f, NetworkOutput(f, settings.channel, s, settings.drive) * settings.levelGain);
}

void ProcessAmpBlockReference(FilterBank& f, const AmpSettings& settings, const double* in0,
                              const double* in1, double* out0, double* out1, int frames)
{
  if (frames <= 0)
    return;
  FlushDecayedMemories(f);
  for (int i = 0; i < frames; ++i)
  {
    const double t = CascadeSample(f, settings, in0[i], in1[i]);
    // Both inputs of this frame are already read, so processing in place works.
    out0[i] = t;
    out1[i] = t;
  }
}
