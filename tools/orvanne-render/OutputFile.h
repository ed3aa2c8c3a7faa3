#pragma once
// Output files appear whole or not at all: everything is written to a temporary file in the
// output's own directory (so the final rename stays on one file system) and renamed into place
// only once complete.

#include <string>
#include <vector>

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
  int Descriptor() const { return mFd; }

  // Flushes, closes and renames the temporary file to its final name.
  bool Commit();

  // Removes the temporary files being written, from a signal handler.
  static void RemovePendingFromSignal();

private:
  void Discard();
  void ReleaseSlot();

  int mFd = -1;
  std::string mTempPath;
  std::string mFinalPath;
  int mSlot = -1; // where a signal handler finds mTempPath; -1: none
};

// Writes `bytes` to `path` through an OutputFile.
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
