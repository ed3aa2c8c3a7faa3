#pragma once
// The file the standalone amp keeps its settings in between runs: the product's state bytes, the
// same a plug-in host saves (orvanne-render --state reads it). It is replaced whole, through a
// temporary file renamed over it, so an interrupted write leaves the previous file.

#include <cstdint>
#include <string>
#include <vector>

// $XDG_CONFIG_HOME/orvanne/state, or ~/.config/orvanne/state; empty when neither variable names
// an absolute directory.
std::string DefaultStatePath();

enum class StateRead
{
  Read,
  Missing,
  Failed, // reported
};
StateRead ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes);

// Makes the directory first when `makeDirectory`; reports a failure and answers false.
bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes, bool makeDirectory);
