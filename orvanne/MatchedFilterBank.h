#pragma once
// The amp's filter bank for running at two or four times the host's rate (Quality High and
// Best), made to sound within the audio band as the bank designed at the host's rate does.
//
// The same designs at a higher rate do not sound the same. The bilinear sections warp the
// frequency axis less, so the host-rate low-passes' zeros at the host's half rate, which take
// 2-3 dB off 10 kHz, are gone. The one-pole sections lag more, by (factor - 1) / 2 samples of
// the high rate, than the bilinear ones around them; the Clean channel's two paths nearly cancel
// around 900 Hz, and that shift of their phases made the notch there up to 6.6 dB (High) and
// 13 dB (Best) shallower than at Normal. Matched, the quiet Clean response stays within 0.6 dB
// of Normal's below 10 kHz at every setting (tests/dsp/QualityTest.cpp).
//
// So every chain of biquads between the clippers is fitted (BiquadFit), section by section, to
// the host-rate chain: each section to what the chain up to it should give over what the
// sections before it already give, so that each takes up what the earlier fits left. The clip
// path's first section leads by the one-poles' extra lag, and its last section takes up the
// difference the one-poles leave: A0's, and that of B0's high-passed part through the clipper's
// slope at zero, at the default Drive. The fits weigh most the band where the Clean channel's
// paths cancel, less the top octave, and little what lies above 20 kHz.
//
// The tone controls (sections 8 and 10) keep their plain designs at the high rate: they are
// redesigned while they glide, too often for a fit, and at their centre they are flat at every
// rate (at their ends within 0.4 dB of the host-rate ones below 10 kHz).
//
// A fit that comes out unstable, or no closer than the plain design, leaves the plain design in
// its place, and the following sections are fitted to what the chain then gives.

#include "FilterBank.h"

// Clears the bank and designs every used section for `factor` (2 or 4) times `hostRate`, the
// fixed ones matched to their host-rate designs. It takes about 0.6 ms, so it belongs where the
// rate is set, not in a block.
void DesignMatchedFilterBank(FilterBank& bank, double hostRate, int factor, double low,
                             double high);
