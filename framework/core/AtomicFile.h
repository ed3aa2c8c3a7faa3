#pragma once
// A file replaced whole or not at all. The new contents go to a temporary file of their own beside
// the target (so the rename stays on one file system), which is flushed to the disk before it
// takes the target's name, so that neither a failure nor a crash or power cut at any moment
// leaves the name on a part-written file. Until Commit succeeds the target keeps its old
// contents; a failure, a Discard or the destructor removes the temporary file. Failures answer
// false with errno saying why, on Windows too.

#include <cstddef>
#include <string>

class AtomicFile
{
public:
  AtomicFile() = default;
  ~AtomicFile(); // discards unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `path`: ".<name>.<random>" in the same directory, a new file
  // (never an existing one or a link), with the permissions the umask allows any new file. The
  // directory must exist.
  bool Create(const std::string& path);
  // The temporary file's C library descriptor, for writers that take one; -1 when none is open.
  int Descriptor() const { return mFd; }
  const std::string& TemporaryPath() const { return mTemporary; }

  // Appends the whole of `data`.
  bool Write(const void* data, size_t size);
  // Flushes the file to the disk, closes it and renames it over the target.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

private:
  int mFd = -1;
  std::string mPath;
  std::string mTemporary;
};

// `size` bytes at `data` as the new contents of `path`, through an AtomicFile.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

// The directory `path` names a file in: "." when it has no directory part, the root for a file in
// the root.
std::string DirectoryOf(const std::string& path);

// Makes the directory `path` and those above it that are missing, each as platform::MakeDirectory
// does; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
