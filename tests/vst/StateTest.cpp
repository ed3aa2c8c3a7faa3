// Programs and state chunks through the dispatcher, and host identification through the host
// callback.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "StateBytes.h"
#include "VstTestSupport.h"

namespace
{
std::vector<double> Values(AEffect* e)
{
  std::vector<double> v;
  for (int i = 0; i < e->numParams; ++i)
    v.push_back(AdaptorOf(e)->Product()->Param(i)->Value());
  return v;
}

std::vector<unsigned char> SaveChunk(AEffect* e, int index)
{
  void* data = nullptr;
  VstIntPtr size = Dispatch(e, effGetChunk, index, 0, &data);
  if (size <= 0 || !data)
    return {};
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr LoadChunk(AEffect* e, int index, const std::vector<unsigned char>& bytes, VstIntPtr size)
{
  // The host's own copy, exactly as long as it says: reading past it shows under ASan.
  std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty())
    std::memcpy(copy.get(), bytes.data(), bytes.size());
  return Dispatch(e, effSetChunk, index, size, copy.get());
}
} // namespace

TEST(StateChunk, SavedBytesAndRoundTrip)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  std::vector<unsigned char> fresh = SaveChunk(e.get(), 1);
  EXPECT_EQ(fresh, StateBytes::Current({0.5, 0.5, 0.5, 0.5, 1.0}));
  EXPECT_EQ(Dispatch(e.get(), effGetChunk, 0, 0, nullptr), 0);

  e->setParameter(e.get(), 0, 0.25f);
  e->setParameter(e.get(), 4, 0.0f);
  std::vector<unsigned char> edited = SaveChunk(e.get(), 0);
  ASSERT_EQ(edited.size(), 56u);

  EffectPtr other(CreateTestEffect());
  EXPECT_EQ(LoadChunk(other.get(), 0, edited, 56), 1);
  EXPECT_EQ(Values(other.get()), Values(e.get()));
  // Bare values without the header are accepted as well.
  EXPECT_EQ(LoadChunk(other.get(), 1, StateChunk({0.1, 0.2, 0.3, 0.4, 1.0}, false), 40), 1);
  EXPECT_EQ(Values(other.get()), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 1.0}));
  // Out-of-range values are clamped, not refused.
  EXPECT_EQ(LoadChunk(other.get(), 1, StateChunk({1.5, -2.0, 0.5, 0.5, 0.7}), 48), 1);
  EXPECT_EQ(Values(other.get()), (std::vector<double>{1.0, 0.0, 0.5, 0.5, 0.7}));
}

// Anything but a complete, finite state is refused whole: nothing changes, 0 is returned and
// no byte past the host's count is read.
TEST(StateChunk, IncompleteOrNonFiniteChunksChangeNothing)
{
  RecordingHost host;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<unsigned char> good = StateChunk({0.1, 0.2, 0.3, 0.4, 0.0});
  std::vector<unsigned char> longer = StateChunk({0.1, 0.2, 0.3, 0.4, 0.0, 0.9});
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    VstIntPtr size;
  };
  const Case cases[] = {
    {"negative size", good, -48},
    {"above 1 MiB", good, (1 << 20) + 1},
    {"marker only", std::vector<unsigned char>(good.begin(), good.begin() + 4), 4},
    {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 8), 8},
    {"values cut short", std::vector<unsigned char>(good.begin(), good.begin() + 40), 40},
    {"one value too many", longer, 56},
    {"NaN value", StateChunk({0.1, nan, 0.3, 0.4, 0.0}), 48},
    {"infinite value", StateChunk({0.1, 0.2, 0.3, -inf, 0.0}), 48},
    {"empty", {}, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EffectPtr e(CreateTestEffect());
    TestEffect* plug = EffectOf(e.get());
    const std::vector<double> before = Values(e.get());
    const std::string presetName = plug->PresetName(0);
    plug->events.clear();
    // A size larger than the bytes held is only passed where it must be refused before reading.
    for (int index : {0, 1})
      EXPECT_EQ(LoadChunk(e.get(), index, c.bytes, c.size), 0);
    EXPECT_EQ(Values(e.get()), before);
    EXPECT_TRUE(plug->events.empty());
    // The current program was not overwritten either.
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_DOUBLE_EQ(plug->Param(1)->Value(), 0.3);
  }
  EffectPtr e(CreateTestEffect());
  EXPECT_EQ(Dispatch(e.get(), effSetChunk, 0, 48, nullptr), 0);
}

