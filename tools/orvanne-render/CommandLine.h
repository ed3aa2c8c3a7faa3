#pragma once
// What the user asked for, parsed from argv. Parsing checks the form of every option and the
// ranges that do not depend on the plug-in; names of parameters and presets are checked later
// against the loaded plug-in.

#include "ParamSettings.h"

#include <string>
#include <vector>

// Renders at once, at most.
constexpr int kMaxJobs = 256;

enum class SampleFormat
{
  Keep, // the input's own sample format, or the nearest one the output format can hold
  Pcm8,
  Pcm16,
  Pcm24,
  Pcm32,
  Float,
  Double,
};

struct Options
{
  std::vector<std::string> inputs;
  std::string output;     // -o
  std::string outDir;     // --out-dir
  std::string pluginPath; // --plugin; empty: next to the executable, then where an install puts it
  std::string preset;     // --preset NAME|INDEX
  std::vector<ParamSetting> settings; // --set NAME=VALUE, in command-line order
  std::string stateIn;    // --state
  std::string stateOut;   // --save-state
  std::string fxbIn;      // --fxb, applied after --state
  std::string fxpIn;      // --fxp, applied after --fxb
  std::string fxpOut;     // --save-fxp
  std::string fxbOut;     // --save-fxb
  std::string demoDir;    // --demo
  std::string snapshot;   // --snapshot PNG
  int blockSize = 512;
  int oversample = 1; // the plug-in runs at this multiple of the file's rate
  int jobs = 0;       // renders at once; 0 until the command line is read, then at least 1
  int precision = 32;
  double tailSeconds = 0.0;
  SampleFormat bits = SampleFormat::Keep;
  int scalePercent = 100; // --scale: the snapshot's panel size
  bool about = false; // --about: the snapshot shows the information panel
  bool list = false;
  bool force = false;
  bool help = false;
  bool version = false;
};

// Parses argv into `options`. On a malformed command line prints one error line and returns
// false; the caller exits with the usage status.
bool ParseCommandLine(int argc, char** argv, Options& options);

// The files written besides the renders (--save-state, --save-fxp, --save-fxb), with their
// options' names; empty ones left out.
struct SavedFile
{
  enum Kind
  {
    State,
    Program,
    Bank,
  };
  Kind kind;
  const char* option;
  std::string path;
};
std::vector<SavedFile> SavedFiles(const Options& options);

void PrintHelp();
