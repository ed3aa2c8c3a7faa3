#include "core/Platform.h"

#include <windows.h>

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
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

char PathSeparator() { return '\\'; }

bool MakeDirectory(const std::string& path)
{
  if (CreateDirectoryA(path.c_str(), nullptr))
    return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MoveFileOver(const std::string& from, const std::string& to)
{
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
} // namespace platform
