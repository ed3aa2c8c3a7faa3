#include "OutputFile.h"

#include "Report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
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
  Discard();
  mFinalPath = finalPath;
  if (!mFile.Create(finalPath))
    return Fail("cannot write '%s': %s", finalPath.c_str(), strerror(errno));
  const std::string& temporary = mFile.TemporaryPath();
  if (temporary.size() >= sizeof gPending[0].path)
  {
    mFile.Discard();
    return Fail("cannot write '%s': the path is too long", finalPath.c_str());
  }
  mSlot = ClaimSlot(temporary.c_str(), temporary.size() + 1);
  return true;
}

bool OutputFile::Write(const std::vector<unsigned char>& bytes)
{
  if (mFile.Write(bytes.data(), bytes.size()))
    return true;
  Fail("cannot write '%s': %s", mFinalPath.c_str(), strerror(errno));
  Discard();
  return false;
}

bool OutputFile::Commit()
{
  if (mFile.Descriptor() < 0)
    return false;
  const bool committed = mFile.Commit();
  if (!committed)
    Fail("cannot write '%s': %s", mFinalPath.c_str(), strerror(errno));
  ReleaseSlot();
  return committed;
}

void OutputFile::Discard()
{
  // The file is removed before its slot is given up, so that a signal in between cannot miss it.
  mFile.Discard();
  ReleaseSlot();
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
  return file.Create(path) && file.Write(bytes) && file.Commit();
}
