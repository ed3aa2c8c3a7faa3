// The built VST3 module through its exported entry, as a host drives it, against the VST 2
// library of the same build: the two must describe, sound and save alike.

#include <gtest/gtest.h>

#include <OrvVersion.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Vst3TestHost.h"
#include "WaitUntil.h"
#include "VstAbi.h"
#include "vst3/Vst3Text.h"

namespace
{
// The VST 2 parameters keep their indices as ids, 0 to 5. The program and bypass parameters have
// no VST 2 index, so their ids lie far outside that range and cannot collide with it.
constexpr Vst3ParamId kProgramParam = 0x50726F67;
constexpr Vst3ParamId kBypassParam = 0x42797073;
constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxBlock = 512;
constexpr int kFrames = 1000;
// The same sixteen bytes appear as text in the moduleinfo check below: the four words written one
// after another in hexadecimal give 42777274 62776F76 4F727661 6E6E6533. Hosts find the class by
// this id, so both places must change together.
const Vst3Uid kClassId = VST3_UID(0x42777274, 0x62776F76, 0x4F727661, 0x6E6E6533);

std::string Utf8(const Vst3Char* text)
{
  // 128 UTF-16 units need at most three UTF-8 bytes each, 384 in all, so 512 leaves room for the
  // terminator.
  char out[512];
  CopyToUtf8(out, sizeof out, text, 128);
  return out;
}

VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  // Version is the one question answered; everything else gets 0. A VST 2 entry point commonly
  // returns no effect to a host that reports version 0, so this answer has to stay non-zero.
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

// A guitar-like test signal: a decaying chord with some noise, different in each channel.
std::vector<double> Signal(int channel, int frames)
{
  std::vector<double> s(frames);
  // Seeding with the channel gives each side its own noise, and a fixed seed gives the same
  // samples on every run, so the VST 3 and VST 2 instances can be fed identical input.
  uint32_t noise = 12345u + channel;
  for (int i = 0; i < frames; ++i)
  {
    // A linear congruential step that relies on unsigned 32-bit wraparound.
    noise = noise * 1664525u + 1013904223u;
    const double t = i / kRate;
    // The channel number also shifts the second partial's phase by one radian, so swapped or
    // duplicated channels would show. The top 24 noise bits divided by 2^24 lie in [0, 1), which
    // makes the noise at most 0.005 either way, and the whole signal stays within about 0.605.
    s[i] = 0.4 * std::exp(-3.0 * t) * (std::sin(kTwoPi * 110.0 * t) + 0.5 * std::sin(kTwoPi * 165.0 * t + channel)) +
           0.01 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
  }
  return s;
}

// Both modules of the build, loaded once per test as a host loads them.
class Modules : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mVst3.Load(ORV_VST3_PATH)) << mVst3.Error();
    ASSERT_TRUE(mVst2.Load(ORV_VST2_PATH)) << mVst2.Error();
#ifdef _WIN32
    auto init = reinterpret_cast<Vst3InitDllProc>(reinterpret_cast<void*>(mVst3.Entry("InitDll")));
    ASSERT_TRUE(init && init());
#else
    auto entry = reinterpret_cast<Vst3ModuleEntryProc>(reinterpret_cast<void*>(mVst3.Entry("ModuleEntry")));
    // The platform's module entry has to succeed before the factory is asked for. No library
    // handle is passed here, so the entry must accept null.
    ASSERT_TRUE(entry && entry(nullptr));
