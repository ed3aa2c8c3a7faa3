#pragma once
// The framework's only door to the operating system. Everything outside framework/win32 and the
// library entry file reaches locks, the module handle and resource bytes through here, so the
// whole framework but the window builds and runs natively.

#include <cstddef>
#include <string>

// A lock that the thread holding it may take again; the plug-in lock must be recursive because
// dispatcher calls that hold it call into operations that take it themselves.
class IRecursiveLock
{
public:
  IRecursiveLock();
  ~IRecursiveLock();
  IRecursiveLock(const IRecursiveLock&) = delete;
  IRecursiveLock& operator=(const IRecursiveLock&) = delete;

  // For an owner whose every call is serialised by rules outside the program, so that its audio
  // path takes no lock at all: from then on Enter and Leave do nothing. It must come before the
  // lock is first taken and before any other thread can see it, and it is never undone.
  void Waive() { mWaived = true; }
  void Enter();
  void Leave();

private:
  bool mWaived = false;
  // Room for the native lock object (CRITICAL_SECTION or pthread_mutex_t) without pulling a
  // system header into every file that holds a lock.
  alignas(8) unsigned char mStorage[64];
};

class IScopedLock
{
public:
  explicit IScopedLock(IRecursiveLock& lock) : mLock(lock) { mLock.Enter(); }
  ~IScopedLock() { mLock.Leave(); }
  IScopedLock(const IScopedLock&) = delete;
  IScopedLock& operator=(const IScopedLock&) = delete;

private:
  IRecursiveLock& mLock;
};

namespace platform
{
// The module (DLL or shared object) the plug-in code lives in; recorded by the library load hook.
void SetModuleHandle(void* module);
void* ModuleHandle();

struct ResourceBytes
{
  const unsigned char* data = nullptr;
  size_t size = 0;
};

// Finds resource `id` of the given type ("PNG", "JPG") in `module`. On Windows these are the
// module's Win32 resources; natively they are byte arrays linked into the library, registered
// with RegisterResource before anything asks for them.
bool FindResourceBytes(void* module, int id, const char* type, ResourceBytes* out);

// Native builds only: makes embedded bytes findable by FindResourceBytes. The bytes must outlive
// every lookup (they are static arrays).
void RegisterResource(int id, const char* type, const unsigned char* data, size_t size);

// The directory per-user settings of programs live in, without a trailing separator:
// $XDG_CONFIG_HOME (when absolute) or ~/.config natively, %APPDATA% on Windows. Empty when the
// environment names none.
std::string UserConfigDirectory();
// The path separator of file names here.
char PathSeparator();
// The file primitives below answer failure with errno saying why, as the C library does, on
// Windows too.

// Makes the directory `path` (its parent must exist), private to the user natively; true when it
// exists afterwards.
bool MakeDirectory(const std::string& path);
// Puts the file `from` in the place of `to` in one step, replacing what was there: a reader sees
// either the old file or the new one, never a part.
bool MoveFileOver(const std::string& from, const std::string& to);

// Creates the file `path` for writing in binary, failing when anything by that name exists (a
// link included); it may be read and written by whoever the umask allows a new file. A C library
// descriptor not inherited by child processes, or -1.
int CreateNewFile(const std::string& path);
// Writes some of `size` bytes to `fd`: how many, or -1. An interrupted call is retried.
long WriteSome(int fd, const void* data, size_t size);
// Flushes what was written to `fd` down to the disk.
bool FlushFile(int fd);
bool CloseFile(int fd);
bool RemoveFile(const std::string& path);
// Flushes the directory's entries, so that a file just renamed into it keeps its new name after a
// power cut. Best effort: a file system may not support it, and on Windows the rename itself is
// written through.
void FlushDirectory(const std::string& path);
} // namespace platform
