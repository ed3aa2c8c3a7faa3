// Random host traffic in two kinds. A hostile host sends dispatcher calls with random opcodes,
// indices and values, pointers that are null or point to buffers of exactly the size a host
// allocates for that request, random chunk bytes, parameter and audio calls in between. A host
// keeping to the contract sends only valid calls in a plausible order (rate and block changes
// around a switch-off, narrower speaker arrangements, blocks up to the announced size) and
// expects its chunks back unchanged. Meant to run under AddressSanitizer; the tests check that
// every replacing call writes every output buffer, outputs stay finite and the instance keeps
// answering.
//
// scripts/soak runs the same tests far longer: ORV_FUZZ_CALLS sets the number of calls of every
// kind per test and ORV_FUZZ_SEED replaces the seeds; each test prints what it did.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "VstTestSupport.h"

#ifdef ORV_TEST_PRODUCT
#include "ProductEffect.h"
#endif
#ifdef ORV_PLUGIN_PATH
#include "PluginModule.h"
#endif

namespace
{
// What a run did and found.
struct Tally
{
  long dispatches = 0;
  long chunkCalls = 0; // of the dispatches, effGetChunk and effSetChunk
  long parameterCalls = 0;
  long processCalls = 0;
  long nonFinite = 0;      // output samples
  long unwritten = 0;      // output samples a replacing call left as the host had them
  long chunkMismatches = 0; // chunks that did not come back as they were set

  long Calls() const { return dispatches + parameterCalls + processCalls; }
};

// A dispatcher call, counted in `tally`.
VstIntPtr CountedDispatch(Tally& tally, AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                          float opt)
{
  ++tally.dispatches;
  tally.chunkCalls += opcode == effGetChunk || opcode == effSetChunk;
  return Dispatch(e, opcode, index, value, ptr, opt);
}

// A number from the environment, or `fallback` when it is not set.
long FromEnvironment(const char* name, long fallback)
{
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The window opcodes need a real parent window; effClose ends the instance.
bool Skipped(VstInt32 opcode)
{
  return opcode == effClose || (opcode >= effEditGetRect && opcode <= effEditSleep && opcode != effEditIdle);
}

class Fuzzer
{
public:
  explicit Fuzzer(uint32_t seed) : mRandom(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRandom); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  float Sample() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(mRandom); }
  float Unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(mRandom); }

  float AnyFloat()
  {
    switch (Int(0, 5))
    {
    case 0:
      return std::nanf("");
    case 1:
      return Chance(50) ? INFINITY : -INFINITY;
    case 2:
      return float(Int(-1000000, 1000000));
    default:
      return std::uniform_real_distribution<float>(-0.5f, 1.5f)(mRandom);
    }
  }

  VstIntPtr AnyValue()
  {
    switch (Int(0, 3))
    {
    case 0:
      return Int(-2, 20);
    case 1:
      return Int(INT32_MIN, INT32_MAX);
    case 2:
      // Beyond 32 bits where pointers are 64 bits wide.
      return static_cast<VstIntPtr>(sizeof(VstIntPtr) == 8 ? uint64_t(uint32_t(Int(INT32_MIN, INT32_MAX))) << 32 : 0);
    default:
      return Int(0, 1 << 21);
    }
  }

  std::vector<unsigned char> Bytes(int n)
  {
    std::vector<unsigned char> b(n);
    for (unsigned char& c : b)
      c = static_cast<unsigned char>(Int(0, 255));
    return b;
  }

  // A chunk that is sometimes well formed, sometimes only nearly so, sometimes noise.
  std::vector<unsigned char> Chunk(int params)
  {
    if (Chance(15))
      return Bytes(Int(0, 120));
    std::vector<double> values(params);
    for (double& v : values)
      v = Chance(90) ? std::uniform_real_distribution<double>(-1.0, 2.0)(mRandom) : double(AnyFloat());
    std::vector<unsigned char> c = StateChunk(values, Chance(80));
    switch (Int(0, 3))
    {
    case 0:
      c.resize(Int(0, int(c.size())));
      break;
    case 1:
    {
      std::vector<unsigned char> extra = Bytes(Int(1, 16));
      c.insert(c.end(), extra.begin(), extra.end());
      break;
    }
    case 2:
      if (!c.empty())
        c[Int(0, int(c.size()) - 1)] = static_cast<unsigned char>(Int(0, 255));
      break;
    default:
      break;
    }
    return c;
  }

private:
  std::mt19937 mRandom;
};