#endif
    auto getFactory = reinterpret_cast<Vst3GetFactoryProc>(reinterpret_cast<void*>(mVst3.Entry("GetPluginFactory")));
    ASSERT_TRUE(getFactory);
    mFactory = getFactory();
    ASSERT_TRUE(mFactory);
  }

  void TearDown() override
  {
    // Effects, objects and the factory all go before the module's exit function is called, because
    // each of them still runs code inside the module when it is closed or released.
    for (AEffect* e : mEffects)
      e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    for (Vst3Unknown* o : mObjects)
      o->release();
    // Null when SetUp stopped early: googletest then skips the test body but still runs TearDown.
    if (mFactory)
      mFactory->release();
#ifdef _WIN32
    auto exitDll = reinterpret_cast<Vst3ExitDllProc>(reinterpret_cast<void*>(mVst3.Entry("ExitDll")));
    EXPECT_TRUE(exitDll && exitDll());
#else
    auto exitModule = reinterpret_cast<Vst3ModuleExitProc>(reinterpret_cast<void*>(mVst3.Entry("ModuleExit")));
    EXPECT_TRUE(exitModule && exitModule());
#endif
  }

  // A new instance, set up as a host starts one: initialised, stereo, active and processing.
  void MakeInstance(int32_t sampleSize = kVst3Sample32)
  {
    void* made = nullptr;
    // The object is asked for as a component first; its other interfaces are then queried from it,
    // which is how a host treats a plug-in whose processor and controller are one object.
    ASSERT_EQ(mFactory->createInstance(kClassId.bytes, Vst3Component::kIid.bytes, &made), kVst3ResultOk);
    component = static_cast<Vst3Component*>(made);
    // Recorded before the queries below, so TearDown releases the component even if one of them
    // fails. A second MakeInstance in a test only replaces the current pointers; the earlier
    // instance stays in this list until TearDown.
    mObjects.push_back(component);
    controller = Query<Vst3EditController>(component);
    processor = Query<Vst3AudioProcessor>(component);
    units = Query<Vst3UnitInfo>(component);
    ASSERT_TRUE(controller && processor && units);
    // Each successful query added a reference of its own, so each pointer is listed and released
    // separately although all of them lead to the same object.
    mObjects.insert(mObjects.end(), {controller, processor, units});
    ASSERT_EQ(component->initialize(nullptr), kVst3ResultOk);
    ASSERT_EQ(controller->setComponentHandler(&handler), kVst3ResultOk);
    // Arrangement and setup come while the component is still inactive, then activation, then
    // processing. VST 3 fixes this order, since a component may allocate for the rate and block
    // size when it is activated.
    Vst3SpeakerArrangement stereo = kVst3ArrStereo, stereoOut = kVst3ArrStereo;
    ASSERT_EQ(processor->setBusArrangements(&stereo, 1, &stereoOut, 1), kVst3ResultOk);
    Vst3ProcessSetup setup = {kVst3Realtime, sampleSize, kMaxBlock, kRate};
    ASSERT_EQ(processor->setupProcessing(setup), kVst3ResultOk);
    ASSERT_EQ(component->setActive(1), kVst3ResultOk);
    ASSERT_EQ(processor->setProcessing(1), kVst3ResultOk);
  }

  // The VST 2 instance, started as hosts start it.
  AEffect* MakeVst2()
  {
    AEffect* e = mVst2.MainEntry()(SilentHost);
    // An ASSERT cannot be used in a function that returns a value, so failure is reported as null
    // and each caller asserts on the result.
    if (!e)
      return nullptr;
    mEffects.push_back(e);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    // The sample rate travels in the float argument and the block size in the integer value. Both
    // are given before effMainsChanged switches the effect on.
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    e->dispatcher(e, effSetBlockSize, 0, kMaxBlock, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    return e;
  }

  // One process call over `in` (2 channels) into `out`, with `changes` as its input changes.
  template <typename Sample>
  Vst3Result Process(std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out, int frames,
                     Vst3ParameterChanges* changes, Vst3ParameterChanges* outChanges = nullptr)
  {
    // Both vectors must hold two channels, even for a block of no frames; their data may then be
    // empty.
    Sample* inPtrs[2] = {in[0].data(), in[1].data()};
    Sample* outPtrs[2] = {out[0].data(), out[1].data()};
    Vst3AudioBusBuffers inBus = {}, outBus = {};
    inBus.numChannels = outBus.numChannels = 2;
    SetBuffers(inBus, inPtrs);
    SetBuffers(outBus, outPtrs);
    Vst3ProcessData data = {};
    data.processMode = kVst3Realtime;
    // The sample type chooses the precision announced in the block. It must match the size passed
    // to MakeInstance: float with kVst3Sample32, double with kVst3Sample64.
    data.symbolicSampleSize = sizeof(Sample) == 4 ? kVst3Sample32 : kVst3Sample64;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // Null stands for a block to which the host attaches no changes at all, which differs from an
    // empty change list.
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outChanges;
    return processor->process(data);
  }

  // Overloads on the sample type, so that Process can stay one template and still fill the pointer
  // member that fits its precision.
  static void SetBuffers(Vst3AudioBusBuffers& bus, float** p) { bus.channelBuffers32 = p; }
  static void SetBuffers(Vst3AudioBusBuffers& bus, double** p) { bus.channelBuffers64 = p; }

  // One parameter move at a frame offset. The value is a float because VST 2 takes floats, and
  // lists of these must be in ascending offset order, since ExpectVst2Sound turns neighbouring
  // offsets into piece lengths.
  struct Change
  {
    int32_t offset;
    int id;
    float value;
  };

  // Picks the VST 2 entry by precision: processReplacing for float, processDoubleReplacing for
  // double.
  static void Vst2Process(AEffect* e, float** in, float** out, int n) { e->processReplacing(e, in, out, n); }
  static void Vst2Process(AEffect* e, double** in, double** out, int n) { e->processDoubleReplacing(e, in, out, n); }

  // The current instance processes kFrames in one block with `changes`, queued for the block or
  // given to the controller before it, or both (as some hosts do); a new VST 2 instance processes
  // the same input cut at each change, with the value set in between.
  enum Delivery
  {
    // Bits, so that both ways can be combined; the combination is a plain int, which is why
    // ExpectVst2Sound takes its delivery as int.
    kQueued = 1,
    kToController = 2,
  };
  template <typename Sample>
  void ExpectVst2Sound(const std::vector<Change>& changes, int delivery = kQueued)
  {
    // The reference starts from default values and silent history. The current VST 3 instance must
    // therefore not have processed anything yet, or its sound would differ for reasons unrelated
    // to the changes.
    AEffect* vst2 = MakeVst2();
    ASSERT_TRUE(vst2);
    TestChanges queued;
    for (const Change& c : changes)
    {
      if (delivery & kQueued)
        queued.Add(c.id, c.offset, c.value);
      if (delivery & kToController)
      {
        ASSERT_EQ(controller->setParamNormalized(c.id, c.value), kVst3ResultOk);
      }
    }
    // The names are initialised left to right, so `want` copies an `out` that already has two
    // channels of kFrames zeros. `in` starts with two empty channels and is filled from Signal.
    std::vector<std::vector<Sample>> in(2), out(2, std::vector<Sample>(kFrames)), want = out;
    for (int c = 0; c < 2; ++c)
      for (double v : Signal(c, kFrames))
        in[c].push_back(static_cast<Sample>(v));
    // With delivery to the controller alone the queue is passed empty, so the values can reach the
    // sound by no other way than the controller.
    ASSERT_EQ(Process(in, out, kFrames, &queued), kVst3ResultOk);
    int done = 0;
    // One round more than there are changes: the last one plays the tail. Changes at 300 and 700
    // give pieces of 300, 400 and 300 frames, and a change at 0 gives an empty first piece, so its
    // value holds from the first frame.
    for (size_t k = 0; k <= changes.size(); ++k)
    {
      const int end = k < changes.size() ? changes[k].offset : kFrames;
      Sample* i2[2] = {in[0].data() + done, in[1].data() + done};
      Sample* o2[2] = {want[0].data() + done, want[1].data() + done};
      Vst2Process(vst2, i2, o2, end - done);
      // Set after the piece that ends at its offset, so the frame at the offset is the first to
      // hear the new value.
      if (k < changes.size())
        vst2->setParameter(vst2, changes[k].id, changes[k].value);
      done = end;
    }
    // Compared without tolerance: the two builds must agree to the last bit, which also catches a
    // change applied a single frame early or late.
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(out[c][i], want[c][i]) << "channel " << c << " frame " << i;
  }

  std::vector<unsigned char> Vst2Chunk(AEffect* e)
  {
    void* data = nullptr;
    // Index 0 asks for the whole bank rather than one program. The effect owns the memory it hands
    // back, so the bytes are copied out before any later call can replace them.
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return size > 0 ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
  }

  // Members are destroyed in reverse order, so the modules declared first outlive everything below
  // them.
  PluginModule mVst3;
  PluginModule mVst2;
  Vst3PluginFactory* mFactory = nullptr;
  // Holds one reference per entry, given back in TearDown.
  std::vector<Vst3Unknown*> mObjects;
  std::vector<AEffect*> mEffects;
  // Serves every instance a test makes, so its records add up across them. It has to outlive the
  // instances, which TearDown releases before the fixture's members are destroyed.
  TestHandler handler;
  // These four point at the latest instance and own nothing themselves; mObjects holds the
  // references.
  Vst3Component* component = nullptr;
  Vst3EditController* controller = nullptr;
  Vst3AudioProcessor* processor = nullptr;
  Vst3UnitInfo* units = nullptr;
};
} // namespace

