// The adaptor as a host sees it: the effect record from the creation entry and the answers of
// the dispatcher, with host buffers of exactly the sizes hosts allocate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "VstTestSupport.h"

namespace
{
// Each effect made here is driven as a host drives it: Make builds an instance from a set of
// options, Dispatch sends it opcodes, and the return value and the host's buffer are compared with
// fixed expectations. EffectOf reaches the plug-in object behind the record where a test has to
// prepare or inspect its state. Tests that make an effect declare the RecordingHost first, so the
// host is destroyed after the effect. Buffers and records are filled with sentinel values
// beforehand, because an untouched buffer is often the expected result.
EffectPtr Make(const TestEffect::Options& o = TestEffect::Options())
{
  return EffectPtr(CreateTestEffect(o));
}

// A host buffer of `size` bytes followed by a guard, to see writes past the size.
struct GuardedText
{
  static constexpr int kGuard = 64;
  // The fill is deliberately not zero, so a zero found later was written by the call under test.
  // Writes further than kGuard bytes past the size, or of the fill value itself, go unnoticed.
  explicit GuardedText(int size) : mSize(size), mBytes(size + kGuard, '\x7f') {}
  char* Data() { return mBytes.data(); }
  bool GuardIntact() const
  {
    // For a size of 24 this looks at bytes 24 to 87.
    for (int i = mSize; i < mSize + kGuard; ++i)
      if (mBytes[i] != '\x7f')
        return false;
    return true;
  }
  // The search stops at mSize, so a terminator that landed in the guard does not count.
  bool TerminatedInside() const { return std::memchr(mBytes.data(), 0, mSize) != nullptr; }
  // Needs a zero somewhere in the buffer: the fill has none, and the string constructor would read
  // on past the vector.
  std::string Text() const { return std::string(mBytes.data()); }
  int mSize;
  std::vector<char> mBytes;
};
} // namespace

TEST(EffectRecord, FieldsFromTheConstructorArguments)
{
  RecordingHost host;
  EffectPtr a = Make();
  EffectPtr b = Make();
  AEffect* e = a.get();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numParams, 5);
  EXPECT_EQ(e->numPrograms, 16);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->uniqueID, FourCC("bwov"));
  // Spelling the number out fixes the byte order as well: the first letter, 'b' (0x62), is the
  // most significant byte.
  EXPECT_EQ(e->uniqueID, 0x62776f76);
  EXPECT_EQ(e->version, 10000);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(e->ioRatio, 1.0f);
  // No editor attached: replacing, double replacing, mono.
  EXPECT_EQ(e->flags, 0x1018);
  EXPECT_TRUE(e->dispatcher && e->process && e->setParameter && e->getParameter && e->processReplacing &&
              e->processDoubleReplacing);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a->object, b->object);
  // The adaptor found from a record must lead back to that same record, since host calls arrive
  // with nothing but the record.
  EXPECT_EQ(AdaptorOf(e)->Effect(), e);
  // A fresh instance is not asked about its host before effOpen.
  EXPECT_EQ(host.Count(audioMasterGetProductString), 0);
}