// One dispatcher call with a pointer shaped the way a host shapes it for that opcode.
void RandomDispatch(AEffect* e, Fuzzer& f, Tally& tally)
{
  VstInt32 opcode;
  do
    opcode = f.Int(0, 80);
  while (Skipped(opcode));
  const VstInt32 index = f.Chance(70) ? f.Int(-2, 20) : f.Int(INT32_MIN, INT32_MAX);
  VstIntPtr value = f.AnyValue();
  const float opt = f.AnyFloat();
  const bool null = f.Chance(10);

  // Each buffer is allocated at exactly its size so that any write or read past it is caught.
  std::unique_ptr<unsigned char[]> buffer;
  std::vector<unsigned char> bytes;
  auto sized = [&](size_t n, bool randomFill) {
    buffer.reset(new unsigned char[n]);
    if (randomFill)
    {
      bytes = f.Bytes(int(n));
      std::memcpy(buffer.get(), bytes.data(), n);
    }
    else
      std::memset(buffer.get(), 0, n);
    return static_cast<void*>(buffer.get());
  };
  void* ptr = nullptr;
  VstSpeakerArrangement arrangement[2];
  VstSpeakerArrangement* arrangementOut[2] = {nullptr, nullptr};
  VstMidiEvent midi[2];
  struct
  {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
  } events;

  switch (opcode)
  {
  case effGetProgramName:
  case effGetProgramNameIndexed:
    ptr = sized(kVstMaxProgNameLen, false);
    break;
  case effSetProgramName:
    ptr = sized(kVstMaxProgNameLen, true); // not necessarily terminated
    break;
  case effGetParamLabel:
  case effGetParamDisplay:
  case effGetParamName:
  case effVendorSpecific:
    ptr = sized(kVstMaxParamStrLen, false);
    break;
  case effGetEffectName:
    ptr = sized(kVstMaxEffectNameLen, false);
    break;
  case effGetVendorString:
  case effGetProductString:
    ptr = sized(kVstMaxVendorStrLen, false);
    break;
  case effGetChunk:
    ptr = sized(sizeof(void*), false);
    break;
  case effSetChunk:
  {
    std::vector<unsigned char> c = f.Chunk(e->numParams);
    ptr = sized(c.size() ? c.size() : 1, false);
    if (!c.empty())
      std::memcpy(ptr, c.data(), c.size());
    // Mostly the true count; sometimes one a host gets wrong in a way the plug-in must refuse
    // without reading (negative or beyond the limit).
    value = f.Chance(85) ? VstIntPtr(c.size()) : (f.Chance(50) ? -VstIntPtr(f.Int(1, 100)) : (1 << 20) + f.Int(1, 99));
    break;
  }
  case effProcessEvents:
  {
    std::memset(midi, 0, sizeof midi);
    for (VstMidiEvent& m : midi)
    {
      m.type = f.Chance(80) ? kVstMidiType : f.Int(0, 7);
      m.byteSize = sizeof m;
      m.deltaFrames = f.Int(-10, 2000);
      for (char& d : m.midiData)
        d = static_cast<char>(f.Int(0, 255));
    }
    events.numEvents = f.Int(0, 2);
    events.reserved = 0;
    events.events[0] = f.Chance(90) ? reinterpret_cast<VstEvent*>(&midi[0]) : nullptr;
    events.events[1] = reinterpret_cast<VstEvent*>(&midi[1]);
    ptr = &events;
    break;
  }
  case effCanDo:
  {
    static const char* words[] = {"receiveVstTimeInfo", "sendVstEvents", "bypass", "", "receiveVstMidiEvent"};
    ptr = const_cast<char*>(words[f.Int(0, 4)]);
    break;
  }
  case effGetInputProperties:
  case effGetOutputProperties:
    ptr = sized(sizeof(VstPinProperties), false);
    break;
  case effGetMidiKeyName:
    ptr = sized(sizeof(MidiKeyName), true);
    break;
  case effSetSpeakerArrangement:
    std::memset(arrangement, 0, sizeof arrangement);
    arrangement[0].numChannels = f.Int(-3, 10);
    arrangement[1].numChannels = f.Int(-3, 10);
    value = f.Chance(80) ? reinterpret_cast<VstIntPtr>(&arrangement[0]) : 0;
    ptr = &arrangement[1];
    break;
  case effGetSpeakerArrangement:
    value = f.Chance(80) ? reinterpret_cast<VstIntPtr>(&arrangementOut[0]) : 0;
    ptr = &arrangementOut[1];
    break;
  case effSetBlockSize:
    value = f.Chance(80) ? f.Int(-4, 4096) : value;
    break;
  default:
    // Opcodes this plug-in does not use: a generous scratch area in case one writes.
    ptr = sized(1024, true);
    break;
  }
  if (null && opcode != effSetSpeakerArrangement && opcode != effGetSpeakerArrangement)
    ptr = nullptr;
  CountedDispatch(tally, e, opcode, index, value, ptr, opt);
}

