#pragma once
// The sound-file commands both test hosts offer besides processing: writing the test signal and
// comparing two renders. Each prints its result line on stdout and its failure on stderr, named
// by `tool`.

#include <string>

// Two sines and a step per channel at `sampleRate`, written as 64-bit float WAV data.
bool WriteTestTone(const std::string& path, int frames, int channels, int sampleRate, const char* tool);

// Compares two sound files sample by sample ("compare frames=... maxdiff=... nonfinite=..."); fails
// when their shapes differ or a sample differs by more than `tolerance`.
bool CompareSoundFiles(const std::string& aPath, const std::string& bPath, double tolerance, const char* tool);
