// The LV2 run takes no lock: every pthread mutex lock taken on the test's thread while the host
// calls run is counted, and the count must be zero. The counter interposes the lock functions in
// this executable, so it sees the calls of a library loaded later; the VST library's
// processReplacing, which does lock, shows that it does.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "Lv2TestHost.h"

namespace
{
thread_local bool tCounting = false;
std::atomic<long> gLocks{0};

using LockFunction = int (*)(pthread_mutex_t*);

// Resolved on first use: the C library and the sanitizer runtimes lock before any of this
// program's initialisers could run.
int CountAndLock(std::atomic<LockFunction>& next, const char* name, pthread_mutex_t* mutex)
{
  if (tCounting)
    gLocks.fetch_add(1, std::memory_order_relaxed);
  LockFunction f = next.load(std::memory_order_acquire);
  if (!f)
  {
    f = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
    next.store(f, std::memory_order_release);
  }
  return f(mutex);
}

std::atomic<LockFunction> gNextLock{nullptr};
std::atomic<LockFunction> gNextTryLock{nullptr};
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  return CountAndLock(gNextLock, "pthread_mutex_lock", mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
  return CountAndLock(gNextTryLock, "pthread_mutex_trylock", mutex);
}

namespace
{
class CountLocks
{
public:
  CountLocks()
  {
    gLocks = 0;
    tCounting = true;
  }
  ~CountLocks() { tCounting = false; }
  long Count() const { return gLocks.load(); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Lv2NoLock, TheCounterSeesThePluginLibrarysLocks)
{
  Stereo in = TestSignal(512, 48000.0);
  Stereo out{std::vector<float>(512), std::vector<float>(512)};
  VstInstance vst(48000.0, 512);
  ASSERT_TRUE(vst.Valid());
  long locks;
  {
    CountLocks counter;
    vst.Run(in, out, 0, 512);
    locks = counter.Count();
  }
  EXPECT_GT(locks, 0) << "the VST library's locks are not counted";
}

// Every control changes between runs (with NaNs, values out of range and an interpolated
// channel), in runs shorter and longer than the adaptor's slice, in place and not.
TEST(Lv2NoLock, RunTakesNoLock)
{
  LilvBundle bundle;
  ASSERT_NE(bundle.Plugin(), nullptr) << "lilv finds no " << kPluginUri;
  const uint32_t runs[] = {1, 64, 512, 513, 4096 + 500, 0, 300};
  int total = 0;
  for (uint32_t frames : runs)
    total += static_cast<int>(frames);
  Stereo in = TestSignal(total, 48000.0);
  Stereo out{std::vector<float>(total), std::vector<float>(total)};
  Lv2Instance lv2(bundle, 48000.0);
  ASSERT_TRUE(lv2.Valid());

  long locks;
  {
    CountLocks counter;
    int step = 0, offset = 0;
    for (uint32_t frames : runs)
    {
      ++step;
      lv2.controls = {0.1f * step, step % 2 ? kNaN : 0.7f, 1.5f - 0.2f * step, 0.3f,
                      step % 2 ? 0.9999f : 0.2f};
      lv2.Run(in, step % 3 ? out : in, offset, static_cast<int>(frames));
      offset += static_cast<int>(frames);
    }
    locks = counter.Count();
  }
  EXPECT_EQ(locks, 0);
}
} // namespace
