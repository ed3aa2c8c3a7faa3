/*
 * Supplies the platform layer on POSIX calls: a recursive mutex kept in raw class storage, a fixed
 * table of embedded resources, and thin file helpers. Resources are registered first and looked up
 * later by id and type, both under one lock. The file helpers, other than FlushDirectory, report
 * failure through their return value and leave the reason in errno.
 */
#include "Platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(sizeof(pthread_mutex_t) <= 64, "the lock storage must hold a pthread mutex");
static_assert(alignof(pthread_mutex_t) <= 8, "the lock storage must be aligned for a pthread mutex");

namespace
{
pthread_mutex_t* Native(unsigned char* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
} // namespace

IRecursiveLock::IRecursiveLock()
{
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // Placement new starts the mutex's life inside mStorage, which the casts in the other methods
  // rely on. The attributes are read only here, so they can go right after.
  pthread_mutex_init(new (mStorage) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

IRecursiveLock::~IRecursiveLock() { pthread_mutex_destroy(Native(mStorage)); }

void IRecursiveLock::Enter()
{
  // Leave tests the same flag, so mWaived must not change between a pair: the mutex would stay
  // locked, or be unlocked without being held.
  if (!mWaived)
    pthread_mutex_lock(Native(mStorage));
}

void IRecursiveLock::Leave()
{
  if (!mWaived)
    pthread_mutex_unlock(Native(mStorage));
}

namespace platform
{
namespace
{
void* gModule = nullptr;

struct RegisteredResource
{
  int id;
  char type[16];
  const unsigned char* data;
  size_t size;
};

// The plug-in embeds a handful of images; a fixed table avoids allocating in a load hook.
constexpr int kMaxResources = 64;
RegisteredResource gResources[kMaxResources];
int gResourceCount = 0;
pthread_mutex_t gResourceLock = PTHREAD_MUTEX_INITIALIZER;

bool SameType(const char* a, const char* b) { return std::strncmp(a, b, sizeof(RegisteredResource::type)) == 0; }
} // namespace

void SetModuleHandle(void* module) { gModule = module; }

void* ModuleHandle() { return gModule; }

void RegisterResource(int id, const char* type, const unsigned char* data, size_t size)
{
  if (!type)
    return;
  pthread_mutex_lock(&gResourceLock);
  RegisteredResource* slot = nullptr;
  // Registering an id and type again replaces its bytes in place, which works even with a full
  // table; a new pair is then dropped.
  for (int i = 0; i < gResourceCount && !slot; ++i)
    if (gResources[i].id == id && SameType(gResources[i].type, type))
      slot = &gResources[i];
  if (!slot && gResourceCount < kMaxResources)
    slot = &gResources[gResourceCount++];
  if (slot)
  {
    slot->id = id;
    std::strncpy(slot->type, type, sizeof slot->type - 1);
    slot->type[sizeof slot->type - 1] = '\0';
    slot->data = data;
    slot->size = size;
  }
  pthread_mutex_unlock(&gResourceLock);
}

// Natively every registered resource belongs to the one library that holds this code, so the
// module argument is not consulted.
bool FindResourceBytes(void*, int id, const char* type, ResourceBytes* out)
{
  if (!type || !out)
    return false;
  bool found = false;
  pthread_mutex_lock(&gResourceLock);
  for (int i = 0; i < gResourceCount && !found; ++i)
  {
    if (gResources[i].id == id && SameType(gResources[i].type, type))
    {
      // Hands out the registered pointer, not a copy, so the bytes must stay in place after
      // registration.
      out->data = gResources[i].data;
      out->size = gResources[i].size;
      found = true;
    }
  }
  pthread_mutex_unlock(&gResourceLock);
  return found;
}
} // namespace platform

namespace platform
{
std::string UserConfigDirectory()
{
  // A relative XDG_CONFIG_HOME is invalid and to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')
    return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return std::string(home) + "/.config";
  return std::string();
}

char PathSeparator() { return '/'; }

bool MakeDirectory(const std::string& path)
{
  if (mkdir(path.c_str(), 0700) == 0)
    return true;
  // Kept because stat may overwrite errno, and the caller should see why mkdir failed. A path that
  // already is a directory counts as success.
  const int error = errno;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
  {
    errno = error;
    return false;
  }
  if (S_ISDIR(st.st_mode))
    return true;
  errno = ENOTDIR;
  return false;
}

bool MoveFileOver(const std::string& from, const std::string& to)
{
  return std::rename(from.c_str(), to.c_str()) == 0;
}

int CreateNewFile(const std::string& path)
{
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long WriteSome(int fd, const void* data, size_t size)
{
  for (;;)
  {
    const ssize_t n = write(fd, data, size);
    // Only an interrupted call is repeated. A short count is returned as it is, so the caller must
    // write the rest.
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

bool FlushFile(int fd) { return fsync(fd) == 0; }

// Not repeated on failure: Linux frees the descriptor even then, and its number may already belong
// to a file of another thread.
bool CloseFile(int fd) { return close(fd) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void FlushDirectory(const std::string& path)
{
  // A rename or a new name is durable only once its directory is synced; failures here go
  // unreported.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  close(fd);
}
} // namespace platform