namespace
{
// Enough parameters for a state chunk of about 20 KB, so that emptying the chunk buffer gives
// its storage back.
class WideEffect : public IEffectBase
{
public:
  static constexpr int kParams = 2500;
  WideEffect()
    : IEffectBase(kParams, "2-2", 1, "Wide", "", "Bellwright", 0x10000, FourCC("wide"), FourCC("Bwrt"), 0,
                 false, false, false)
  {
    for (int i = 0; i < kParams; ++i)
      Param(i)->DefineContinuous("P", 0.5, 0.0, 1.0, 0.001);
    AddPresetsFromCurrent("Init", 1);
  }
};
} // namespace

// Hosts may hand effSetChunk the very pointer effGetChunk gave them (an undo step, a duplicated
// track): the bytes must be read before the chunk they live in is rebuilt.
TEST(StateChunk, HostHandsBackThePointerItWasGiven)
{
  RecordingHost host;
  {
    EffectPtr e(CreateEffectInstance(RecordingHost::Callback, []() -> IEffectBase* { return new WideEffect; }));
    for (int i = 0; i < WideEffect::kParams; ++i)
      e->setParameter(e.get(), i, float(i % 7) / 8.0f);
    const std::vector<double> saved = Values(e.get());
    for (int index : {0, 1})
    {
      SCOPED_TRACE(index);
      void* data = nullptr;
      const VstIntPtr size = Dispatch(e.get(), effGetChunk, index, 0, &data);
      ASSERT_EQ(size, 16 + 8 * WideEffect::kParams);
      EXPECT_EQ(Dispatch(e.get(), effSetChunk, index, size, data), 1);
      EXPECT_EQ(Values(e.get()), saved);
    }
  }
  {
    EffectPtr e(CreateTestEffect());
    e->setParameter(e.get(), 2, 0.75f);
    const std::vector<double> saved = Values(e.get());
    void* data = nullptr;
    const VstIntPtr size = Dispatch(e.get(), effGetChunk, 0, 0, &data);
    EXPECT_EQ(Dispatch(e.get(), effSetChunk, 0, size, data), 1);
    EXPECT_EQ(Values(e.get()), saved);
  }
}

TEST(Programs, SwitchingStoresOnlyValuesThatCameFromTheProgram)
{
  RecordingHost host;
  // A fresh instance holds the defaults, not program 0: saving the bank and switching away must
  // not write them over the factory program.
  {
    EffectPtr e(CreateTestEffect());
    SaveChunk(e.get(), 0);
    Dispatch(e.get(), effSetProgram, 0, 1);
    EXPECT_EQ(Dispatch(e.get(), effGetProgram), 1);
    EXPECT_DOUBLE_EQ(EffectOf(e.get())->Param(1)->Value(), 0.1);
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_DOUBLE_EQ(EffectOf(e.get())->Param(1)->Value(), 0.3);
  }
  // Edits to a loaded program survive switching away and back.
  {
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effSetProgram, 0, 0);
    e->setParameter(e.get(), 1, 0.75f);
    Dispatch(e.get(), effSetProgram, 0, 1);
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_DOUBLE_EQ(EffectOf(e.get())->Param(1)->Value(), 0.75);
    // Saving the bank stores them too, so program 0 holds them when recalled from elsewhere.
    e->setParameter(e.get(), 1, 0.25f);
    SaveChunk(e.get(), 0);
    Dispatch(e.get(), effSetProgram, 0, 2);
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_DOUBLE_EQ(EffectOf(e.get())->Param(1)->Value(), 0.25);
  }
  // Out-of-range program numbers change nothing.
  {
    EffectPtr e(CreateTestEffect());
    for (VstIntPtr bad : {VstIntPtr(-1), VstIntPtr(16), VstIntPtr(INT32_MAX)})
      Dispatch(e.get(), effSetProgram, 0, bad);
    EXPECT_EQ(Dispatch(e.get(), effGetProgram), 0);
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_DOUBLE_EQ(EffectOf(e.get())->Param(1)->Value(), 0.3);
  }
  // Naming the current program stores the current values with the name.
  {
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effSetProgram, 0, 1);
    e->setParameter(e.get(), 0, 0.9f);
    char name[kVstMaxProgNameLen] = "Mine";
    Dispatch(e.get(), effSetProgramName, 0, 0, name);
    char back[kVstMaxProgNameLen];
    Dispatch(e.get(), effGetProgramName, 0, 0, back);
    EXPECT_STREQ(back, "Mine");
    Dispatch(e.get(), effSetProgram, 0, 0);
    Dispatch(e.get(), effSetProgram, 0, 1);
    EXPECT_NEAR(EffectOf(e.get())->Param(0)->Value(), 0.9, 1e-6);
  }
}

