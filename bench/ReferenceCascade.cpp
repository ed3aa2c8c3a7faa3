#include "ReferenceCascade.h"

void ProcessAmpBlockReference(FilterBank& f, const AmpSettings& settings, const double* in0,
                              const double* in1, double* out0, double* out1, int frames)
{
  const double level = settings.levelGain;
  const double drive = settings.drive;
  for (int i = 0; i < frames; ++i)
  {
    const double s = SanitizeInput(in1[i] + in0[i]);
    const double F = Step(f, kInputLowPass, s) + kTiny;
    double m;
    if (settings.channel == AmpChannel::Dirty)
    {
      const double a = HighGainStage(f, s, HighGainGain(drive));
      const double b = ClipStage(f, F, kDirtyClipGain, true);
      const double c = DoubleClipStage(f, F, DoubleClipGain(drive));
      m = ((b + a) + c) * level;
    }
    else
    {
      const double d = CleanDirectStage(f, s);
      const double b = ClipStage(f, F, CleanClipGain(drive), false);
      m = (b + d) * level;
    }
    double t = Step(f, kToneLow, m) + kTiny;
    t = Step(f, kToneHigh, t) + kTiny;
    t = ToneChain(f, t);
    out0[i] = t;
    out1[i] = t;
  }
}