TEST_F(Modules, FactoryDescribesOneEffectClassFromTheProject)
{
  Vst3FactoryInfo factoryInfo;
  ASSERT_EQ(mFactory->getFactoryInfo(&factoryInfo), kVst3ResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Bellwright");
  ASSERT_EQ(mFactory->countClasses(), 1);
  Vst3PluginFactory2* factory2 = Query<Vst3PluginFactory2>(mFactory);
  ASSERT_TRUE(factory2);
  Vst3ClassInfo2 info;
  ASSERT_EQ(factory2->getClassInfo2(0, &info), kVst3ResultOk);
  factory2->release();
  EXPECT_TRUE(kClassId.Matches(info.cid));
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Orvanne");
  EXPECT_STREQ(info.subCategories, "Fx|Distortion");
  EXPECT_STREQ(info.vendor, "Bellwright");
  EXPECT_STREQ(info.version, ORV_VERSION_STRING);
  EXPECT_EQ(info.cardinality, Vst3ClassInfo::kManyInstances);
  EXPECT_EQ(factory2->getClassInfo2(1, &info), kVst3InvalidArgument);

  // The bundle's description says the same, so hosts that read it need not load the module.
  std::ifstream file(ORV_VST3_MODULEINFO);
  // The checks above have already run by now, and a failure among them still counts as a failure
  // despite the skip.
  if (!file)
    GTEST_SKIP() << "this build wrote no moduleinfo.json";
  std::stringstream json;
  json << file.rdbuf();
  EXPECT_NE(json.str().find("\"CID\": \"4277727462776F764F7276616E6E6533\""), std::string::npos);
  // Adjacent string literals are joined at compile time, so ORV_VERSION_STRING has to be a literal
  // itself.
  EXPECT_NE(json.str().find("\"Version\": \"" ORV_VERSION_STRING "\""), std::string::npos);
  EXPECT_NE(json.str().find("\"Sub Categories\": [\"Fx\", \"Distortion\"]"), std::string::npos);
}

TEST_F(Modules, MakesOnlyItsClassAndOneObjectAnswersEveryInterface)
{
  // Starts non-null so the check below proves that a refused request writes null, instead of
  // leaving the caller's old pointer in place.
  void* made = reinterpret_cast<void*>(1);
  const Vst3Uid other = VST3_UID(1, 2, 3, 4);
  EXPECT_EQ(mFactory->createInstance(other.bytes, Vst3Component::kIid.bytes, &made), kVst3InvalidArgument);
  EXPECT_EQ(made, nullptr);
  MakeInstance();
  struct Case
  {
    const Vst3Uid& iid;
    bool offered;
  } cases[] = {{Vst3Unknown::kIid, true},        {Vst3PluginBase::kIid, true},     {Vst3Component::kIid, true},
               {Vst3AudioProcessor::kIid, true}, {Vst3EditController::kIid, true}, {Vst3UnitInfo::kIid, true},
               {Vst3View::kIid, false},          {Vst3ConnectionPoint::kIid, false}};
  for (const Case& c : cases)
  {
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(component->queryInterface(c.iid.bytes, &found) == kVst3ResultOk, c.offered);
    EXPECT_EQ(found != nullptr, c.offered);
    // A successful query adds a reference, which has to be given back here to keep the count
    // balanced for TearDown.
    if (found)
      static_cast<Vst3Unknown*>(found)->release();
  }
  Vst3Tuid controllerClass;
  // kVst3ResultFalse tells the host there is no separate controller class, so it queries the
  // controller from the component, as MakeInstance does.
  EXPECT_EQ(component->getControllerClassId(controllerClass), kVst3ResultFalse);
  EXPECT_EQ(component->getBusCount(kVst3Audio, kVst3Input), 1);
  EXPECT_EQ(component->getBusCount(kVst3Event, kVst3Input), 0);
  EXPECT_EQ(processor->canProcessSampleSize(kVst3Sample64), kVst3ResultOk);
}

TEST_F(Modules, ParametersAreTheVst2OnesInItsOrderPlusThePrograms)
{
  MakeInstance();
  // The step count is one less than the number of values: 0 for a continuous parameter, 1 for a
  // switch, 2 for the three qualities, 15 for the sixteen programs. Flags are compared whole, so
  // an extra flag fails as surely as a missing one.
  struct Case
  {
    Vst3ParamId id;
    const char* title;
    int32_t steps;
    double defaultValue;
    int32_t flags;
  } cases[] = {
      {0, "Level", 0, 0.5, Vst3ParameterInfo::kCanAutomate},
      {1, "Drive", 0, 0.5, Vst3ParameterInfo::kCanAutomate},
      {2, "Low", 0, 0.5, Vst3ParameterInfo::kCanAutomate},
      {3, "High", 0, 0.5, Vst3ParameterInfo::kCanAutomate},
      {4, "Channel", 1, 1.0, Vst3ParameterInfo::kCanAutomate | Vst3ParameterInfo::kIsList},
      // A setting of the instance: listed, not automated.
      {5, "Quality", 2, 0.0, Vst3ParameterInfo::kIsList},
      {kBypassParam, "Bypass", 1, 0.0,
       Vst3ParameterInfo::kCanAutomate | Vst3ParameterInfo::kIsList | Vst3ParameterInfo::kIsBypass},
      {kProgramParam, "Program", 15, 0.0,
       Vst3ParameterInfo::kCanAutomate | Vst3ParameterInfo::kIsList | Vst3ParameterInfo::kIsProgramChange},
  };
  const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
  ASSERT_EQ(controller->getParameterCount(), count);
  for (int i = 0; i < count; ++i)
  {
    Vst3ParameterInfo info;
    ASSERT_EQ(controller->getParameterInfo(i, info), kVst3ResultOk);
    EXPECT_EQ(info.id, cases[i].id);
    EXPECT_EQ(Utf8(info.title), cases[i].title);
    EXPECT_EQ(info.stepCount, cases[i].steps) << cases[i].title;
    EXPECT_EQ(info.defaultNormalizedValue, cases[i].defaultValue) << cases[i].title;
    EXPECT_EQ(info.flags, cases[i].flags) << cases[i].title;
  }
  Vst3ParameterInfo info;
  // The count itself is the first index out of range and must be refused.
  EXPECT_EQ(controller->getParameterInfo(count, info), kVst3InvalidArgument);
}

TEST_F(Modules, TextsAreTheVst2DisplayAndParseInEveryLocale)
{
  MakeInstance();
  AEffect* vst2 = MakeVst2();
  ASSERT_TRUE(vst2);
  // The VST 2 host sets the value, then asks for its display.
  for (int id = 0; id < 5; ++id)
    for (float v : {0.0f, 0.125f, 0.5f, 0.625f, 0.9996f, 1.0f})
    {
      // The VST 2 display call takes no value, so the parameter has to be set first; the VST 3
      // call gets the value directly and needs no change to the instance.
      vst2->setParameter(vst2, id, v);
      char display[kVstMaxParamStrLen] = {};
      vst2->dispatcher(vst2, effGetParamDisplay, id, 0, display, 0.0f);
      Vst3String128 text = {};
      ASSERT_EQ(controller->getParamStringByValue(id, v, text), kVst3ResultOk);
      EXPECT_EQ(Utf8(text), display) << "parameter " << id << " at " << v;
    }

  // A list entry parses to its index over the step count, so "Clean" means 0 for the Channel
  // switch but 1/15 for the programs, where it is entry 1 of 16. Both decimal signs are read,
  // while names must match in case.
  struct Parse
  {
    Vst3ParamId id;
    const char* text;
    bool accepted;
    double value;
  } parses[] = {{0, "0.25", true, 0.25},   {0, "0,25", true, 0.25},      {3, "1", true, 1.0},
                {4, "Clean", true, 0.0},   {4, "Dirty", true, 1.0},      {4, "clean", false, 0.0},
                {1, "loud", false, 0.0},   {1, "", false, 0.0},          {kProgramParam, "Clean", true, 1.0 / 15},
                {kProgramParam, "Nope", false, 0.0},  {kBypassParam, "On", true, 1.0},
                {kBypassParam, "Off", true, 0.0}};
  for (const Parse& p : parses)
  {
    Vst3String128 text = {};
    CopyToUtf16(text, 128, p.text);
    // Starts outside the normalized range, so a parse that reports success without writing a value
    // is caught.
    double value = -1.0;
    const Vst3Result result = controller->getParamValueByString(p.id, text, value);
    EXPECT_EQ(result == kVst3ResultOk, p.accepted) << p.text;
    if (p.accepted)
    {
      EXPECT_DOUBLE_EQ(value, p.value) << p.text;
    }
  }
}

TEST_F(Modules, ChangesTakeEffectAtTheirOffsetsInBothPrecisions)
{
  // The Dirty channel's drive rises at 300, the Clean channel takes over at 700: the sound must be
  // the VST 2 build's with the block cut there and each value set between the pieces.
  const std::vector<Change> changes = {{300, 1, 0.875f}, {700, 4, 0.0f}};
  {
    SCOPED_TRACE("32-bit");
    MakeInstance(kVst3Sample32);
    ExpectVst2Sound<float>(changes);
  }
  {
    SCOPED_TRACE("64-bit");
    MakeInstance(kVst3Sample64);
    ExpectVst2Sound<double>(changes);
  }
  // These read the 64-bit instance, since the second MakeInstance replaced the pointers. Queued
  // changes must show on the controller side once the block is done, and 0.875 is exact in float,
  // so plain equality holds.
  EXPECT_EQ(controller->getParamNormalized(1), 0.875);
  EXPECT_EQ(controller->getParamNormalized(4), 0.0);
}

// A host may tell the controller a value before it queues the same value for a block: the
// controller's side must not move the sound ahead of the offset. Told the controller alone, the
// value reaches the sound at the next block's start.
TEST_F(Modules, ControllerValuesWaitForTheBlock)
{
  MakeInstance(kVst3Sample32);
  ExpectVst2Sound<float>({{300, 1, 0.875f}, {700, 4, 0.0f}}, kQueued | kToController);
  // A new instance, because the comparison needs one that has not played yet.
  MakeInstance(kVst3Sample32);
  ASSERT_EQ(controller->setParamNormalized(2, 0.25), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(2), 0.25);
  // The VST 2 side models "at the next block's start" as a change at offset 0: its first piece is
  // empty, so 0.25 is in force from the first frame.
  ExpectVst2Sound<float>({{0, 2, 0.25f}}, kToController);
}

TEST_F(Modules, ChangesOfAnEmptyBlockStillTakeEffect)
{
  MakeInstance();
  TestChanges queued;
  queued.Add(0, 0, 0.25);
  // A second point for the same parameter, at an offset the empty block never reaches. The last
  // point wins, so 0.75 is expected and not 0.25.
  queued.Add(0, 5, 0.75);
  std::vector<std::vector<float>> none(2);
  ASSERT_EQ(Process(none, none, 0, &queued), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(0), 0.75);
}

TEST_F(Modules, StateIsTheVst2ChunkBothWays)
{
  MakeInstance();
  AEffect* vst2 = MakeVst2();
  ASSERT_TRUE(vst2);
  // Each value and its complement to 1 is exact in binary, so the comparisons below can demand
  // equality in float and double alike.
  const float values[5] = {0.25f, 0.75f, 0.125f, 0.875f, 0.0f};
  for (int i = 0; i < 5; ++i)
  {
    vst2->setParameter(vst2, i, values[i]);
    ASSERT_EQ(controller->setParamNormalized(i, values[i]), kVst3ResultOk);
  }
  // The next block brings them to the component.
  std::vector<std::vector<float>> none(2);
  ASSERT_EQ(Process(none, none, 0, nullptr), kVst3ResultOk);
  // A host stream that takes a few bytes at a time still receives the whole chunk.
  TestStream saved;
  saved.writeLimit = 7;
  ASSERT_EQ(component->getState(&saved), kVst3ResultOk);
  EXPECT_EQ(saved.bytes, Vst2Chunk(vst2));

  // The VST 2 chunk of other settings restores them here, and the editor side sees them.
  for (int i = 0; i < 5; ++i)
    vst2->setParameter(vst2, i, 1.0f - values[i]);
  TestStream fromVst2(Vst2Chunk(vst2));
  ASSERT_EQ(component->setState(&fromVst2), kVst3ResultOk);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(controller->getParamNormalized(i), 1.0 - values[i]) << i;

  // And this build's chunk loads in the VST 2 build.
  TestStream ours;
  ASSERT_EQ(component->getState(&ours), kVst3ResultOk);
  // A new effect at its defaults. None of the four continuous values expected below is the default
  // 0.5, so they can only have come from the chunk.
  AEffect* other = MakeVst2();
  ASSERT_EQ(other->dispatcher(other, effSetChunk, 0, static_cast<VstIntPtr>(ours.bytes.size()), ours.bytes.data(), 0.0f), 1);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(other->getParameter(other, i), 1.0f - values[i]) << i;
}

TEST_F(Modules, DamagedStateIsRefusedWhole)
{
  MakeInstance();
  TestStream good;
  ASSERT_EQ(component->getState(&good), kVst3ResultOk);
  // The good state holds the default 0.5 for this parameter. Moving it to 0.125 afterwards means a
  // load that applied anything before checking the whole chunk would put 0.5 back and be noticed.
  ASSERT_EQ(controller->setParamNormalized(1, 0.125), kVst3ResultOk);
  // Ends inside the last eight-byte value, leaving five of its bytes.
  std::vector<unsigned char> truncated(good.bytes.begin(), good.bytes.end() - 3);
  ASSERT_GE(good.bytes.size(), 8u);
  // The last value's eight bytes all ones: a NaN.
  std::vector<unsigned char> notANumber = good.bytes;
  std::fill(notANumber.end() - 8, notANumber.end(), static_cast<unsigned char>(0xFF));
  std::vector<unsigned char> longer = good.bytes;
  longer.push_back(0);
  for (const auto& bytes : {truncated, notANumber, longer, std::vector<unsigned char>()})
  {
    TestStream damaged(bytes);
    EXPECT_NE(component->setState(&damaged), kVst3ResultOk);
    EXPECT_EQ(controller->getParamNormalized(1), 0.125);
  }
  EXPECT_EQ(component->setState(nullptr), kVst3InvalidArgument);
}

TEST_F(Modules, ProgramsAreTheVst2OnesAndLoadFromControllerOrBlock)
{
  MakeInstance();
  AEffect* vst2 = MakeVst2();
  ASSERT_TRUE(vst2);
  ASSERT_EQ(units->getProgramListCount(), 1);
  Vst3ProgramListInfo list;
  ASSERT_EQ(units->getProgramListInfo(0, list), kVst3ResultOk);
  ASSERT_EQ(list.programCount, 16);
  Vst3UnitRecord root;
  ASSERT_EQ(units->getUnitInfo(0, root), kVst3ResultOk);
  // The root unit has to name the program list, as this link is how a host connects the programs
  // with the plug-in.
  EXPECT_EQ(root.programListId, list.id);
  for (int p = 0; p < 16; ++p)
  {
    char name[kVstMaxProgNameLen] = {};
    vst2->dispatcher(vst2, effGetProgramNameIndexed, p, 0, name, 0.0f);
    Vst3String128 text = {};
    ASSERT_EQ(units->getProgramName(list.id, p, text), kVst3ResultOk);
    EXPECT_EQ(Utf8(text), name);
  }
  // The text pointer is null as well, so the index has to be rejected before anything is written.
  EXPECT_EQ(units->getProgramName(list.id, 16, nullptr), kVst3InvalidArgument);

  // From the controller: the host hears every value as an edit (no restart request, which some
  // hosts do not survive while they set a program).
  vst2->dispatcher(vst2, effSetProgram, 0, 1, nullptr, 0.0f);
  // Program 1 of 0 to 15, normalized as 1/15; the VST 2 instance was just set to the same index.
  ASSERT_EQ(controller->setParamNormalized(kProgramParam, 1.0 / 15), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(kProgramParam), 1.0 / 15);
  EXPECT_TRUE(handler.restarts.empty());
  // Five edits for parameters 0 to 4. Quality belongs to the instance and not to a program, so
  // loading one must not report it.
  ASSERT_EQ(handler.performed.size(), 5u);
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(static_cast<float>(controller->getParamNormalized(i)), vst2->getParameter(vst2, i)) << i;
    EXPECT_EQ(handler.performed[i], std::make_pair(static_cast<Vst3ParamId>(i), controller->getParamNormalized(i)));
    // The log holds three entries per parameter, begin, perform and end, so parameter 2 begins at
    // entry 6 and ends at entry 8. The value in the middle is checked through `performed`.
    EXPECT_EQ(handler.log[3 * i], "begin " + std::to_string(i));
    EXPECT_EQ(handler.log[3 * i + 2], "end " + std::to_string(i));
  }

  // Inside a block: the program's values go back to the host as output changes.
  TestChanges queued, reported;
  // Goes back to program 0, so the values differ from what the controller just loaded and must be
  // reported anew.
  queued.Add(kProgramParam, 0, 0.0);
  std::vector<std::vector<float>> in(2, std::vector<float>(64)), out = in;
  ASSERT_EQ(Process(in, out, 64, &queued, &reported), kVst3ResultOk);
  vst2->dispatcher(vst2, effSetProgram, 0, 0, nullptr, 0.0f);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<float>(reported.Last(i)), vst2->getParameter(vst2, i)) << i;
}