TEST(EffectRecord, FlagsProgramsAndVersionPerConfiguration)
{
  struct Case
  {
    const char* channelIO;
    int presets;
    bool chunks;
    // One byte each for minor and patch below the major number, turned into decimal pairs for the
    // host: 0x010203 is 1, 2, 3 and becomes 1 * 10000 + 2 * 100 + 3 = 10203.
    int version;
    // Compared with the first row, leaving out the 1-1 layout clears 0x8 and state chunks add
    // 0x20.
    int flags;
    int numPrograms;
    int numVersion;
  };
  const Case cases[] = {
    {"1-1 2-2", 16, false, 0x10000, 0x1018, 16, 10000},
    {"2-2", 16, false, 0x010203, 0x1010, 16, 10203},
    {"1-1 2-2", 16, true, 0x10000, 0x1038, 16, 10000},
    {"2-2", 0, false, 0x10000, 0x1010, 1, 10000},
  };
  RecordingHost host;
  for (const Case& c : cases)
  {
    TestEffect::Options o;
    o.channelIO = c.channelIO;
    o.presets = c.presets;
    o.doesStateChunks = c.chunks;
    o.vendorVersion = c.version;
    EffectPtr e = Make(o);
    SCOPED_TRACE(c.channelIO);
    EXPECT_EQ(e->flags, c.flags);
    EXPECT_EQ(e->numPrograms, c.numPrograms);
    EXPECT_EQ(e->version, c.numVersion);
    // Scanners show the vendor version: the same decimal number as the record's.
    EXPECT_EQ(Dispatch(e.get(), effGetVendorVersion), c.numVersion);
    // An effect without presets still reports one program, so that program needs a name to show.
    if (c.presets == 0)
    {
      EXPECT_STREQ(EffectOf(e.get())->PresetName(0), "Default");
    }
  }
}

