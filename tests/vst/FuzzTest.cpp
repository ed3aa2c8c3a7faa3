// Random host traffic: dispatcher calls with random opcodes, indices and values, pointers that
// are null or point to buffers of exactly the size a host allocates for that request, random
// chunk bytes, parameter and audio calls in between. Meant to run under AddressSanitizer; the
// test itself only checks that outputs stay finite and the instance keeps answering.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "VstTestSupport.h"

#ifdef ORV_TEST_PRODUCT
#include "ProductEffect.h"
#endif

namespace
{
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
void RandomDispatch(AEffect* e, Fuzzer& f)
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
  Dispatch(e, opcode, index, value, ptr, opt);
}

void RandomAudio(AEffect* e, Fuzzer& f, int& nonFinite)
{
  const int frames = f.Chance(10) ? f.Int(0, 3000) : f.Int(0, 300);
  std::vector<std::vector<float>> in(e->numInputs, std::vector<float>(frames + 1)),
    out(e->numOutputs, std::vector<float>(frames + 1));
  std::vector<std::vector<double>> din(e->numInputs, std::vector<double>(frames + 1)),
    dout(e->numOutputs, std::vector<double>(frames + 1));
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
  switch (f.Int(0, 2))
  {
  case 0:
    e->processReplacing(e, ip.data(), op.data(), frames);
    break;
  case 1:
    e->process(e, ip.data(), op.data(), frames);
    break;
  default:
    e->processDoubleReplacing(e, dip.data(), dop.data(), frames);
    for (int c = 0; c < e->numOutputs; ++c)
      for (int s = 0; s < frames; ++s)
        out[c][s] = float(dout[c][s]);
    break;
  }
  for (const auto& ch : out)
    for (int s = 0; s < frames; ++s)
      nonFinite += !std::isfinite(ch[s]);
}

// Runs until `dispatches` dispatcher calls were made, with parameter and audio calls between.
void RunFuzz(AEffect* (*create)(), uint32_t seed, int dispatches)
{
  RecordingHost host;
  Fuzzer f(seed);
  AEffect* e = create();
  ASSERT_NE(e, nullptr);
  int nonFinite = 0;
  for (int done = 0; done < dispatches;)
  {
    const int what = f.Int(0, 99);
    if (what < 80)
    {
      RandomDispatch(e, f);
      ++done;
    }
    else if (what < 90)
      e->setParameter(e, f.Int(-2, 7), f.AnyFloat());
    else if (what < 95)
      e->getParameter(e, f.Int(-2, 7));
    else
      RandomAudio(e, f, nonFinite);
    // Now and then start over, as a host closing and reopening a project does.
    if (f.Int(0, 9999) == 0)
    {
      Dispatch(e, effClose);
      e = create();
      ASSERT_NE(e, nullptr);
    }
  }
  EXPECT_EQ(nonFinite, 0);
  EXPECT_EQ(Dispatch(e, effGetVstVersion), 2400);
  Dispatch(e, effClose);
}

AEffect* CreateTestOne()
{
  return CreateTestEffect();
}
} // namespace

TEST(Fuzz, RandomHostTrafficOnTheTestEffect)
{
  RunFuzz(CreateTestOne, 20261222u, 100000);
}

#ifdef ORV_TEST_PRODUCT
TEST(Fuzz, RandomHostTrafficOnTheProduct)
{
  RunFuzz(CreateProductEffect, 4242u, 100000);
}
#endif
