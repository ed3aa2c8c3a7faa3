#pragma once
// The float callbacks' conversions between the host's 32-bit samples and the 64-bit ones the
// plug-in processes. They run once per channel per block on the audio thread, so they go four
// samples at a time where the processor allows; the results equal those of the plain per-sample
// casts (widening is exact, narrowing rounds to nearest either way, sums are single precision).

void WidenSamples(const float* source, double* target, int frames);
void NarrowSamples(const double* source, float* target, int frames);
void AccumulateSamples(const double* source, float* target, int frames);
