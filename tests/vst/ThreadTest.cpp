// The audio thread processing while other threads automate, switch programs and save and load
// chunks, as hosts do. Meant for ThreadSanitizer; the checks look for torn state: a chunk
// saved while another thread loads whole chunks must hold one loaded state, never a mix.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "VstTestSupport.h"
#include "WaitUntil.h"

#ifdef ORV_TEST_PRODUCT
#include "ProductEffect.h"
#endif

namespace
{
void AudioLoop(AEffect* e, std::atomic<bool>& stop, std::atomic<int>& nonFinite)
{
  const int frames = 256;
  std::vector<float> in0(frames, 0.25f), in1(frames, -0.25f), out0(frames), out1(frames);
  std::vector<double> din0(frames, 0.5), din1(frames, -0.5), dout0(frames), dout1(frames);
  float* in[] = {in0.data(), in1.data()};
  float* out[] = {out0.data(), out1.data()};
  double* din[] = {din0.data(), din1.data()};
  double* dout[] = {dout0.data(), dout1.data()};
  int n = 0;
  while (!stop.load())
  {
    if (++n % 2)
      e->processReplacing(e, in, out, frames);
    else
    {
      e->processDoubleReplacing(e, din, dout, frames);
      out0[0] = float(dout0[0]);
    }
    for (float v : out0)
      nonFinite += !std::isfinite(v);
  }
}

std::vector<double> ChunkValues(const void* data, VstIntPtr size)
{
  std::vector<double> v;
  const unsigned char* b = static_cast<const unsigned char*>(data);
  // The values follow the marker, the version and their count; the settings' length ends them.
  for (VstIntPtr pos = 12; pos + 8 <= size - 4; pos += 8)
  {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
      bits = bits << 8 | b[pos + i];
    double d;
    std::memcpy(&d, &bits, 8);
    v.push_back(d);
  }
  return v;
}
} // namespace

namespace
{
// A host that answers `opcode` by handing it to its audio engine: inside the call it runs one
// block on its audio thread and waits for that block.
class HostWaitingForABlock
{
public:
  HostWaitingForABlock(RecordingHost& host, AEffect* e, VstInt32 opcode) : mHost(host)
  {
    host.duringCall = [this, e, opcode](VstInt32 called) {
      if (called != opcode)
        return;
      mAudio = std::thread([this, e] {
        float* ins[] = {mIn.data(), mIn.data()};
        float* outs[] = {mOut.data(), mOut.data()};
        e->processReplacing(e, ins, outs, 64);
        mBlockDone = true;
      });
      mBlockDoneInsideCall = WaitUntil([this] { return mBlockDone.load(); }, [] { std::this_thread::yield(); });
    };
  }
  ~HostWaitingForABlock()
  {
    mHost.duringCall = nullptr;
    if (mAudio.joinable())
      mAudio.join();
  }
  // Whether the host was called and its block ran to its end while it waited.
  bool BlockDoneInsideCall()
  {
    if (!mAudio.joinable())
      return false;
    mAudio.join();
    return mBlockDoneInsideCall;
  }

private:
  RecordingHost& mHost;
  std::vector<float> mIn = std::vector<float>(64, 0.5f), mOut = std::vector<float>(64);
  std::thread mAudio;
  std::atomic<bool> mBlockDone{false};
  bool mBlockDoneInsideCall = false;
};
} // namespace

// The block must not wait for the edit that is waiting for it.
TEST(Threads, EditorEditsReachAHostThatWaitsForItsAudioThread)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  Dispatch(e.get(), effOpen);
  HostWaitingForABlock waiting(host, e.get(), audioMasterAutomate);
  AdaptorOf(e.get())->Product()->SetParameterFromGUI(0, 0.25);
  EXPECT_TRUE(waiting.BlockDoneInsideCall());
  EXPECT_EQ(host.Count(audioMasterAutomate), 1);
}

// A host told that the latency changed stops its engine and waits for the block in progress,
// whichever call into the plug-in changed the latency.
TEST(Threads, LatencyChangesReachAHostThatWaitsForItsAudioThread)
{
  const std::vector<unsigned char> chunk = StateChunk({0.2, 0.5, 0.5, 0.5, 1.0});
  const struct
  {
    const char* name;
    void (*change)(AEffect* e, const std::vector<unsigned char>& state);
  } changes[] = {
    {"editor", [](AEffect* e, const std::vector<unsigned char>&) { AdaptorOf(e)->Product()->SetParameterFromGUI(0, 0.3); }},
    {"setParameter", [](AEffect* e, const std::vector<unsigned char>&) { e->setParameter(e, 0, 0.4f); }},
    {"effSetChunk",
     [](AEffect* e, const std::vector<unsigned char>& state) {
       Dispatch(e, effSetChunk, 0, VstIntPtr(state.size()), const_cast<unsigned char*>(state.data()));
     }},
  };
  for (const auto& c : changes)
  {
    RecordingHost host;
    TestEffect::Options options;
    options.latencyParam = 0;
    EffectPtr e(CreateTestEffect(options));
    Dispatch(e.get(), effOpen);
    HostWaitingForABlock waiting(host, e.get(), audioMasterIOChanged);
    host.calls.clear();
    c.change(e.get(), chunk);
    EXPECT_TRUE(waiting.BlockDoneInsideCall()) << c.name;
    EXPECT_EQ(host.Count(audioMasterIOChanged), 1) << c.name;
    EXPECT_EQ(e->initialDelay, EffectOf(e.get())->Latency()) << c.name;
  }
}