// Values set on a fresh instance belong to its current program as much as edits after a program
// change: a host that saves a bank by selecting each program and reading its parameters finds
// them in program 0, and the instance sounds the same after the walk.
TEST(Programs, EditsOfAFreshInstanceReachABankSavedByWalkingThePrograms)
{
  RecordingHost host;
  struct Case
  {
    const char* what;
    void (*edit)(AEffect*);
  };
  const Case cases[] = {
    {"host automation", [](AEffect* e) { e->setParameter(e, 1, 0.8f); }},
    {"editor", [](AEffect* e) { AdaptorOf(e)->Product()->SetParameterFromGUI(1, 0.8); }},
    {"restored state", [](AEffect* e) { LoadChunk(e, 0, StateBytes::Current({0.5, 0.8, 0.5, 0.5, 1.0}), 56); }},
    {"restored 1.0 state", [](AEffect* e) { LoadChunk(e, 0, StateChunk({0.5, 0.8, 0.5, 0.5, 1.0}), 48); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EffectPtr e(CreateTestEffect());
    c.edit(e.get());
    std::vector<std::vector<double>> bank;
    for (int p = 0; p < e->numPrograms; ++p)
    {
      Dispatch(e.get(), effSetProgram, 0, p);
      bank.push_back(Values(e.get()));
    }
    Dispatch(e.get(), effSetProgram, 0, 0);
    EXPECT_NEAR(bank[0][1], 0.8, 1e-6);
    EXPECT_NEAR(bank[1][1], 0.1, 1e-12); // the other programs are untouched
    EXPECT_EQ(Values(e.get()), bank[0]);
  }
}

TEST(Programs, ProgramChunkRestoreFillsTheCurrentProgram)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  Dispatch(e.get(), effSetProgram, 0, 2);
  EXPECT_EQ(LoadChunk(e.get(), 1, StateChunk({0.1, 0.2, 0.3, 0.4, 0.0}), 48), 1);
  Dispatch(e.get(), effSetProgram, 0, 3);
  Dispatch(e.get(), effSetProgram, 0, 2);
  EXPECT_EQ(Values(e.get()), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.0}));
}

TEST(HostIdentification, ProductTableThroughTheCallback)
{
  struct Case
  {
    const char* product;
    HostKind kind;
  };
  const Case cases[] = {
    {"REAPER", kHostReaper},           {"Cubase Nuendo", kHostCubase},
    {"Samplitude Live", kHostSamplitude}, {"Deliverance", kHostLive},
    {"Adobe Audition", kHostAudition}, {"FL Studio (Fruity)", kHostFruity},
    {"SAWStudio", kHostSawStudio},     {"something else", kHostUnknown},
    {"Logic", kHostLogic},
  };
  for (const Case& c : cases)
  {
    RecordingHost host;
    host.product = c.product;
    host.vendorVersion = 30703;
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effOpen);
    SCOPED_TRACE(c.product);
    EXPECT_EQ(EffectOf(e.get())->GetHostKind(), c.kind);
    EXPECT_EQ(EffectOf(e.get())->HostVersion(), 0x030703);
    // Asked once: a second query answers from what was stored.
    EXPECT_EQ(EffectOf(e.get())->QueryHost(), c.kind);
    EXPECT_EQ(host.Count(audioMasterGetProductString), 1);
    // The restriction for some hosts leaves a two-channel plug-in's record as it was.
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
  }
}