TEST_F(Modules, BusesAreStereoOrMonoBothWays)
{
  MakeInstance();
  struct Case
  {
    Vst3SpeakerArrangement in, out;
    bool accepted;
  } cases[] = {{kVst3ArrMono, kVst3ArrMono, true},
               {kVst3ArrStereo, kVst3ArrMono, false},
               {kVst3ArrMono, kVst3ArrStereo, false},
               {0x3F, 0x3F, false},
               {kVst3ArrStereo, kVst3ArrStereo, true}};
  for (Case c : cases)
  {
    EXPECT_EQ(processor->setBusArrangements(&c.in, 1, &c.out, 1) == kVst3ResultOk, c.accepted);
    if (!c.accepted)
      continue;
    Vst3SpeakerArrangement in = 0, out = 0;
    ASSERT_EQ(processor->getBusArrangement(kVst3Input, 0, in), kVst3ResultOk);
    ASSERT_EQ(processor->getBusArrangement(kVst3Output, 0, out), kVst3ResultOk);
    EXPECT_EQ(in, c.in);
    EXPECT_EQ(out, c.out);
    Vst3BusInfo bus;
    ASSERT_EQ(component->getBusInfo(kVst3Audio, kVst3Output, 0, bus), kVst3ResultOk);
    // The bus description has to follow the accepted arrangement, not stay at the stereo that
    // MakeInstance set.
    EXPECT_EQ(bus.channelCount, c.out == kVst3ArrMono ? 1 : 2);
  }
}

