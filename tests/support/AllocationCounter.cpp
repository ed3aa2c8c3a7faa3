/*
 * Routes the program's heap allocations through a counting step before handing them to the real
 * allocator. Operator new always takes this route; the C functions do so only under glibc without
 * the address or thread sanitizer. The filter and the count are atomics shared by all threads, and
 * releases are not counted.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so allocations made by static constructors before main already find a null
// filter.
std::atomic<orv_test::AllocationFilter> gFilter{nullptr};
std::atomic<long> gAllocations{0};

void Note()
{
  // Loaded once, so a concurrent reset to null cannot come between the test and the call. The
  // filter must not allocate, or it would re-enter Note without end.
  const orv_test::AllocationFilter filter = gFilter.load(std::memory_order_relaxed);
  if (filter && filter())
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace orv_test
{
void CountAllocationsWhere(AllocationFilter filter) { gFilter.store(filter, std::memory_order_relaxed); }
long AllocationsCounted() { return gAllocations.load(std::memory_order_relaxed); }
void ResetAllocationCount() { gAllocations.store(0, std::memory_order_relaxed); }
} // namespace orv_test

// The replacements below hand out malloc'd blocks, so releasing them with free is the match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
  Note();
  // malloc(0) may return null, which would abort below; asking for one byte avoids that. Where
  // malloc is replaced too, one accepted new counts twice, here and in malloc.
  if (void* p = std::malloc(n ? n : 1))
    return p;
  std::abort();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
  Note();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// glibc's own entry points; calling malloc from its replacement would recurse.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n)
{
  Note();
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
  Note();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
  // Counts every call, even one that shrinks the block.
  Note();
  return __libc_realloc(p, n);
}
#endif
