#pragma once
// The amp chain run the straightforward way: one sample at a time through every stage. It is the
// yardstick the shipped block kernel is measured against and must match bit for bit.

#include "FilterBank.h"

// One frame through the whole chain, nothing else.
double CascadeSample(FilterBank& bank, const AmpSettings& settings, double in0, double in1);

// A block of frames, with the same start-of-block flush as the shipped kernel.
void ProcessAmpBlockReference(FilterBank& bank, const AmpSettings& settings, const double* in0,
                              const double* in1, double* out0, double* out1, int frames);