TEST_F(Modules, BlocksWithoutTheBuffersTheyPromiseAreSilentOrUnread)
{
  MakeInstance();
  // The output starts at 7, a value silence could never leave behind, so an unwritten sample fails
  // the check.
  std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.5f)), out(2, std::vector<float>(64, 7.0f));
  float* outPtrs[2] = {out[0].data(), out[1].data()};
  Vst3AudioBusBuffers outBus = {};
  outBus.numChannels = 2;
  outBus.channelBuffers32 = outPtrs;
  Vst3ProcessData data = {};
  data.symbolicSampleSize = kVst3Sample32;
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &outBus;
  // No input bus: silence in, a defined output.
  ASSERT_EQ(processor->process(data), kVst3ResultOk);
  for (const auto& channel : out)
    for (float v : channel)
      ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1e-3f);
  // One output buffer where the arrangement says two: nothing is written beyond what is there.
  outBus.numChannels = 1;
  // Filled again so that the zero read below must come from this call: the block is refused, yet
  // the one buffer that exists is cleared.
  std::fill(out[0].begin(), out[0].end(), 7.0f);
  EXPECT_EQ(processor->process(data), kVst3InvalidArgument);
  EXPECT_EQ(out[0][10], 0.0f);
  data.symbolicSampleSize = 5;
  EXPECT_EQ(processor->process(data), kVst3InvalidArgument);
}

