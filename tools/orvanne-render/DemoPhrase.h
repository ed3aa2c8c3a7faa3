#pragma once
// A short, always identical DI guitar phrase for trying the amp without a recording:
// plucked strings (Karplus-Strong) playing a few strummed chords and single notes.

#include <vector>

constexpr int kDemoSampleRate = 48000;

// Mono samples at `sampleRate`, peaking at -12 dBFS like a typical DI recording (they
// peak between -18 and -6 dBFS), which keeps the amp's presets below full scale.
std::vector<double> SynthesiseDemoPhrase(int sampleRate);
