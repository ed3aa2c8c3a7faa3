#pragma once
// The command line of orvanne, the standalone amp.

#include <string>
#include <vector>

#include "ParamSettings.h"

struct StandaloneOptions
{
  std::string clientName = "Orvanne";    // --name
  bool connect = true;                   // off with --no-connect
  bool headless = false;                 // --headless
  std::string preset;                    // --preset NAME|INDEX
  std::vector<ParamSetting> settings;    // --set NAME=VALUE, in command-line order
  std::string statePath;                 // --state; empty: the per-user state file
  bool help = false;
  bool version = false;
};

// Parses argv into `options`; on a malformed command line prints one error line and answers
// false (the caller exits with the usage status).
bool ParseStandaloneOptions(int argc, char** argv, StandaloneOptions& options);

void PrintStandaloneHelp();
