#include "StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Messages.h"
#include "core/Platform.h"

namespace
{
// Far above any state the product writes; a larger file is not one.
constexpr size_t kMaxStateBytes = 1 << 20;

std::string Directory(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir)
{
  struct stat st;
  if (stat(dir.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode);
  if (!MakeDirectories(Directory(dir)))
    return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
  while (size > 0)
  {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
} // namespace

std::string DefaultStatePath()
{
  const std::string config = platform::UserConfigDirectory();
  return config.empty() ? config : config + "/orvanne/state";
}

StateRead ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    if (errno == ENOENT)
      return StateRead::Missing;
    Fail("cannot read the state file '%s': %s", path.c_str(), std::strerror(errno));
    return StateRead::Failed;
  }
  bytes.clear();
  uint8_t buffer[4096];
  bool ok = true;
  for (;;)
  {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      ok = Fail("cannot read the state file '%s': %s", path.c_str(), std::strerror(errno));
      break;
    }
    if (n == 0)
      break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > kMaxStateBytes)
    {
      ok = Fail("ignoring the state file '%s': it is too large to be a state", path.c_str());
      break;
    }
  }
  close(fd);
  return ok ? StateRead::Read : StateRead::Failed;
}

bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes, bool makeDirectory)
{
  const std::string dir = Directory(path);
  if (makeDirectory && !MakeDirectories(dir))
    return Fail("cannot make the directory '%s' for the state: %s", dir.c_str(), std::strerror(errno));
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    return Fail("cannot save the state to '%s': %s", path.c_str(), std::strerror(errno));
  // Written and flushed to the disk before it takes the name, so the name never points at a
  // file that is not whole.
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0)
  {
    const int error = written && closed ? errno : writeError;
    unlink(temporary.c_str());
    return Fail("cannot save the state to '%s': %s", path.c_str(), std::strerror(error));
  }
  return true;
}
