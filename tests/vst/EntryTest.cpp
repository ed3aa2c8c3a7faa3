// The built plug-in library through its exported entry points, loaded by path as a host loads
// it (dlopen natively, LoadLibraryA under Wine).

#include <gtest/gtest.h>

#include <OrvVersion.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "PluginModule.h"
#include "VstAbi.h"

namespace
{
// Instances are created through the library's own exports and driven through the dispatcher
// pointer in their records, so the code that runs is the built plug-in's. The host callback knows
// only its VST version and answers zero to everything else, which the plug-in has to cope with.
// The fixture loads the library anew for each test, and the tests close the instances they made.
VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

class Entry : public ::testing::Test
{
protected:
  // A fatal failure here keeps the test body from running without a library.
  void SetUp() override { ASSERT_TRUE(mLibrary.Load(ORV_PLUGIN_PATH)) << mLibrary.Error(); }
  PluginModule mLibrary;
};

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
{
  return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
}
} // namespace

TEST_F(Entry, BothExportsGiveEquivalentRecords)
{
  VstPluginMainProc vstMain = mLibrary.Entry("VSTPluginMain");
  VstPluginMainProc oldMain = mLibrary.Entry("main");
  ASSERT_TRUE(vstMain && oldMain);
  AEffect* a = vstMain(SilentHost);
  AEffect* b = oldMain(SilentHost);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a->object, b->object);
  for (AEffect* e : {a, b})
  {
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numParams, 6);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->uniqueID, 0x62776f76);
    // Version 1.2.3 would give 10203.
    EXPECT_EQ(e->version, ORV_VERSION_MAJOR * 10000 + ORV_VERSION_MINOR * 100 + ORV_VERSION_PATCH);
  }
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->dispatcher, b->dispatcher);
  EXPECT_EQ(a->processReplacing, b->processReplacing);
  char name[kVstMaxEffectNameLen];
  EXPECT_EQ(Dispatch(b, effGetEffectName, 0, 0, name), 1);
  EXPECT_STREQ(name, "Orvanne");
  Dispatch(a, effClose);
  Dispatch(b, effClose);
}

// Hosts scanning or loading projects create instances from several threads at once.
TEST_F(Entry, ConcurrentCreation)
{
  VstPluginMainProc vstMain = mLibrary.Entry("VSTPluginMain");
  ASSERT_TRUE(vstMain);
  const int kThreads = 8, kEach = 4;
  // Sized up front so that each thread writes only its own slots without a lock: thread 2, round 3
  // uses slot 11.
  std::vector<AEffect*> made(kThreads * kEach, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
      {
        AEffect* e = vstMain(SilentHost);
        // A failed creation is stored as null and reported after the join, on the main thread.
        if (e)
          Dispatch(e, effOpen);
        made[t * kEach + i] = e;
      }
    });
  for (std::thread& t : threads)
    t.join();
  // A set drops duplicates, so its size falls below 32 if two instances share an object.
  std::set<void*> objects;
  for (AEffect* e : made)
  {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    objects.insert(e->object);
  }
  EXPECT_EQ(objects.size(), made.size());
  for (AEffect* e : made)
    Dispatch(e, effClose);
}
