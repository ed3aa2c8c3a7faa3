/*
 * Writes each file under a hidden temporary name beside its target and renames it into place once
 * the data is on disk, so the final name never shows half a file. The order is Create, writing
 * through Descriptor, then Commit; an object destroyed without a successful Commit removes its
 * temporary file. A global table of pending names, shared by all threads, lets a signal handler do
 * the same. CheckOutputPath is a separate test to be made before any writing.
 */
#include "OutputFile.h"

#include "Paths.h"
#include "Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// The temporary files being written, kept where a signal handler can reach them without locks.
// A slot goes from free to claimed (its path being copied in) to active (the handler removes
// its file) and back to free.
enum SlotState
{
  kSlotFree,
  kSlotClaimed,
  kSlotActive,
};
// `path` may be read only while `state` is active; in the other states it can be stale or half
// written.
struct PendingSlot
{
  std::atomic<int> state{kSlotFree};
  char path[4096];
};
PendingSlot gPending[kMaxPendingOutputs];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

// A slot now holding `path`, or -1 when every slot is taken.
int ClaimSlot(const char* path, size_t size)
{
  for (int i = 0; i < kMaxPendingOutputs; ++i)
  {
    // Reset on each round because a failed exchange overwrites it with the state it found.
    int expected = kSlotFree;
    // The exchange lets exactly one thread take a free slot.
    if (gPending[i].state.compare_exchange_strong(expected, kSlotClaimed))
    {
      memcpy(gPending[i].path, path, size);
      // Activated only after the copy, so the handler cannot unlink a partly copied name.
      gPending[i].state.store(kSlotActive);
      return i;
    }
  }
  return -1;
}

// Device and inode together identify a file, so links and different spellings of a path are
// recognised.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/".
std::string DirectoryOf(const std::string& path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t CreationMode()
{
  // What open(..., 0666) would give: mkstemp() itself always creates 0600.
  mode_t mask = umask(0);
  // umask() reports the old mask only by setting a new one, so it is put back at once. A mask of
  // 022 yields 0644.
  umask(mask);
  return 0666 & ~mask;
}
} // namespace

bool CheckOutputPath(const std::string& path, const std::vector<std::string>& inputs, bool force)
{
  struct stat out;
  if (stat(path.c_str(), &out) != 0)
  {
    // A missing directory also ends here and passes.
    if (errno == ENOENT)
      return true;
    return Fail("cannot write '%s': %s", path.c_str(), strerror(errno));
  }
  // Inputs are compared before `force` is looked at, so --force cannot replace one.
  for (const std::string& input : inputs)
  {
    struct stat in;
    if (stat(input.c_str(), &in) == 0 && SameFile(in, out))
      return Fail("refusing to overwrite the input '%s'", input.c_str());
  }
  if (!S_ISREG(out.st_mode))
    return Fail("cannot write '%s': not a regular file", path.c_str());
  if (!force)
    return Fail("'%s' already exists (use --force to replace it)", path.c_str());
  return true;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& finalPath)
{
  mFinalPath = finalPath;
  // Same directory as the target, because rename() cannot cross file systems: "out/a.wav" is
  // written as "out/.a.wav." and six random characters.
  std::string pattern = DirectoryOf(finalPath) + "/." + BaseName(finalPath) + ".XXXXXX";
  if (pattern.size() >= sizeof gPending[0].path)
    return Fail("cannot write '%s': the path is too long", finalPath.c_str());
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  mFd = mkstemp(name.data());
  if (mFd < 0)
    return Fail("cannot write '%s': %s", finalPath.c_str(), strerror(errno));
  mTempPath = name.data();
  mSlot = ClaimSlot(name.data(), name.size());
  fchmod(mFd, CreationMode());
  return true;
}

bool OutputFile::Commit()
{
  if (mFd < 0)
    return false;
  // Synced before the rename, so the new name does not appear ahead of its data. The error is
  // saved because close() may change errno.
  int err = fsync(mFd) == 0 ? 0 : errno;
  if (close(mFd) != 0 && err == 0)
    err = errno;
  // Cleared even if close() failed, so Discard does not close the number again.
  mFd = -1;
  if (err != 0)
  {
    Fail("cannot write '%s': %s", mFinalPath.c_str(), strerror(err));
    Discard();
    return false;
  }
  if (rename(mTempPath.c_str(), mFinalPath.c_str()) != 0)
  {
    Fail("cannot write '%s': %s", mFinalPath.c_str(), strerror(errno));
    Discard();
    return false;
  }
  ReleaseSlot();
  // With the name cleared, the destructor has nothing left to unlink.
  mTempPath.clear();
  return true;
}

void OutputFile::Discard()
{
  if (mFd >= 0)
    close(mFd);
  mFd = -1;
  // Unlinked before the slot is given up, so that a signal in between cannot miss the file.
  if (!mTempPath.empty())
    unlink(mTempPath.c_str());
  ReleaseSlot();
  mTempPath.clear();
}

void OutputFile::ReleaseSlot()
{
  // No slot is held, or it was already given back, so repeated calls do no harm.
  if (mSlot < 0)
    return;
  gPending[mSlot].state.store(kSlotFree);
  mSlot = -1;
}

// Uses only lock-free loads and unlink(), which a signal handler may call.
void OutputFile::RemovePendingFromSignal()
{
  for (PendingSlot& slot : gPending)
    if (slot.state.load() == kSlotActive)
      unlink(slot.path);
}

bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
  OutputFile file;
  if (!file.Create(path))
    return false;
  size_t done = 0;
  // write() may take fewer bytes than asked, so the rest is offered again. Empty `bytes` skips the
  // loop and commits an empty file.
  while (done < bytes.size())
  {
    ssize_t n = write(file.Descriptor(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // Returning here destroys `file`, which removes the partial temporary.
    if (n <= 0)
      return Fail("cannot write '%s': %s", path.c_str(), strerror(errno));
    done += static_cast<size_t>(n);
  }
  return file.Commit();
}
