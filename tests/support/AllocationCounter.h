#pragma once
// Counts the heap allocations a test program makes: operator new everywhere and, with glibc
// outside the sanitizers (which interpose it themselves), the C allocator the framework's buffers
// use. Link AllocationCounter.cpp into the test executable itself, so its replacements are the
// program's. An allocation counts when the test's filter answers true for it (on the calling
// thread); with no filter nothing counts.

namespace orv_test
{
using AllocationFilter = bool (*)();
void CountAllocationsWhere(AllocationFilter filter);
long AllocationsCounted();
void ResetAllocationCount();
} // namespace orv_test