// One audio callback of a random kind on `frames` frames, with host buffers filled with a value
// no processing produces, so that any sample a replacing call leaves unwritten is seen.
void RandomAudio(AEffect* e, Fuzzer& f, int frames, Tally& tally)
{
  constexpr float kCanary = 12345.0f;
  std::vector<std::vector<float>> in(e->numInputs, std::vector<float>(frames + 1)),
    out(e->numOutputs, std::vector<float>(frames + 1, kCanary));
  std::vector<std::vector<double>> din(e->numInputs, std::vector<double>(frames + 1)),
    dout(e->numOutputs, std::vector<double>(frames + 1, kCanary));
  std::vector<float*> ip, op;
  std::vector<double*> dip, dop;
  for (int c = 0; c < e->numInputs; ++c)
  {
    for (int s = 0; s < frames; ++s)
      din[c][s] = in[c][s] = f.Sample();
    ip.push_back(in[c].data());
    dip.push_back(din[c].data());
  }
  for (int c = 0; c < e->numOutputs; ++c)
  {
    op.push_back(out[c].data());
    dop.push_back(dout[c].data());
  }
  bool replacing = true;
  switch (f.Int(0, 2))
  {
  case 0:
    e->processReplacing(e, ip.data(), op.data(), frames);
    break;
  case 1:
    e->process(e, ip.data(), op.data(), frames);
    replacing = false;
    break;
  default:
    e->processDoubleReplacing(e, dip.data(), dop.data(), frames);
    for (int c = 0; c < e->numOutputs; ++c)
      for (int s = 0; s < frames; ++s)
        out[c][s] = float(dout[c][s]);
    break;
  }
  ++tally.processCalls;
  for (const auto& ch : out)
    for (int s = 0; s < frames; ++s)
    {
      tally.nonFinite += !std::isfinite(ch[s]);
      tally.unwritten += replacing && ch[s] == kCanary;
    }
}

