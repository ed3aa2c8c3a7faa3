#pragma once
// The 4-lane build of the block kernel, compiled for AVX2 in its own translation unit; called only
// once AmpKernelUsable(AmpKernel::Avx2) has said yes.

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
