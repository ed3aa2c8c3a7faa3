#pragma once
// Output files appear whole or not at all, through the core's AtomicFile; a signal that ends the
// program removes the temporary files still being written.

#include <string>
#include <vector>

#include "core/AtomicFile.h"

// How many outputs may be written at once (one per render running in parallel, and the
// files saved besides).
constexpr int kMaxPendingOutputs = 256;

// Refuses `path` when it is one of `inputs` (even with --force), when it exists and `force` is
// off, or when it is not a regular file. Prints the reason.
bool CheckOutputPath(const std::string& path, const std::vector<std::string>& inputs, bool force);

class OutputFile
{
public:
  OutputFile() = default;
  ~OutputFile(); // removes the temporary file unless Commit() succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `finalPath`; prints the reason on failure.
  bool Create(const std::string& finalPath);
  int Descriptor() const { return mFile.Descriptor(); }
  // Appends `bytes`; prints the reason on failure.
  bool Write(const std::vector<unsigned char>& bytes);

  // Flushes, closes and renames the temporary file to its final name; prints the reason on
  // failure.
  bool Commit();

  // Removes the temporary files being written, from a signal handler.
  static void RemovePendingFromSignal();

private:
  void Discard();
  void ReleaseSlot();

  AtomicFile mFile;
  std::string mFinalPath;
  int mSlot = -1; // where a signal handler finds the temporary file; -1: none
};

// Writes `bytes` to `path` through an OutputFile.
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