TEST(Threads, SavedChunksNeverMixTwoLoads)
{
  RecordingHost host;
  AEffect* e = CreateTestEffect();
  Dispatch(e, effOpen);
  // The defaults are not one uniform state; start from one that is.
  std::vector<unsigned char> start = StateChunk({0.0, 0.0, 0.0, 0.0, 0.0});
  ASSERT_EQ(Dispatch(e, effSetChunk, 0, VstIntPtr(start.size()), start.data()), 1);
  std::atomic<bool> stop(false);
  std::atomic<int> nonFinite(0);
  std::thread audio(AudioLoop, e, std::ref(stop), std::ref(nonFinite));

  // Loader: whole states in which every value is the same. It loads through the bank chunk:
  // the program chunk's bytes, which the saver reads after its call returns, stay valid only
  // until the next request on that same chunk.
  std::thread loader([&] {
    for (int i = 0; i < 2000; ++i)
    {
      const double v = (i % 2) ? 1.0 : 0.0;
      std::vector<unsigned char> chunk = StateChunk({v, v, v, v, v});
      Dispatch(e, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data());
    }
  });
  // A parameter reader on its own thread, as some hosts poll.
  std::thread reader([&] {
    float sum = 0.0f;
    for (int i = 0; i < 20000; ++i)
      sum += e->getParameter(e, i % 5);
    EXPECT_TRUE(std::isfinite(sum));
  });

  int mixed = 0;
  for (int i = 0; i < 2000; ++i)
  {
    void* data = nullptr;
    VstIntPtr size = Dispatch(e, effGetChunk, 1, 0, &data);
    ASSERT_EQ(size, 56);
    std::vector<double> values = ChunkValues(data, size);
    for (double v : values)
      mixed += v != values[0];
  }
  loader.join();
  reader.join();
  stop = true;
  audio.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(nonFinite.load(), 0);
  Dispatch(e, effClose);
}

namespace
{
// `chunkSize` is the state's size; a `setting` parameter at 0 or above is switched now and then
// as well (the product's Quality, which redesigns the chain and changes the latency).
void AutomationProgramsAndChunks(AEffect* (*create)(), VstIntPtr chunkSize, int setting = -1)
{
  RecordingHost host;
  AEffect* e = create();
  Dispatch(e, effOpen);
  std::atomic<bool> stop(false);
  std::atomic<int> nonFinite(0);
  std::thread audio(AudioLoop, e, std::ref(stop), std::ref(nonFinite));

  std::thread automation([&] {
    for (int i = 0; i < 20000; ++i)
    {
      e->setParameter(e, i % 5, float(i % 100) / 100.0f);
      if (setting >= 0 && i % 1000 == 0)
        e->setParameter(e, setting, float(i / 1000 % 3) / 2.0f);
    }
  });
  std::thread editor([&] {
    for (int i = 0; i < 5000; ++i)
      AdaptorOf(e)->Product()->SetParameterFromGUI(i % 5, float(i % 10) / 10.0f);
  });
  for (int i = 0; i < 2000; ++i)
  {
    Dispatch(e, effSetProgram, 0, i % 16);
    void* data = nullptr;
    VstIntPtr size = Dispatch(e, effGetChunk, i % 2, 0, &data);
    ASSERT_EQ(size, chunkSize);
    std::vector<unsigned char> copy(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    EXPECT_EQ(Dispatch(e, effSetChunk, i % 2, size, copy.data()), 1);
    char name[kVstMaxProgNameLen];
    Dispatch(e, effGetProgramNameIndexed, i % 16, 0, name);
    Dispatch(e, effSetBlockSize, 0, 64 + (i % 4) * 100);
  }
  automation.join();
  editor.join();
  stop = true;
  audio.join();
  EXPECT_EQ(nonFinite.load(), 0);
  Dispatch(e, effClose);
}

AEffect* CreateTestOne()
{
  return CreateTestEffect();
}
} // namespace

TEST(Threads, AutomationProgramsAndChunksDuringProcessing)
{
  AutomationProgramsAndChunks(CreateTestOne, 56);
}

#ifdef ORV_TEST_PRODUCT
TEST(Threads, ProductUnderAutomationProgramsAndChunks)
{
  // Five values, Quality and the editor's size.
  AutomationProgramsAndChunks(CreateProductEffect, 84, 5);
}
#endif