TEST(HostIdentification, DecimalVendorVersionIsPacked)
{
  const struct
  {
    VstIntPtr decimal;
    int packed;
  } cases[] = {{10203, 0x010203}, {20000, 0x020000}, {99, 0x63}, {0, 0}, {-30703, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.decimal);
    RecordingHost host;
    host.vendorVersion = c.decimal;
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effOpen);
    EXPECT_EQ(EffectOf(e.get())->HostVersion(), c.packed);
    ASSERT_EQ(host.Count(audioMasterGetProductString), 1);
    for (const HostCallRecord& call : host.calls)
      if (call.opcode == audioMasterGetProductString || call.opcode == audioMasterGetVendorVersion)
      {
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.withPointer, call.opcode == audioMasterGetProductString);
      }
  }
}

// Forte, Audition, Orion and SAWStudio get inputs from the third on unconnected and outputs
// from the third on connected; the record keeps announcing every channel.
TEST(HostIdentification, FourHostsGetTwoChannelRouting)
{
  struct Case
  {
    const char* product;
    bool restricted;
  };
  const Case cases[] = {
    {"Forte", true}, {"Adobe Audition", true}, {"Orion", true}, {"SAWStudio", true}, {"REAPER", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.product);
    RecordingHost host;
    host.product = c.product;
    TestEffect::Options o;
    o.channelIO = "1-1 3-3";
    EffectPtr e(CreateTestEffect(o));
    TestEffect* plug = EffectOf(e.get());
    plug->SetOutputConnections(2, 1, false);
    Dispatch(e.get(), effOpen);
    EXPECT_EQ(plug->IsInputConnected(2), !c.restricted);
    EXPECT_EQ(plug->IsOutputConnected(2), c.restricted);
    EXPECT_TRUE(plug->IsInputConnected(1));
    EXPECT_EQ(e->numInputs, 3);
    EXPECT_EQ(e->numOutputs, 3);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    Dispatch(e.get(), effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->numChannels, 3);
    EXPECT_EQ(out->numChannels, 3);
    // Done once: a second effOpen does not restrict again.
    plug->SetInputConnections(2, 1, true);
    Dispatch(e.get(), effOpen);
    EXPECT_TRUE(plug->IsInputConnected(2));
  }
}

TEST(HostIdentification, EmptyOrUnterminatedProductNames)
{
  {
    RecordingHost host;
    host.product = "";
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effOpen);
    EXPECT_EQ(EffectOf(e.get())->GetHostKind(), kHostUnknown);
    EXPECT_EQ(EffectOf(e.get())->HostVersion(), 0);
    EXPECT_EQ(host.Count(audioMasterGetVendorVersion), 0);
  }
  {
    // A host that fills the whole buffer without a terminating zero.
    RecordingHost host;
    host.fillProductUnterminated = true;
    host.vendorVersion = 20000;
    EffectPtr e(CreateTestEffect());
    Dispatch(e.get(), effOpen);
    EXPECT_EQ(EffectOf(e.get())->GetHostKind(), kHostUnknown);
    EXPECT_EQ(EffectOf(e.get())->HostVersion(), 0x020000);
  }
  {
    // Without a host callback every service yields its empty answer.
    EffectPtr e(CreateEffectInstance(nullptr, []() -> IEffectBase* { return new TestEffect(TestEffect::Options()); }));
    Dispatch(e.get(), effOpen);
    EXPECT_EQ(EffectOf(e.get())->GetHostKind(), kHostUnknown);
    EXPECT_EQ(EffectOf(e.get())->HostTempo(), 0.0);
  }
}
