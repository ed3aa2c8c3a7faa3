/*
 * Finds, reads and writes the file that holds the settings. Reading tells a missing file from one
 * that failed, and reports only the latter; writing goes through an atomic replacement.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Messages.h"
#include "core/AtomicFile.h"
#include "core/Platform.h"

namespace
{
// Far above any state the product writes; a larger file is not one.
constexpr size_t kMaxStateBytes = 1 << 20;
} // namespace

std::string DefaultStatePath()
{
  const std::string config = platform::UserConfigDirectory();
  // An empty result means there is nowhere to keep the settings, and callers must test for it.
  return config.empty() ? config : config + "/orvanne/state";
}

StateRead ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    // No file yet is the normal first run, so nothing is printed.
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
    // A signal that interrupts the read is no error; the read is tried again.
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
    // Checked after each block, so at most 4096 bytes beyond the limit are ever held. Exactly
    // 1048576 bytes still pass. After a failure `bytes` may hold part of the file, so use it only
    // on Read.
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
  const std::string dir = DirectoryOf(path);
  if (makeDirectory && !MakeDirectories(dir))
    return Fail("cannot make the directory '%s' for the state: %s", dir.c_str(), std::strerror(errno));
  if (!WriteFileAtomically(path, bytes.data(), bytes.size()))
    return Fail("cannot save the state to '%s': %s", path.c_str(), std::strerror(errno));
  return true;
}