TEST(Dispatcher, NullObjectAnswersZero)
{
  AEffect record;
  // Zeroing leaves the record without an object and without a dispatcher pointer, which is why the
  // static function is called directly below.
  std::memset(&record, 0, sizeof record);
  // Serves as output buffer for effGetEffectName and as the question for effCanDo; neither may
  // change it.
  char text[64] = "untouched";
  for (VstInt32 op : {effOpen, effGetVstVersion, effIdentify, effGetEffectName, effCanDo})
    EXPECT_EQ(IEffectVST::VSTDispatcher(&record, op, 0, 0, text, 0.0f), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(IEffectVST::VSTDispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST(Dispatcher, FixedAnswers)
{
  RecordingHost host;
  EffectPtr e = Make();
  EXPECT_EQ(Dispatch(e.get(), effGetVstVersion), 2400);
  EXPECT_EQ(Dispatch(e.get(), effIdentify), 0x4E764566);
  EXPECT_EQ(Dispatch(e.get(), effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(Dispatch(e.get(), effCanBeAutomated, 3), 1);
  // A mix of named requests, bare numbers and values far outside the opcode range, all of which
  // must fall through to zero even with a null pointer.
  const VstInt32 zeroes[] = {effGetTailSize, effString2Parameter,
                             effGetParameterProperties, effSetProcessPrecision, effProcessVarIo, 70, 80, 1000, -5};
  for (VstInt32 op : zeroes)
    EXPECT_EQ(Dispatch(e.get(), op, 0, 0, nullptr), 0) << op;
  char reaper[] = "receiveVstTimeInfo";
  char bypass[] = "bypass";
  char midi[] = "sendVstEvents";
  // Differs from the accepted question only in the case of its first letter, so the comparison has
  // to be case-sensitive.
  char other[] = "ReceiveVstTimeInfo";
  EXPECT_EQ(Dispatch(e.get(), effCanDo, 0, 0, reaper), 1);
  EXPECT_EQ(Dispatch(e.get(), effCanDo, 0, 0, bypass), 1);
  EXPECT_EQ(Dispatch(e.get(), effSetBypass, 0, 1, nullptr), 1);
  EXPECT_EQ(Dispatch(e.get(), effSetBypass, 0, 0, nullptr), 1);
  // Refused here because this instance has no MIDI; the same question gets 1 from the instance
  // made with doesMidi below.
  EXPECT_EQ(Dispatch(e.get(), effCanDo, 0, 0, midi), 0);
  EXPECT_EQ(Dispatch(e.get(), effCanDo, 0, 0, other), 0);
  EXPECT_EQ(Dispatch(e.get(), effCanDo, 0, 0, nullptr), 0);

  TestEffect::Options o;
  o.doesMidi = true;
  EffectPtr m = Make(o);
  for (const char* q : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"})
    EXPECT_EQ(Dispatch(m.get(), effCanDo, 0, 0, const_cast<char*>(q)), 1) << q;
}

// Every text request writes at most the VST limit for its buffer, terminating zero included.
TEST(Dispatcher, TextsAreBoundedByHostBufferSizes)
{
  RecordingHost host;
  TestEffect::Options o;
  // The source texts must all be at least as long as their limits: the loop expects exactly limit
  // - 1 characters, which a shorter text could not fill.
  o.effectName = "An effect name well beyond thirty-two characters";
  o.makerName = "A maker name that runs on and on for far more than the sixty-four bytes hosts give";
  o.productName = "A product name that also runs on and on for far more than sixty-four bytes";
  EffectPtr e = Make(o);
  TestEffect* plug = EffectOf(e.get());
  plug->Param(0)->DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001, "decibels");
  plug->Param(1)->DefineContinuous("Very long parameter name", 12345.678, 0.0, 1e9, 0.001);
  plug->Param(1)->SetValue(12345.678);
  char longName[] = "a program name longer than twenty-four";
  // Renames the current program, number 0, before the loop, so both the plain and the indexed name
  // request return the long name.
  Dispatch(e.get(), effSetProgramName, 0, 0, longName);

  struct Case
  {
    VstInt32 opcode;
    int index;
    int limit;
    // The answer does not tell whether text was written: the current program name and the three
    // parameter texts return 0 although they fill the buffer.
    VstIntPtr result;
  };
  const Case cases[] = {
    {effGetEffectName, 0, kVstMaxEffectNameLen, 1},    {effGetVendorString, 0, kVstMaxVendorStrLen, 1},
    {effGetProductString, 0, kVstMaxProductStrLen, 1}, {effGetProgramName, 0, kVstMaxProgNameLen, 0},
    {effGetProgramNameIndexed, 0, kVstMaxProgNameLen, 1}, {effGetParamName, 1, kVstMaxParamStrLen, 0},
    {effGetParamLabel, 0, kVstMaxParamStrLen, 0},      {effGetParamDisplay, 1, kVstMaxParamStrLen, 0},
  };
  for (const Case& c : cases)
  {
    GuardedText text(c.limit);
    VstIntPtr r = Dispatch(e.get(), c.opcode, c.index, 0, text.Data());
    SCOPED_TRACE(c.opcode);
    EXPECT_EQ(r, c.result);
    EXPECT_TRUE(text.GuardIntact());
    EXPECT_TRUE(text.TerminatedInside());
    // An exact length rather than an upper bound, so an answer that drops the text or cuts it too
    // early fails too.
    EXPECT_EQ(static_cast<int>(text.Text().size()), c.limit - 1);
  }
  GuardedText name(kVstMaxProgNameLen);
  Dispatch(e.get(), effGetProgramName, 0, 0, name.Data());
  // With 24 bytes, 23 characters survive: "a program name longer t".
  EXPECT_EQ(name.Text(), std::string(longName, kVstMaxProgNameLen - 1));
}

TEST(Dispatcher, ParameterAndProgramTexts)
{
  RecordingHost host;
  EffectPtr e = Make();
  char text[kVstMaxParamStrLen];
  Dispatch(e.get(), effGetParamName, 4, 0, text);
  EXPECT_STREQ(text, "Channel");
  Dispatch(e.get(), effGetParamDisplay, 4, 0, text);
  EXPECT_STREQ(text, "Dirty");
  // An empty label still has to be written, as the buffer holds "Dirty" from the request before.
  Dispatch(e.get(), effGetParamLabel, 0, 0, text);
  EXPECT_STREQ(text, "");

  // Out-of-range indices leave the host's buffer alone.
  for (int index : {-1, 5})
    for (VstInt32 op : {effGetParamName, effGetParamDisplay, effGetParamLabel})
    {
      // Restored before every request so that each one is checked against an untouched buffer.
      std::strcpy(text, "keep");
      EXPECT_EQ(Dispatch(e.get(), op, index, 0, text), 0);
      EXPECT_STREQ(text, "keep");
    }
  EXPECT_EQ(Dispatch(e.get(), effGetParamName, 0, 0, nullptr), 0);

  char program[kVstMaxProgNameLen];
  const char* expected[] = {"Dirty", "Clean", "Init"};
  for (int i = 0; i < 16; ++i)
  {
    EXPECT_EQ(Dispatch(e.get(), effGetProgramNameIndexed, i, 0, program), 1);
    // Programs 0 and 1 have names of their own; from 2 to 15 the lookup stays at entry 2, "Init".
    EXPECT_STREQ(program, expected[i < 2 ? i : 2]);
  }
  std::strcpy(program, "keep");
  // Unlike the parameter texts, a program index out of range empties the buffer while answering 0.
  EXPECT_EQ(Dispatch(e.get(), effGetProgramNameIndexed, 16, 0, program), 0);
  EXPECT_STREQ(program, "");

  // effVendorSpecific 7 formats a normalised value of a parameter.
  char display[kVstMaxParamStrLen] = "keep";
  // The index picks the function, the value is the parameter number and the float is the
  // normalised value to format, independent of the parameter's current value.
  EXPECT_EQ(Dispatch(e.get(), effVendorSpecific, 7, 4, display, 1.0f), 0xBEEF);
  EXPECT_STREQ(display, "Dirty");
  std::strcpy(display, "keep");
  // The effect has 5 parameters, so 9 is out of range: the request still counts as handled, but
  // nothing is written.
  EXPECT_EQ(Dispatch(e.get(), effVendorSpecific, 7, 9, display, 1.0f), 0xBEEF);
  EXPECT_STREQ(display, "keep");
  EXPECT_EQ(Dispatch(e.get(), effVendorSpecific, 7, 4, nullptr, 1.0f), 0);
  EXPECT_EQ(Dispatch(e.get(), effVendorSpecific, 6, 4, display, 1.0f), 0);
}

// A program name from the host is read no further than the 24 bytes a host provides, even
// without a terminating zero (an over-read shows under AddressSanitizer).
TEST(Dispatcher, ProgramNameFromHostIsReadBounded)
{
  RecordingHost host;
  EffectPtr e = Make();
  std::unique_ptr<char[]> name(new char[kVstMaxProgNameLen]);
  std::memset(name.get(), 'N', kVstMaxProgNameLen);
  Dispatch(e.get(), effSetProgramName, 0, 0, name.get());
  // All 24 bytes hold 'N', yet 23 are kept, because the last place is reserved for the terminating
  // zero.
  EXPECT_EQ(std::string(EffectOf(e.get())->PresetName(0)), std::string(kVstMaxProgNameLen - 1, 'N'));
}

TEST(Dispatcher, PinProperties)
{
  RecordingHost host;
  EffectPtr e = Make();
  struct Case
  {
    VstInt32 opcode;
    int index;
    VstIntPtr result;
    // 3 is active plus stereo, on the first pin of a pair; the second pin is only active, 1. The
    // value -7 is the sentinel that must survive a refused index.
    int flags;
    const char* label;
  };
  const Case cases[] = {
    {effGetInputProperties, 0, 1, 3, "Input 1"},    {effGetInputProperties, 1, 1, 1, "Input 2"},
    {effGetOutputProperties, 0, 1, 3, "Output 1"},  {effGetOutputProperties, 1, 1, 1, "Output 2"},
    {effGetInputProperties, 2, 0, -7, "host's"},    {effGetOutputProperties, -1, 0, -7, "host's"},
  };
  for (const Case& c : cases)
  {
    VstPinProperties pin;
    std::memset(&pin, 0, sizeof pin);
    pin.flags = -7;
    // Stays 99 even when the request succeeds: the plug-in sets individual fields and must not
    // clear the host's whole record.
    pin.arrangementType = 99;
    std::strcpy(pin.label, "host's");
    EXPECT_EQ(Dispatch(e.get(), c.opcode, c.index, 0, &pin), c.result);
    EXPECT_EQ(pin.flags, c.flags);
    EXPECT_STREQ(pin.label, c.label);
    EXPECT_EQ(pin.arrangementType, 99);
  }
  EXPECT_EQ(Dispatch(e.get(), effGetInputProperties, 0, 0, nullptr), 0);

  // With an odd channel count the last pin counts as stereo as well.
  TestEffect::Options o;
  o.channelIO = "3-3";
  EffectPtr odd = Make(o);
  VstPinProperties pin;
  std::memset(&pin, 0, sizeof pin);
  // Pins count from 0, so index 2 is the third and last one and its label says 3; index 3 is
  // already refused.
  EXPECT_EQ(Dispatch(odd.get(), effGetOutputProperties, 2, 0, &pin), 1);
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  EXPECT_STREQ(pin.label, "Output 3");
  EXPECT_EQ(Dispatch(odd.get(), effGetOutputProperties, 3, 0, &pin), 0);
}

TEST(Dispatcher, SpeakerArrangements)
{
  RecordingHost host;
  EffectPtr e = Make();
  TestEffect* plug = EffectOf(e.get());
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // The plug-in hands out pointers to its own records: the input's address travels in the value
  // argument, the output's in the pointer argument.
  EXPECT_EQ(Dispatch(e.get(), effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->numChannels, 2);
  EXPECT_EQ(out->numChannels, 2);
  EXPECT_EQ(in->type, 0);

  VstSpeakerArrangement mono;
  std::memset(&mono, 0, sizeof mono);
  mono.numChannels = 1;
  VstSpeakerArrangement huge = mono;
  // A negative count has to act like zero channels, leaving both outputs disconnected.
  huge.numChannels = -40;
  EXPECT_EQ(Dispatch(e.get(), effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&mono), &huge), 1);
  EXPECT_TRUE(plug->IsInputConnected(0));
  EXPECT_FALSE(plug->IsInputConnected(1));
  EXPECT_FALSE(plug->IsOutputConnected(0));
  EXPECT_FALSE(plug->IsOutputConnected(1));
  huge.numChannels = 1000;
  // A null input arrangement leaves the inputs as the previous call set them, so input 1 stays
  // disconnected, while 1000 outputs connect no more than the two there are.
  EXPECT_EQ(Dispatch(e.get(), effSetSpeakerArrangement, 0, 0, &huge), 1);
  EXPECT_TRUE(plug->IsOutputConnected(1));
  EXPECT_FALSE(plug->IsInputConnected(1));
  // The instance's own records are not changed by the host's.
  EXPECT_EQ(in->numChannels, 2);
}

TEST(Dispatcher, OpenAnnouncesParametersAndSetsUpHostOnce)
{
  RecordingHost host;
  EffectPtr e = Make();
  TestEffect* plug = EffectOf(e.get());
  // Drops what construction logged, so only the two opens are compared.
  plug->events.clear();
  Dispatch(e.get(), effOpen);
  Dispatch(e.get(), effOpen);
  std::vector<std::string> once = {"param 0", "param 1", "param 2", "param 3", "param 4"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(plug->events, twice);
  // The second open repeats the parameter announcements but must not query the host again.
  EXPECT_EQ(host.Count(audioMasterGetProductString), 1);
}

TEST(Dispatcher, RateBlockSizeAndActivation)
{
  RecordingHost host;
  EffectPtr e = Make();
  TestEffect* plug = EffectOf(e.get());
  EXPECT_EQ(plug->SampleRate(), 44100.0);
  EXPECT_EQ(plug->BlockSize(), 1024);
  plug->events.clear();
  Dispatch(e.get(), effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(e.get(), effSetBlockSize, 0, 256);
  Dispatch(e.get(), effMainsChanged, 0, 0);
  Dispatch(e.get(), effMainsChanged, 0, 1);
  // Rate and block size each prepare at once, while still active or not; switching off and on
  // prepares once more, and that comes before "active 1" so processing starts from fresh state.
  EXPECT_EQ(plug->events, (std::vector<std::string>{"prepare", "prepare", "active 0", "prepare", "active 1"}));
  EXPECT_EQ(plug->SampleRate(), 48000.0);
  EXPECT_EQ(plug->BlockSize(), 256);

  // A rate no filter can be designed for keeps the last good one.
  plug->events.clear();
  for (float bad : {0.0f, -44100.0f, std::nanf(""), INFINITY})
    Dispatch(e.get(), effSetSampleRate, 0, 0, nullptr, bad);
  EXPECT_EQ(plug->SampleRate(), 48000.0);
  // The empty log shows that a refused rate does not even trigger a prepare.
  EXPECT_TRUE(plug->events.empty());
  // Block sizes a host cannot mean keep the scratch buffers as they are.
  for (VstIntPtr bad : {VstIntPtr(0), VstIntPtr(-1), VstIntPtr(INT32_MIN)})
    Dispatch(e.get(), effSetBlockSize, 0, bad);
  EXPECT_EQ(plug->BlockSize(), 256);
}

TEST(Dispatcher, EditorRequestsWithoutEditor)
{
  RecordingHost host;
  EffectPtr e = Make();
  // A made-up address that is only compared, never dereferenced, to show that the host's pointer
  // is left alone.
  ERect* rect = reinterpret_cast<ERect*>(0x1234);
  EXPECT_EQ(Dispatch(e.get(), effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(rect, reinterpret_cast<ERect*>(0x1234));
  EXPECT_EQ(Dispatch(e.get(), effEditOpen), 0);
  EXPECT_EQ(Dispatch(e.get(), effEditClose), 0);
  EXPECT_EQ(Dispatch(e.get(), effEditIdle), 0);
  EXPECT_EQ(Dispatch(e.get(), effIdle), 0);
}

TEST(Dispatcher, MidiKeyNameAndEvents)
{
  RecordingHost host;
  TestEffect::Options o;
  o.doesMidi = true;
  EffectPtr e = Make(o);
  MidiKeyName key;
  // Leaves no zero in the name, so the empty string expected below proves a terminator was written
  // although the answer is 0.
  std::memset(&key, 'x', sizeof key);
  key.thisKeyNumber = 60;
  EXPECT_EQ(Dispatch(e.get(), effGetMidiKeyName, 0, 0, &key), 0);
  EXPECT_STREQ(key.keyName, "");
  EXPECT_EQ(Dispatch(e.get(), effGetMidiKeyName, 0, 0, nullptr), 0);

  // MIDI comes back to the host through the default MidiMessageIn; other events are forwarded.
  VstMidiEvent note;
  std::memset(&note, 0, sizeof note);
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.deltaFrames = 7;
  note.midiData[0] = char(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  VstEvent sysex;
  std::memset(&sysex, 0, sizeof sysex);
  sysex.type = kVstSysExType;
  // Laid out like the host's event list but with room for three pointers. The null in the middle
  // must be skipped without ending the walk, or the last event would be lost.
  struct
  {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[3];
  } list = {3, 0, {reinterpret_cast<VstEvent*>(&note), nullptr, &sysex}};
  EXPECT_EQ(Dispatch(e.get(), effProcessEvents, 0, 0, &list), 1);
  ASSERT_EQ(host.midiSent.size(), 2u);
  // Status, key and velocity, followed by the frame offset 7, which has to survive the round trip.
  EXPECT_EQ(host.midiSent[0], (std::vector<unsigned char>{0x90, 60, 100, 7}));
  // The event that is not MIDI goes back as the host's own record, alone in its list.
  ASSERT_EQ(host.eventLists.size(), 2u);
  EXPECT_EQ(host.eventLists[1].numEvents, 1);
  EXPECT_EQ(host.eventLists[1].pointers[0], &sysex);
  EXPECT_EQ(host.eventLists[1].second, nullptr);
  EXPECT_EQ(Dispatch(e.get(), effProcessEvents, 0, 0, nullptr), 0);
}
