// The JACK process callback only runs the amp: while it runs for a while with everything a player
// does meanwhile (edits from the panel, MIDI program changes, a change of period), it allocates
// nothing and takes no lock. The counters interpose the C allocator, operator new and the pthread
// lock functions in this executable and count only calls made on the adaptor's process thread;
// that the thread is the one that runs our callback shows in its calls of jack_port_get_buffer.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "AllocationCounter.h"
#include "JackTestKit.h"
#include "core/ProductFactory.h"
#include "jack/IEffectJack.h"

namespace
{
std::atomic<pthread_t> gWatched{0};
std::atomic<long> gLocks{0};
std::atomic<long> gBufferLookups{0};

bool OnWatchedThread()
{
  const pthread_t watched = gWatched.load(std::memory_order_relaxed);
  return watched != 0 && pthread_equal(watched, pthread_self());
}

template <typename Function>
Function Next(std::atomic<Function>& slot, const char* name)
{
  Function f = slot.load(std::memory_order_acquire);
  if (!f)
  {
    f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_release);
  }
  return f;
}

using LockFunction = int (*)(pthread_mutex_t*);
std::atomic<LockFunction> gNextLock{nullptr};
std::atomic<LockFunction> gNextTryLock{nullptr};
using BufferFunction = void* (*)(jack_port_t*, jack_nframes_t);
std::atomic<BufferFunction> gNextBuffer{nullptr};
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  if (OnWatchedThread())
    ++gLocks;
  return Next(gNextLock, "pthread_mutex_lock")(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
  if (OnWatchedThread())
    ++gLocks;
  return Next(gNextTryLock, "pthread_mutex_trylock")(mutex);
}

extern "C" void* jack_port_get_buffer(jack_port_t* port, jack_nframes_t frames)
{
  if (OnWatchedThread())
    ++gBufferLookups;
  return Next(gNextBuffer, "jack_port_get_buffer")(port, frames);
}

namespace
{
using namespace jacktest;

TEST(JackProcess, TheCountersSeeTheWatchedThread)
{
  orv_test::CountAllocationsWhere(OnWatchedThread);
  gWatched = pthread_self();
  const long allocations = orv_test::AllocationsCounted(), locks = gLocks;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&mutex);
  pthread_mutex_unlock(&mutex);
  delete new std::vector<int>(100);
  gWatched = 0;
  EXPECT_GT(orv_test::AllocationsCounted() - allocations, 0);
  EXPECT_GT(gLocks - locks, 0);
}

TEST(JackProcess, AllocatesNothingAndTakesNoLock)
{
  JackServer server;
  ASSERT_TRUE(server.Start());
  IEffectJack jack(CreateProduct(), "Orvanne", false);
  ASSERT_EQ(jack.Open(), IEffectJack::OpenStatus::Opened);
  Probe probe;
  ASSERT_TRUE(probe.Valid());
  ASSERT_TRUE(probe.ConnectTo("Orvanne"));
  const Stereo signal = TestSignal(24000, 48000.0);
  Stereo recorded;
  // One period first, so that the counting starts on a running client.
  ASSERT_TRUE(probe.PlayAndRecord(TestSignal(256, 48000.0), recorded));

  orv_test::CountAllocationsWhere(OnWatchedThread);
  orv_test::ResetAllocationCount();
  gLocks = 0;
  gBufferLookups = 0;
  gWatched = jack_client_thread_id(jack.Client());
  std::atomic<bool> editing{true};
  // The panel's thread moves every parameter, Quality and the channel too, while the amp plays.
  std::thread panel([&] {
    for (int step = 0; editing; ++step)
    {
      for (int i = 0; i < jack.Params().ParamCount(); ++i)
        jack.Params().SetParameterFromGUI(i, ((step + i) % 11) / 10.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (jack_nframes_t period : {256u, 64u, 1024u})
  {
    ASSERT_EQ(jack_set_buffer_size(probe.Client(), period), 0);
    ASSERT_TRUE(Eventually([&] { return jack_get_buffer_size(probe.Client()) == period; }));
    for (int program = 0; program < jack.Product().PresetCount(); program += 5)
    {
      ASSERT_TRUE(probe.SendMidi({static_cast<unsigned char>(0xC0 | program % 16), static_cast<unsigned char>(program)}));
      ASSERT_TRUE(probe.SendMidi({0x90, 60, 100}));
    }
    ASSERT_TRUE(probe.PlayAndRecord(signal, recorded));
  }
  editing = false;
  panel.join();
  gWatched = 0;

  EXPECT_GT(gBufferLookups.load(), 0) << "the watched thread is not the one that runs the callback";
  EXPECT_EQ(orv_test::AllocationsCounted(), 0);
  EXPECT_EQ(gLocks.load(), 0);
  jack.Close();
}
} // namespace