// One call of a host that keeps to the contract: valid indices and values, buffers of the sizes
// the interface defines, rate and block-size changes only while switched off, blocks no longer
// than announced, and state chunks set back as the plug-in gave them.
void ContractCall(AEffect* e, Fuzzer& f, int& blockSize, Tally& tally)
{
  const int what = f.Int(0, 99);
  if (what < 35)
  {
    e->setParameter(e, f.Int(0, e->numParams - 1), f.Unit());
    ++tally.parameterCalls;
  }
  else if (what < 45)
  {
    e->getParameter(e, f.Int(0, e->numParams - 1));
    ++tally.parameterCalls;
  }
  else if (what < 75)
    RandomAudio(e, f, f.Int(0, blockSize), tally);
  else if (what < 85)
  {
    static const VstInt32 kTexts[] = {effGetParamName, effGetParamLabel, effGetParamDisplay};
    char text[kVstMaxParamStrLen];
    CountedDispatch(tally, e, kTexts[f.Int(0, 2)], f.Int(0, e->numParams - 1), 0, text, 0.0f);
  }
  else if (what < 89)
    CountedDispatch(tally, e, effSetProgram, 0, f.Int(0, e->numPrograms - 1), nullptr, 0.0f);
  else if (what < 92)
  {
    char name[kVstMaxProgNameLen];
    CountedDispatch(tally, e, effGetProgramNameIndexed, f.Int(0, e->numPrograms - 1), 0, name, 0.0f);
  }
  else if (what < 95 && (e->flags & effFlagsProgramChunks))
  {
    const bool preset = f.Chance(30);
    void* data = nullptr;
    const VstIntPtr size = CountedDispatch(tally, e, effGetChunk, preset, 0, &data, 0.0f);
    if (size <= 0 || !data)
      return;
    const std::vector<unsigned char> given(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    std::vector<unsigned char> back = given;
    CountedDispatch(tally, e, effSetChunk, preset, VstIntPtr(back.size()), back.data(), 0.0f);
    data = nullptr;
    const VstIntPtr again = CountedDispatch(tally, e, effGetChunk, preset, 0, &data, 0.0f);
    tally.chunkMismatches += again != size || !data || std::memcmp(data, given.data(), given.size()) != 0;
  }
  else if (what < 97)
  {
    static const float kRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    static const int kBlocks[] = {1, 32, 64, 256, 512, 1024, 4096};
    blockSize = kBlocks[f.Int(0, 6)];
    CountedDispatch(tally, e, effMainsChanged, 0, 0, nullptr, 0.0f);
    CountedDispatch(tally, e, effSetSampleRate, 0, 0, nullptr, kRates[f.Int(0, 4)]);
    CountedDispatch(tally, e, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    CountedDispatch(tally, e, effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  else if (what < 98)
  {
    VstSpeakerArrangement in, out;
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    in.numChannels = f.Int(1, e->numInputs);
    out.numChannels = f.Int(1, e->numOutputs);
    CountedDispatch(tally, e, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out, 0.0f);
  }
  else
    CountedDispatch(tally, e, effEditIdle, 0, 0, nullptr, 0.0f);
}

enum class Mode
{
  Hostile,
  Contract
};

// Runs `mode` traffic until `dispatches` dispatcher calls were made (in the soak, until
// ORV_FUZZ_CALLS calls of every kind were), and checks what the host would hear.
void RunFuzz(const char* name, AEffect* (*create)(), uint32_t seed, long dispatches, Mode mode)
{
  const long calls = FromEnvironment("ORV_FUZZ_CALLS", 0);
  seed = static_cast<uint32_t>(FromEnvironment("ORV_FUZZ_SEED", seed));
  RecordingHost host;
  Fuzzer f(seed);
  AEffect* e = create();
  ASSERT_NE(e, nullptr);
  Tally tally;
  int blockSize = 1024;
  if (mode == Mode::Contract)
  {
    Dispatch(e, effOpen);
    Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(e, effSetBlockSize, 0, blockSize);
    Dispatch(e, effMainsChanged, 0, 1);
  }
  while (calls > 0 ? tally.Calls() < calls : tally.dispatches < dispatches)
  {
    if (mode == Mode::Contract)
      ContractCall(e, f, blockSize, tally);
    else
    {
      const int what = f.Int(0, 99);
      if (what < 80)
        RandomDispatch(e, f, tally);
      else if (what < 95)
      {
        if (what < 90)
          e->setParameter(e, f.Int(-2, 7), f.AnyFloat());
        else
          e->getParameter(e, f.Int(-2, 7));
        ++tally.parameterCalls;
      }
      else
        RandomAudio(e, f, f.Chance(10) ? f.Int(0, 3000) : f.Int(0, 300), tally);
    }
    // Now and then start over, as a host closing and reopening a project does.
    if (mode == Mode::Hostile && f.Int(0, 9999) == 0)
    {
      Dispatch(e, effClose);
      e = create();
      ASSERT_NE(e, nullptr);
    }
  }
  std::printf("fuzz %s seed=%u calls=%ld dispatches=%ld chunk=%ld parameter=%ld process=%ld "
              "nonfinite=%ld unwritten=%ld chunkmismatch=%ld\n",
              name, seed, tally.Calls(), tally.dispatches, tally.chunkCalls, tally.parameterCalls,
              tally.processCalls, tally.nonFinite, tally.unwritten, tally.chunkMismatches);
  EXPECT_EQ(tally.nonFinite, 0);
  EXPECT_EQ(tally.unwritten, 0);
  EXPECT_EQ(tally.chunkMismatches, 0);
  EXPECT_EQ(Dispatch(e, effGetVstVersion), 2400);
  Dispatch(e, effClose);
}

AEffect* CreateTestOne()
{
  return CreateTestEffect();
}

// The contract host saves and restores state chunks only where the record announces them.
AEffect* CreateTestOneWithChunks()
{
  TestEffect::Options o;
  o.doesStateChunks = true;
  return CreateTestEffect(o);
}
} // namespace

TEST(Fuzz, RandomHostTrafficOnTheTestEffect)
{
  RunFuzz("test-effect/hostile", CreateTestOne, 20261222u, 100000, Mode::Hostile);
}

TEST(Fuzz, ContractHostTrafficOnTheTestEffect)
{
  RunFuzz("test-effect/contract", CreateTestOneWithChunks, 20261225u, 20000, Mode::Contract);
}

#ifdef ORV_TEST_PRODUCT
TEST(Fuzz, RandomHostTrafficOnTheProduct)
{
  RunFuzz("product/hostile", CreateProductEffect, 4242u, 100000, Mode::Hostile);
}

TEST(Fuzz, ContractHostTrafficOnTheProduct)
{
  RunFuzz("product/contract", CreateProductEffect, 4343u, 20000, Mode::Contract);
}
#endif

#ifdef ORV_PLUGIN_PATH
// The built library through its exported entry point, as a host loads it: on the DLLs this also
// runs the 32-bit build's stack realignment at every callback.
class BuiltPlugin : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(sLibrary.Load(ORV_PLUGIN_PATH)) << sLibrary.Error(); }
  static AEffect* Create()
  {
    VstPluginMainProc entry = sLibrary.MainEntry();
    return entry ? entry(RecordingHost::Callback) : nullptr;
  }
  static PluginModule sLibrary;
};
PluginModule BuiltPlugin::sLibrary;

TEST_F(BuiltPlugin, RandomHostTraffic)
{
  RunFuzz("plugin/hostile", Create, 77u, 10000, Mode::Hostile);
}

TEST_F(BuiltPlugin, ContractHostTraffic)
{
  RunFuzz("plugin/contract", Create, 78u, 5000, Mode::Contract);
}
#endif