TEST_F(Modules, TheViewIsThePanelAtItsSize)
{
  MakeInstance();
  EXPECT_EQ(controller->createView("other"), nullptr);
  Vst3View* view = controller->createView(kVst3EditorViewType);
  ASSERT_TRUE(view);
#ifdef _WIN32
  EXPECT_EQ(view->isPlatformTypeSupported(kVst3PlatformTypeHWND), kVst3ResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kVst3PlatformTypeX11EmbedWindowID), kVst3ResultFalse);
#else
  EXPECT_EQ(view->isPlatformTypeSupported(kVst3PlatformTypeX11EmbedWindowID), kVst3ResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kVst3PlatformTypeHWND), kVst3ResultFalse);
#endif
  Vst3ViewRect rect = {};
  ASSERT_EQ(view->getSize(&rect), kVst3ResultOk);
  EXPECT_EQ(rect.right - rect.left, 432);
  EXPECT_EQ(rect.bottom - rect.top, 357);
  EXPECT_EQ(view->canResize(), kVst3ResultFalse);
  Vst3ViewRect asked = {10, 20, 900, 900};
  // The asked rectangle, 890 by 880, is rewritten in place to the fixed size instead of being
  // refused.
  ASSERT_EQ(view->checkSizeConstraint(&asked), kVst3ResultOk);
  EXPECT_EQ(asked.right - asked.left, 432);
  EXPECT_EQ(asked.bottom - asked.top, 357);
  EXPECT_EQ(view->attached(nullptr, "HWND"), kVst3ResultFalse);
  EXPECT_EQ(view->removed(), kVst3ResultFalse);
  // The view holds the instance: releasing the controller first leaves it usable.
  view->release();
}

