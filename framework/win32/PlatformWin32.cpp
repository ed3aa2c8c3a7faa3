/*
 * Implements the platform layer on Win32: a recursive lock built inside its own object's storage,
 * resource lookup in a loaded module, and small file operations. The file calls signal failure by
 * their return value and leave the reason in errno, set by the C library or, for direct Win32
 * calls, by ErrnoFor. CreateNewFile yields the descriptor that WriteSome, FlushFile and CloseFile
 * work on.
 */
#include "core/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

static_assert(sizeof(CRITICAL_SECTION) <= 64, "the lock storage must hold a critical section");
static_assert(alignof(CRITICAL_SECTION) <= 8, "the lock storage must be aligned for a critical section");

namespace
{
CRITICAL_SECTION* Native(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }
} // namespace

// Critical sections are recursive by nature: the owning thread may enter again.
IRecursiveLock::IRecursiveLock() { InitializeCriticalSection(new (mStorage) CRITICAL_SECTION); }

IRecursiveLock::~IRecursiveLock() { DeleteCriticalSection(Native(mStorage)); }

void IRecursiveLock::Enter()
{
  // Enter and Leave test mWaived separately, so it must not change while the lock is held: waiving
  // it in between would leave the section owned.
  if (!mWaived)
    EnterCriticalSection(Native(mStorage));
}

void IRecursiveLock::Leave()
{
  if (!mWaived)
    LeaveCriticalSection(Native(mStorage));
}

namespace platform
{
namespace
{
// Null until SetModuleHandle runs; FindResourceBytes given null searches the executable, not a
// library.
void* gModule = nullptr;
} // namespace

void SetModuleHandle(void* module) { gModule = module; }

void* ModuleHandle() { return gModule; }

// The images are Win32 resources of the module itself; nothing needs registering.
void RegisterResource(int, const char*, const unsigned char*, size_t) {}

bool FindResourceBytes(void* module, int id, const char* type, ResourceBytes* out)
{
  if (!type || !out)
    return false;
  HMODULE handle = static_cast<HMODULE>(module);
  HRSRC info = FindResourceA(handle, MAKEINTRESOURCEA(id), type);
  if (!info)
    return false;
  HGLOBAL loaded = LoadResource(handle, info);
  if (!loaded)
    return false;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(handle, info);
  if (!bytes || size == 0)
    return false;
  // The bytes lie in the module's mapped image: nothing is to be freed, and they last only while
  // the module stays loaded.
  out->data = static_cast<const unsigned char*>(bytes);
  out->size = size;
  return true;
}
} // namespace platform

namespace platform
{
std::string UserConfigDirectory()
{
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("APPDATA", path, sizeof path);
  // On success n excludes the terminator; when the buffer is too small it is the size needed,
  // terminator included. With MAX_PATH at 260, a 259-character value fits, while a 260-character
  // one returns 261 and gives an empty string.
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

char PathSeparator() { return '\\'; }

namespace
{
// What the C library sets errno to for the Windows error `code`, for the calls it does not wrap.
int ErrnoFor(DWORD code)
{
  switch (code)
  {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT:
    return EACCES;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_NOT_SAME_DEVICE:
    return EXDEV;
  default:
    return EIO;
  }
}
} // namespace

bool MakeDirectory(const std::string& path)
{
  if (CreateDirectoryA(path.c_str(), nullptr))
    return true;
  // Read before GetFileAttributesA, which may overwrite it. An existing directory counts as
  // success, a file of that name gives ENOTDIR, and a missing parent gives ENOENT.
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
  {
    errno = ErrnoFor(error);
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return true;
  errno = ENOTDIR;
  return false;
}

bool MoveFileOver(const std::string& from, const std::string& to)
{
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, which ErrnoFor reports as EXDEV.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  errno = ErrnoFor(GetLastError());
  return false;
}

int CreateNewFile(const std::string& path)
{
  // _O_EXCL makes an existing file an error (EEXIST), and _O_BINARY keeps newline bytes as they
  // are.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long WriteSome(int fd, const void* data, size_t size)
{
  // _write takes an unsigned int count; a larger buffer goes in several calls.
  const size_t count = std::min<size_t>(size, 1u << 30);
  // May write less than `size`, and gives -1 on failure, so the caller advances and repeats; 3 GiB
  // takes at least three calls.
  return _write(fd, data, static_cast<unsigned>(count));
}

bool FlushFile(int fd) { return _commit(fd) == 0; }

bool CloseFile(int fd) { return _close(fd) == 0; }

bool RemoveFile(const std::string& path) { return _unlink(path.c_str()) == 0; }

// MoveFileOver writes the rename through to the disk before it returns.
void FlushDirectory(const std::string&) {}
} // namespace platform
