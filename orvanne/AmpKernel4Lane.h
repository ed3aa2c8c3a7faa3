#pragma once
// The 4-lane builds of the block kernel, each compiled for its instruction set from
// AmpKernel4Lane.cpp; each called only once AmpKernelUsable has said yes for it.

#include "FilterBank.h"

// The block's fixed gains, worked out by the caller so that this translation unit calls none of
// the header's inline helpers with external linkage.
struct ChainGains
{
  double level;
  double clip;
  double doubleClip;
  double highGain;
};

// ProcessAmpBlock for frames > 0, FlushDecayedMemories included.
void RunAmpBlockAvx2(FilterBank& bank, AmpChannel channel, const ChainGains& gains,
                     const double* in0, const double* in1, double* out0, double* out1, int frames);
void RunAmpBlockAvx512(FilterBank& bank, AmpChannel channel, const ChainGains& gains,
                       const double* in0, const double* in1, double* out0, double* out1,
                       int frames);