TEST_F(Modules, BypassParameterIsTheSoftBypass)
{
  MakeInstance(kVst3Sample64);
  // Switched inside a block: after the fade the output is the input exactly, while the amp runs on.
  constexpr int kFade = static_cast<int>(0.02 * kRate);
  constexpr int kSwitchAt = 100;
  TestChanges queued;
  queued.Add(kBypassParam, kSwitchAt, 1.0);
  // The fade lasts 0.02 s, 882 frames at 44100 Hz, so the block has 100 frames before the switch,
  // 882 of fade and 200 of pure bypass from frame 982 on.
  const int frames = kSwitchAt + kFade + 200;
  std::vector<std::vector<double>> in = {Signal(0, frames), Signal(1, frames)};
  std::vector<std::vector<double>> out(2, std::vector<double>(frames));
  ASSERT_EQ(Process(in, out, frames, &queued), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(kBypassParam), 1.0);
  // The last frame before the switch still differs from the input, which shows the amp was being
  // heard and that the switch did not act early.
  EXPECT_NE(out[0][kSwitchAt - 1], in[0][kSwitchAt - 1]);
  for (int c = 0; c < 2; ++c)
    for (int i = kSwitchAt + kFade; i < frames; ++i)
      ASSERT_EQ(out[c][i], in[c][i]) << "channel " << c << " frame " << i;
  // Not part of the state: the host keeps its switch itself.
  TestStream state;
  ASSERT_EQ(component->getState(&state), kVst3ResultOk);
  // Saved with bypass on and then switched off, so a state that carried the switch would turn it
  // back on when restored.
  ASSERT_EQ(controller->setParamNormalized(kBypassParam, 0.0), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(kBypassParam), 0.0);
  // Saving left the stream at its end; restoring has to read from the start.
  state.position = 0;
  ASSERT_EQ(component->setState(&state), kVst3ResultOk);
  EXPECT_EQ(controller->getParamNormalized(kBypassParam), 0.0);
}

TEST_F(Modules, ContentScaleSizesThePanel)
{
  MakeInstance();
  Vst3View* view = controller->createView(kVst3EditorViewType);
  ASSERT_TRUE(view);
  Vst3ContentScaleSupport* scale = Query<Vst3ContentScaleSupport>(view);
  ASSERT_TRUE(scale);
  // Factors can land on a coarser step: 1.4 gives the size for 1.5, where 432 becomes 648 and 357
  // becomes 535.5, rounded up to 536.
  struct Case
  {
    float factor;
    int width, height;
  } cases[] = {{2.0f, 864, 714}, {1.0f, 432, 357}, {1.4f, 648, 536}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(scale->setContentScaleFactor(c.factor), kVst3ResultTrue);
    Vst3ViewRect rect = {};
    ASSERT_EQ(view->getSize(&rect), kVst3ResultOk);
    EXPECT_EQ(rect.right - rect.left, c.width) << c.factor;
    EXPECT_EQ(rect.bottom - rect.top, c.height) << c.factor;
  }
  EXPECT_EQ(scale->setContentScaleFactor(0.0f), kVst3InvalidArgument);
  scale->release();
  view->release();
}

// A host's user-interface thread and its audio thread at once, as every host runs them; strongest
// under ThreadSanitizer.
TEST_F(Modules, ControllerAndProcessorCallsMayOverlap)
{
  MakeInstance();
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int round = 0; !done; ++round)
    {
      // Sixteen values from 0 to 1 against five parameters: with no common factor, every pairing
      // comes up within 80 rounds.
      const double v = (round % 16) / 15.0;
      controller->setParamNormalized(round % 5, v);
      controller->getParamNormalized(round % 5);
      Vst3String128 text;
      controller->getParamStringByValue(round % 5, v, text);
      // The heavier calls, a state round trip and a program load, run once in 50 rounds so that
      // the plain parameter calls still make up most of the overlap.
      if (round % 50 == 0)
      {
        TestStream state;
        component->getState(&state);
        state.position = 0;
        component->setState(&state);
        controller->setParamNormalized(kProgramParam, (round / 50 % 16) / 15.0);
      }
    }
  });
  std::vector<std::vector<float>> in(2, std::vector<float>(256, 0.25f)), out = in;
  for (int block = 0; block < 400; ++block)
  {
    TestChanges queued;
    // Cycles through the same five parameters as the other thread, at offsets that wander through
    // the block, while bypass flips at its middle from one block to the next.
    queued.Add(block % 5, block % 256, (block % 7) / 6.0);
    queued.Add(kBypassParam, 128, block % 2);
    ASSERT_EQ(Process(in, out, 256, &queued), kVst3ResultOk);
  }
  done = true;
  ui.join();
  // The buffers are reused, so this looks at the last block. Which values won the race is not
  // fixed; the output only has to be finite.
  for (const auto& channel : out)
    for (float v : channel)
      ASSERT_TRUE(std::isfinite(v));
}

