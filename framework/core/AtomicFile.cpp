#include "core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "core/Platform.h"

namespace
{
// A name is taken only by another writer's temporary file of the same target, so a few tries
// outlast any clash.
constexpr int kMaxNameAttempts = 100;

// Where the directory part of `path` ends; npos when it has none. Windows takes both separators.
size_t LastSeparator(const std::string& path)
{
  const char separators[] = {'/', platform::PathSeparator(), '\0'};
  return path.find_last_of(separators);
}

unsigned NameNumber()
{
  // The counter and the clock keep names apart even where no random device can be opened (a
  // sandbox); the exclusive creation settles any clash that is left.
  static std::atomic<unsigned> counter{0};
  unsigned number = counter.fetch_add(0x9E3779B9u) ^
                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  try
  {
    number ^= std::random_device()();
  }
  catch (...)
  {
  }
  return number;
}
} // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create(const std::string& path)
{
  Discard();
  const size_t at = LastSeparator(path);
  const size_t nameStart = at == std::string::npos ? 0 : at + 1;
  const std::string prefix = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".";
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt)
  {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", NameNumber());
    std::string temporary = prefix + suffix;
    const int fd = platform::CreateNewFile(temporary);
    if (fd >= 0)
    {
      mFd = fd;
      mPath = path;
      mTemporary = std::move(temporary);
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

bool AtomicFile::Write(const void* data, size_t size)
{
  if (mFd < 0)
  {
    errno = EBADF;
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const long n = platform::WriteSome(mFd, bytes, size);
    if (n <= 0)
    {
      if (n == 0)
        errno = EIO;
      // Gone at once, so that no later Commit can put a part of the contents in place.
      Discard();
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit()
{
  if (mFd < 0)
  {
    errno = EBADF;
    return false;
  }
  const bool flushed = platform::FlushFile(mFd);
  int error = errno;
  const bool closed = platform::CloseFile(mFd);
  mFd = -1;
  if (flushed && !closed)
    error = errno;
  if (flushed && closed)
  {
    if (platform::MoveFileOver(mTemporary, mPath))
    {
      mTemporary.clear();
      platform::FlushDirectory(DirectoryOf(mPath));
      return true;
    }
    error = errno;
  }
  Discard();
  errno = error;
  return false;
}

void AtomicFile::Discard()
{
  // Keeps errno for the caller that reports the failure which led here.
  const int error = errno;
  if (mFd >= 0)
    platform::CloseFile(mFd);
  mFd = -1;
  if (!mTemporary.empty())
    platform::RemoveFile(mTemporary);
  mTemporary.clear();
  errno = error;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
  AtomicFile file;
  return file.Create(path) && file.Write(data, size) && file.Commit();
}

std::string DirectoryOf(const std::string& path)
{
  const size_t at = LastSeparator(path);
  if (at == std::string::npos)
    return ".";
  return path.substr(0, at == 0 ? 1 : at);
}

bool MakeDirectories(const std::string& path)
{
  if (platform::MakeDirectory(path))
    return true;
  const size_t at = LastSeparator(path);
  // A root, or a name with no directory part: there is nothing above it to make.
  if (at == std::string::npos || at == 0)
    return false;
  return MakeDirectories(path.substr(0, at)) && platform::MakeDirectory(path);
}
