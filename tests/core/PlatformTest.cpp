/*
 * Checks the small platform layer: the recursive lock, the recorded module handle and the lookup
 * of resource bytes by id and type. Registering resources by hand is tested outside Windows only.
 */
#include <gtest/gtest.h>

#include "core/Platform.h"

namespace
{
TEST(IRecursiveLock, TheHoldingThreadMayEnterAgain)
{
  IRecursiveLock lock;
  // The same thread goes three levels deep. A lock that is not recursive would hang here, so
  // reaching the end is the result.
  IScopedLock outer(lock);
  {
    IScopedLock inner(lock);
    lock.Enter();
    lock.Leave();
  }
  SUCCEED();
}

TEST(Platform, ModuleHandleIsWhatWasRecorded)
{
  int marker = 0;
  // The handle is shared by the process, so it is put back before the local marker goes out of
  // scope.
  void* before = platform::ModuleHandle();
  platform::SetModuleHandle(&marker);
  EXPECT_EQ(platform::ModuleHandle(), &marker);
  platform::SetModuleHandle(before);
}

TEST(Platform, UnknownResourcesAreNotFound)
{
  platform::ResourceBytes bytes;
  // A miss leaves bytes empty, and a null type is treated as a miss too.
  EXPECT_FALSE(platform::FindResourceBytes(platform::ModuleHandle(), 4711, "PNG", &bytes));
  EXPECT_EQ(bytes.data, nullptr);
  EXPECT_FALSE(platform::FindResourceBytes(platform::ModuleHandle(), 4711, nullptr, &bytes));
}

#ifndef _WIN32
TEST(Platform, RegisteredBytesAreFoundByIdAndType)
{
  // Lookups return these very pointers, not copies, so registered arrays must outlive their use;
  // hence static.
  static const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  static const unsigned char jpg[] = {0xFF, 0xD8};
  static const unsigned char newer[] = {1, 2, 3};
  platform::RegisterResource(900, "PNG", png, sizeof png);
  // The same id under another type is a separate entry.
  platform::RegisterResource(900, "JPG", jpg, sizeof jpg);

  platform::ResourceBytes bytes;
  ASSERT_TRUE(platform::FindResourceBytes(nullptr, 900, "PNG", &bytes));
  EXPECT_EQ(bytes.data, png);
  EXPECT_EQ(bytes.size, sizeof png);
  ASSERT_TRUE(platform::FindResourceBytes(nullptr, 900, "JPG", &bytes));
  EXPECT_EQ(bytes.data, jpg);
  EXPECT_FALSE(platform::FindResourceBytes(nullptr, 901, "PNG", &bytes));

  platform::RegisterResource(900, "PNG", newer, sizeof newer); // registering again replaces
  ASSERT_TRUE(platform::FindResourceBytes(nullptr, 900, "PNG", &bytes));
  EXPECT_EQ(bytes.data, newer);
}
#endif
} // namespace