// Quality is a setting: the controller applies it at once and announces the new latency; set from
// inside a block (a host that only queues it), the announcement waits for the host's
// user-interface thread.
TEST_F(Modules, LatencyFollowsQualityAndIsAnnounced)
{
  MakeInstance();
  const Vst3ParamId quality = 5;
  EXPECT_EQ(processor->getLatencySamples(), 0u);
  ASSERT_EQ(controller->setParamNormalized(quality, 0.5), kVst3ResultOk);
  const uint32_t high = processor->getLatencySamples();
  EXPECT_GT(high, 0u);
  ASSERT_EQ(handler.restarts, std::vector<int32_t>{kVst3LatencyChanged});
  // At this setting the tail is exactly the delay the latency adds.
  EXPECT_EQ(processor->getTailSamples(), high);

  // The host queues the same value for the processor too: nothing new.
  TestChanges same;
  same.Add(quality, 0, 0.5);
  std::vector<std::vector<float>> in(2, std::vector<float>(64)), out = in;
  ASSERT_EQ(Process(in, out, 64, &same), kVst3ResultOk);
  EXPECT_EQ(handler.restarts.size(), 1u);

  TestChanges best;
  best.Add(quality, 10, 1.0);
  ASSERT_EQ(Process(in, out, 64, &best), kVst3ResultOk);
  EXPECT_GT(processor->getLatencySamples(), high);
  EXPECT_EQ(handler.restarts.size(), 1u) << "announced from inside process()";
  // Level is already at 0.5, so nothing changes in the sound. The call matters because it comes
  // from the host's user-interface thread, where the waiting announcement can be delivered.
  ASSERT_EQ(controller->setParamNormalized(0, 0.5), kVst3ResultOk);
  EXPECT_EQ(handler.restarts, (std::vector<int32_t>{kVst3LatencyChanged, kVst3LatencyChanged}));

  // Still owed when the controller loads a program: told after the program's values, never
  // between them.
  TestChanges back;
  back.Add(quality, 0, 0.5);
  ASSERT_EQ(Process(in, out, 64, &back), kVst3ResultOk);
  // Cleared so that the log holds only what the program load below causes.
  handler.log.clear();
  ASSERT_EQ(controller->setParamNormalized(kProgramParam, 1.0 / 15), kVst3ResultOk);
  ASSERT_FALSE(handler.log.empty());
  EXPECT_EQ(handler.log.back(), "restart");
  EXPECT_EQ(std::count(handler.log.begin(), handler.log.end(), "restart"), 1);
}

// A host that answers restartComponent by stopping processing and waiting for the block in
// progress: the block must not wait for the call that announced the latency.
TEST_F(Modules, LatencyChangesReachAHostThatWaitsForItsAudioThread)
{
  MakeInstance();
  const Vst3ParamId quality = 5;
  std::vector<std::vector<float>> in(2, std::vector<float>(64)), out = in;
  std::atomic<bool> blockDone{false};
  bool blockDoneInsideRestart = false;
  std::thread audio;
  // Runs inside the call that announces the latency. It starts a block on another thread and waits
  // for it there, so a lock still held by the announcing call and needed by process() would leave
  // the block unfinished.
  handler.duringRestart = [&] {
    blockDone = false;
    audio = std::thread([&] {
      Process(in, out, 64, nullptr);
      blockDone = true;
    });
    blockDoneInsideRestart = WaitUntil([&] { return blockDone.load(); }, [] { std::this_thread::yield(); });
  };
  TestStream high;
  // The order matters, as each step must really change the quality to cause one restart: 0 to 0.5,
  // then 0.5 saved and set to 0, then the saved state brings 0.5 back.
  const struct
  {
    const char* name;
    std::function<void()> change;
  } changes[] = {
    {"controller", [&] { controller->setParamNormalized(quality, 0.5); }},
    {"state saved", [&] {
       component->getState(&high);
       controller->setParamNormalized(quality, 0.0);
     }},
    {"state restored", [&] {
       high.position = 0;
       component->setState(&high);
     }},
  };
  for (const auto& c : changes)
  {
    const size_t before = handler.restarts.size();
    blockDoneInsideRestart = false;
    c.change();
    // Asserted before the join, because the thread exists only if the restart callback ran.
    ASSERT_EQ(handler.restarts.size(), before + 1) << c.name;
    audio.join();
    EXPECT_TRUE(blockDoneInsideRestart) << c.name;
  }
  // The callback refers to this test's locals, while the handler belongs to the fixture and lives
  // on into TearDown.
  handler.duringRestart = nullptr;
}

// A mono track: one buffer each way, as the VST 2 build plays a mono arrangement.
TEST_F(Modules, MonoBusesSoundAsVst2Mono)
{
  MakeInstance();
  Vst3SpeakerArrangement mono = kVst3ArrMono, monoOut = kVst3ArrMono;
  ASSERT_EQ(processor->setBusArrangements(&mono, 1, &monoOut, 1), kVst3ResultOk);
  AEffect* vst2 = MakeVst2();
  ASSERT_TRUE(vst2);
  VstSpeakerArrangement one = {};
  one.numChannels = 1;
  // The input arrangement travels in the value and the output one in the pointer; the same mono
  // record serves for both.
  vst2->dispatcher(vst2, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&one), &one, 0.0f);

  std::vector<float> in, out(kFrames), spare(kFrames, 0.0f), want(kFrames), wantSpare(kFrames);
  for (double v : Signal(0, kFrames))
    in.push_back(static_cast<float>(v));
  float* inPtr = in.data();
  float* outPtr = out.data();
  Vst3AudioBusBuffers inBus = {}, outBus = {};
  inBus.numChannels = outBus.numChannels = 1;
  inBus.channelBuffers32 = &inPtr;
  outBus.channelBuffers32 = &outPtr;
  Vst3ProcessData data = {};
  data.symbolicSampleSize = kVst3Sample32;
  data.numSamples = kFrames;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  ASSERT_EQ(processor->process(data), kVst3ResultOk);

  // VST 2 keeps its two pointers each way even when playing mono, so a silent second input and a
  // second output that is not compared fill the places.
  float* in2[2] = {in.data(), spare.data()};
  float* out2[2] = {want.data(), wantSpare.data()};
  vst2->processReplacing(vst2, in2, out2, kFrames);
  EXPECT_EQ(out, want);
}
