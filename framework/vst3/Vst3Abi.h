#pragma once
// The VST3 binary interface as hosts and plug-ins exchange it, both sides of it: the interfaces a
// plug-in implements (factory, component, processor, controller, program lists, editor view) and
// those a host implements (application, component handler, streams, parameter changes, view
// frame, the Linux run loop). Written out here from the documented layout, under names of our
// own; the ABI depends only on each interface's 16-byte ID, the order of its slots, the calling
// convention and the records' layout, which the static_asserts at the end pin for the three
// targets (x86_64 Linux, x86_64 and x86 Windows).
//
// Every interface is a COM-style object: a pointer to a table of virtual functions whose first
// three slots are queryInterface, addRef and release. The declarations below have no data and no
// destructor, so the compiler's vtable for each is exactly the documented slot list (single
// inheritance appends the derived slots after the base's).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VST3_CALL __stdcall
#else
#define VST3_CALL
#endif

// Records are laid out with 8-byte packing on Windows and natural alignment elsewhere; for the
// member types used here both give the same offsets, which the asserts check.
#ifdef _WIN32
#pragma pack(push, 8)
#endif

typedef int32_t Vst3Result;
typedef uint8_t Vst3Bool;
typedef char16_t Vst3Char;
// Fixed text fields of 128 UTF-16 units, terminating zero included.
typedef Vst3Char Vst3String128[128];
typedef const char* Vst3IdString;
typedef char Vst3Tuid[16];
typedef uint32_t Vst3ParamId;
typedef double Vst3ParamValue;
typedef int32_t Vst3UnitId;
typedef int32_t Vst3ProgramListId;
typedef int32_t Vst3MediaType;
typedef int32_t Vst3BusDirection;
typedef int32_t Vst3BusType;
typedef int32_t Vst3IoMode;
typedef uint64_t Vst3SpeakerArrangement;
typedef float Vst3Sample32;
typedef double Vst3Sample64;

// Result codes: COM's HRESULTs on Windows, small numbers elsewhere.
#ifdef _WIN32
constexpr Vst3Result kVst3NoInterface = static_cast<Vst3Result>(0x80004002u);
constexpr Vst3Result kVst3ResultOk = 0;
constexpr Vst3Result kVst3ResultFalse = 1;
constexpr Vst3Result kVst3InvalidArgument = static_cast<Vst3Result>(0x80070057u);
constexpr Vst3Result kVst3NotImplemented = static_cast<Vst3Result>(0x80004001u);
constexpr Vst3Result kVst3InternalError = static_cast<Vst3Result>(0x80004005u);
constexpr Vst3Result kVst3NotInitialized = static_cast<Vst3Result>(0x8000FFFFu);
constexpr Vst3Result kVst3OutOfMemory = static_cast<Vst3Result>(0x8007000Eu);
#else
constexpr Vst3Result kVst3NoInterface = -1;
constexpr Vst3Result kVst3ResultOk = 0;
constexpr Vst3Result kVst3ResultFalse = 1;
constexpr Vst3Result kVst3InvalidArgument = 2;
constexpr Vst3Result kVst3NotImplemented = 3;
constexpr Vst3Result kVst3InternalError = 4;
constexpr Vst3Result kVst3NotInitialized = 5;
constexpr Vst3Result kVst3OutOfMemory = 6;
#endif
constexpr Vst3Result kVst3ResultTrue = kVst3ResultOk;

// A 16-byte interface or class ID.
struct Vst3Uid
{
  char bytes[16];

  // Whether the 16 bytes at `other` (a host's TUID or ID string) are this ID.
  bool Matches(const char* other) const
  {
    if (!other)
      return false;
    for (int i = 0; i < 16; ++i)
      if (bytes[i] != other[i])
        return false;
    return true;
  }
};

namespace vst3abi_detail
{
constexpr char Byte(uint32_t word, int shift)
{
  return static_cast<char>(static_cast<uint8_t>((word >> shift) & 0xFFu));
}
} // namespace vst3abi_detail

// An ID from the four 32-bit words it is documented as. Windows stores it as a COM GUID (first
// word little-endian, then the second word's two 16-bit halves, each little-endian, then the last
// eight bytes in order); elsewhere the four words are stored big-endian one after another.
#ifdef _WIN32
#define VST3_UID(w1, w2, w3, w4)                                                                                 \
  (Vst3Uid{{vst3abi_detail::Byte(w1, 0), vst3abi_detail::Byte(w1, 8), vst3abi_detail::Byte(w1, 16),           \
            vst3abi_detail::Byte(w1, 24), vst3abi_detail::Byte(w2, 16), vst3abi_detail::Byte(w2, 24),          \
            vst3abi_detail::Byte(w2, 0), vst3abi_detail::Byte(w2, 8), vst3abi_detail::Byte(w3, 24),            \
            vst3abi_detail::Byte(w3, 16), vst3abi_detail::Byte(w3, 8), vst3abi_detail::Byte(w3, 0),            \
            vst3abi_detail::Byte(w4, 24), vst3abi_detail::Byte(w4, 16), vst3abi_detail::Byte(w4, 8),           \
            vst3abi_detail::Byte(w4, 0)}})
#else
#define VST3_UID(w1, w2, w3, w4)                                                                                 \
  (Vst3Uid{{vst3abi_detail::Byte(w1, 24), vst3abi_detail::Byte(w1, 16), vst3abi_detail::Byte(w1, 8),          \
            vst3abi_detail::Byte(w1, 0), vst3abi_detail::Byte(w2, 24), vst3abi_detail::Byte(w2, 16),           \
            vst3abi_detail::Byte(w2, 8), vst3abi_detail::Byte(w2, 0), vst3abi_detail::Byte(w3, 24),            \
            vst3abi_detail::Byte(w3, 16), vst3abi_detail::Byte(w3, 8), vst3abi_detail::Byte(w3, 0),            \
            vst3abi_detail::Byte(w4, 24), vst3abi_detail::Byte(w4, 16), vst3abi_detail::Byte(w4, 8),           \
            vst3abi_detail::Byte(w4, 0)}})
#endif

// Declares an interface's ID as its static member kIid.
#define VST3_INTERFACE_ID(w1, w2, w3, w4) static constexpr Vst3Uid kIid = VST3_UID(w1, w2, w3, w4)

// ---- Base ----

class Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
  // Sets *object to the interface `iid` names (with a reference added) or to null.
  virtual Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) = 0;
  virtual uint32_t VST3_CALL addRef() = 0;
  virtual uint32_t VST3_CALL release() = 0;
};

class Vst3PluginBase : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
  // `context` is the host's application object (or null).
  virtual Vst3Result VST3_CALL initialize(Vst3Unknown* context) = 0;
  virtual Vst3Result VST3_CALL terminate() = 0;
};

// ---- Factory ----

struct Vst3FactoryInfo
{
  enum Flags : int32_t
  {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

struct Vst3ClassInfo
{
  static constexpr int32_t kManyInstances = 0x7FFFFFFF;
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

struct Vst3ClassInfo2
{
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  // '|'-separated, e.g. "Fx|Distortion".
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

struct Vst3ClassInfoW
{
  char cid[16];
  int32_t cardinality;
  char category[32];
  Vst3Char name[64];
  uint32_t classFlags;
  char subCategories[128];
  Vst3Char vendor[64];
  Vst3Char version[64];
  Vst3Char sdkVersion[64];
};

class Vst3PluginFactory : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
  virtual Vst3Result VST3_CALL getFactoryInfo(Vst3FactoryInfo* info) = 0;
  virtual int32_t VST3_CALL countClasses() = 0;
  virtual Vst3Result VST3_CALL getClassInfo(int32_t index, Vst3ClassInfo* info) = 0;
  // `cid` and `iid` point to 16 ID bytes each.
  virtual Vst3Result VST3_CALL createInstance(Vst3IdString cid, Vst3IdString iid, void** object) = 0;
};

class Vst3PluginFactory2 : public Vst3PluginFactory
{
public:
  VST3_INTERFACE_ID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
  virtual Vst3Result VST3_CALL getClassInfo2(int32_t index, Vst3ClassInfo2* info) = 0;
};

class Vst3PluginFactory3 : public Vst3PluginFactory2
{
public:
  VST3_INTERFACE_ID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
  virtual Vst3Result VST3_CALL getClassInfoUnicode(int32_t index, Vst3ClassInfoW* info) = 0;
  virtual Vst3Result VST3_CALL setHostContext(Vst3Unknown* context) = 0;
};

// The module's exported factory function (GetPluginFactory) and, per platform, its load and
// unload hooks: Linux ModuleEntry(void* handle) / ModuleExit(), Windows InitDll() / ExitDll().
typedef Vst3PluginFactory*(VST3_CALL* Vst3GetFactoryProc)();
typedef bool (*Vst3ModuleEntryProc)(void* sharedLibraryHandle);
typedef bool (*Vst3ModuleExitProc)();
typedef bool (*Vst3InitDllProc)();
typedef bool (*Vst3ExitDllProc)();

// Factory class categories.
constexpr const char* kVst3AudioEffectClass = "Audio Module Class";
constexpr const char* kVst3ComponentControllerClass = "Component Controller Class";

// ---- Host services ----

class Vst3Stream : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
  enum SeekMode : int32_t
  {
    kSeekSet = 0,
    kSeekCur = 1,
    kSeekEnd = 2,
  };
  // Either count pointer may be null.
  virtual Vst3Result VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
  virtual Vst3Result VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
  virtual Vst3Result VST3_CALL seek(int64_t position, int32_t mode, int64_t* result) = 0;
  virtual Vst3Result VST3_CALL tell(int64_t* position) = 0;
};

class Vst3HostApplication : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
  virtual Vst3Result VST3_CALL getName(Vst3String128 name) = 0;
  // Makes a host object such as a message or an attribute list.
  virtual Vst3Result VST3_CALL createInstance(Vst3Tuid cid, Vst3Tuid iid, void** object) = 0;
};

enum Vst3RestartFlags : int32_t
{
  kVst3ReloadComponent = 1 << 0,
  kVst3IoChanged = 1 << 1,
  kVst3ParamValuesChanged = 1 << 2,
  kVst3LatencyChanged = 1 << 3,
  kVst3ParamTitlesChanged = 1 << 4,
  kVst3MidiCCAssignmentChanged = 1 << 5,
  kVst3NoteExpressionChanged = 1 << 6,
  kVst3IoTitlesChanged = 1 << 7,
  kVst3PrefetchableSupportChanged = 1 << 8,
  kVst3RoutingInfoChanged = 1 << 9,
};

class Vst3ComponentHandler : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
  virtual Vst3Result VST3_CALL beginEdit(Vst3ParamId id) = 0;
  virtual Vst3Result VST3_CALL performEdit(Vst3ParamId id, Vst3ParamValue valueNormalized) = 0;
  virtual Vst3Result VST3_CALL endEdit(Vst3ParamId id) = 0;
  virtual Vst3Result VST3_CALL restartComponent(int32_t flags) = 0;
};

// The changes of one parameter within a block, in rising sample offset.
class Vst3ParamValueQueue : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
  virtual Vst3ParamId VST3_CALL getParameterId() = 0;
  virtual int32_t VST3_CALL getPointCount() = 0;
  virtual Vst3Result VST3_CALL getPoint(int32_t index, int32_t& sampleOffset, Vst3ParamValue& value) = 0;
  virtual Vst3Result VST3_CALL addPoint(int32_t sampleOffset, Vst3ParamValue value, int32_t& index) = 0;
};

class Vst3ParameterChanges : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
  virtual int32_t VST3_CALL getParameterCount() = 0;
  virtual Vst3ParamValueQueue* VST3_CALL getParameterData(int32_t index) = 0;
  virtual Vst3ParamValueQueue* VST3_CALL addParameterData(const Vst3ParamId& id, int32_t& index) = 0;
};

// Note and data events. Orvanne has no event bus, so the event record stays opaque here.
struct Vst3Event;

class Vst3EventList : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
  virtual int32_t VST3_CALL getEventCount() = 0;
  virtual Vst3Result VST3_CALL getEvent(int32_t index, Vst3Event& event) = 0;
  virtual Vst3Result VST3_CALL addEvent(Vst3Event& event) = 0;
};

// Attribute lists and messages carry data between a split component and controller.
class Vst3AttributeList : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
  typedef const char* AttrId;
  virtual Vst3Result VST3_CALL setInt(AttrId id, int64_t value) = 0;
  virtual Vst3Result VST3_CALL getInt(AttrId id, int64_t& value) = 0;
  virtual Vst3Result VST3_CALL setFloat(AttrId id, double value) = 0;
  virtual Vst3Result VST3_CALL getFloat(AttrId id, double& value) = 0;
  virtual Vst3Result VST3_CALL setString(AttrId id, const Vst3Char* string) = 0;
  virtual Vst3Result VST3_CALL getString(AttrId id, Vst3Char* string, uint32_t sizeInBytes) = 0;
  virtual Vst3Result VST3_CALL setBinary(AttrId id, const void* data, uint32_t sizeInBytes) = 0;
  virtual Vst3Result VST3_CALL getBinary(AttrId id, const void*& data, uint32_t& sizeInBytes) = 0;
};

class Vst3Message : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
  virtual Vst3IdString VST3_CALL getMessageID() = 0;
  virtual void VST3_CALL setMessageID(Vst3IdString id) = 0;
  virtual Vst3AttributeList* VST3_CALL getAttributes() = 0;
};

class Vst3ConnectionPoint : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
  virtual Vst3Result VST3_CALL connect(Vst3ConnectionPoint* other) = 0;
  virtual Vst3Result VST3_CALL disconnect(Vst3ConnectionPoint* other) = 0;
  virtual Vst3Result VST3_CALL notify(Vst3Message* message) = 0;
};

// ---- Component ----

enum Vst3MediaTypes : int32_t
{
  kVst3Audio = 0,
  kVst3Event = 1,
};

enum Vst3BusDirections : int32_t
{
  kVst3Input = 0,
  kVst3Output = 1,
};

enum Vst3BusTypes : int32_t
{
  kVst3MainBus = 0,
  kVst3AuxBus = 1,
};

enum Vst3IoModes : int32_t
{
  kVst3IoSimple = 0,
  kVst3IoAdvanced = 1,
  kVst3IoOfflineProcessing = 2,
};

struct Vst3BusInfo
{
  enum Flags : uint32_t
  {
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1,
  };
  Vst3MediaType mediaType;
  Vst3BusDirection direction;
  int32_t channelCount;
  Vst3String128 name;
  Vst3BusType busType;
  uint32_t flags;
};

struct Vst3RoutingInfo
{
  Vst3MediaType mediaType;
  int32_t busIndex;
  int32_t channel;
};

class Vst3Component : public Vst3PluginBase
{
public:
  VST3_INTERFACE_ID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
  // The controller's class ID for a split plug-in; kVst3ResultFalse for one object that is both.
  virtual Vst3Result VST3_CALL getControllerClassId(Vst3Tuid classId) = 0;
  virtual Vst3Result VST3_CALL setIoMode(Vst3IoMode mode) = 0;
  virtual int32_t VST3_CALL getBusCount(Vst3MediaType type, Vst3BusDirection dir) = 0;
  virtual Vst3Result VST3_CALL getBusInfo(Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                          Vst3BusInfo& bus) = 0;
  virtual Vst3Result VST3_CALL getRoutingInfo(Vst3RoutingInfo& inInfo, Vst3RoutingInfo& outInfo) = 0;
  virtual Vst3Result VST3_CALL activateBus(Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                           Vst3Bool state) = 0;
  virtual Vst3Result VST3_CALL setActive(Vst3Bool state) = 0;
  virtual Vst3Result VST3_CALL setState(Vst3Stream* state) = 0;
  virtual Vst3Result VST3_CALL getState(Vst3Stream* state) = 0;
};

// ---- Audio processor ----

// Speaker arrangements are bit sets of speakers.
constexpr Vst3SpeakerArrangement kVst3SpeakerL = 1 << 0;
constexpr Vst3SpeakerArrangement kVst3SpeakerR = 1 << 1;
constexpr Vst3SpeakerArrangement kVst3SpeakerM = 1 << 19;
constexpr Vst3SpeakerArrangement kVst3ArrEmpty = 0;
constexpr Vst3SpeakerArrangement kVst3ArrMono = kVst3SpeakerM;
constexpr Vst3SpeakerArrangement kVst3ArrStereo = kVst3SpeakerL | kVst3SpeakerR;

enum Vst3SymbolicSampleSizes : int32_t
{
  kVst3Sample32 = 0,
  kVst3Sample64 = 1,
};

enum Vst3ProcessModes : int32_t
{
  kVst3Realtime = 0,
  kVst3Prefetch = 1,
  kVst3Offline = 2,
};

// Tail of an effect that lets its sound ring on for ever (or as long as its input does).
constexpr uint32_t kVst3NoTail = 0;
constexpr uint32_t kVst3InfiniteTail = 0xFFFFFFFFu;

struct Vst3ProcessSetup
{
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t maxSamplesPerBlock;
  double sampleRate;
};

struct Vst3AudioBusBuffers
{
  int32_t numChannels;
  // Bit n set: channel n is all zeros (inputs: as the host says; outputs: as the plug-in says).
  uint64_t silenceFlags;
  union
  {
    Vst3Sample32** channelBuffers32;
    Vst3Sample64** channelBuffers64;
  };
};

struct Vst3Chord
{
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};

struct Vst3FrameRate
{
  uint32_t framesPerSecond;
  uint32_t flags;
};

struct Vst3ProcessContext
{
  enum StatesAndFlags : uint32_t
  {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };
  uint32_t state;
  double sampleRate;
  int64_t projectTimeSamples;
  int64_t systemTime;
  int64_t continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Vst3Chord chord;
  int32_t smpteOffsetSubframes;
  Vst3FrameRate frameRate;
  int32_t samplesToNextClock;
};

struct Vst3ProcessData
{
  int32_t processMode;
  int32_t symbolicSampleSize;
  // Zero frames is a legal call: the host only delivers parameter changes.
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  Vst3AudioBusBuffers* inputs;
  Vst3AudioBusBuffers* outputs;
  Vst3ParameterChanges* inputParameterChanges;
  Vst3ParameterChanges* outputParameterChanges;
  Vst3EventList* inputEvents;
  Vst3EventList* outputEvents;
  Vst3ProcessContext* processContext;
};

class Vst3AudioProcessor : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
  virtual Vst3Result VST3_CALL setBusArrangements(Vst3SpeakerArrangement* inputs, int32_t numIns,
                                                  Vst3SpeakerArrangement* outputs, int32_t numOuts) = 0;
  virtual Vst3Result VST3_CALL getBusArrangement(Vst3BusDirection dir, int32_t index,
                                                 Vst3SpeakerArrangement& arrangement) = 0;
  virtual Vst3Result VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual uint32_t VST3_CALL getLatencySamples() = 0;
  virtual Vst3Result VST3_CALL setupProcessing(Vst3ProcessSetup& setup) = 0;
  virtual Vst3Result VST3_CALL setProcessing(Vst3Bool state) = 0;
  virtual Vst3Result VST3_CALL process(Vst3ProcessData& data) = 0;
  virtual uint32_t VST3_CALL getTailSamples() = 0;
};

// ---- Edit controller ----

struct Vst3ParameterInfo
{
  enum Flags : int32_t
  {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  Vst3ParamId id;
  Vst3String128 title;
  Vst3String128 shortTitle;
  Vst3String128 units;
  // 0: continuous; n: n + 1 discrete values.
  int32_t stepCount;
  Vst3ParamValue defaultNormalizedValue;
  Vst3UnitId unitId;
  int32_t flags;
};

class Vst3View;

class Vst3EditController : public Vst3PluginBase
{
public:
  VST3_INTERFACE_ID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
  // The component's state, as its getState wrote it.
  virtual Vst3Result VST3_CALL setComponentState(Vst3Stream* state) = 0;
  // The controller's own state (beyond the component's).
  virtual Vst3Result VST3_CALL setState(Vst3Stream* state) = 0;
  virtual Vst3Result VST3_CALL getState(Vst3Stream* state) = 0;
  virtual int32_t VST3_CALL getParameterCount() = 0;
  virtual Vst3Result VST3_CALL getParameterInfo(int32_t paramIndex, Vst3ParameterInfo& info) = 0;
  virtual Vst3Result VST3_CALL getParamStringByValue(Vst3ParamId id, Vst3ParamValue valueNormalized,
                                                     Vst3String128 string) = 0;
  virtual Vst3Result VST3_CALL getParamValueByString(Vst3ParamId id, Vst3Char* string,
                                                     Vst3ParamValue& valueNormalized) = 0;
  virtual Vst3ParamValue VST3_CALL normalizedParamToPlain(Vst3ParamId id, Vst3ParamValue valueNormalized) = 0;
  virtual Vst3ParamValue VST3_CALL plainParamToNormalized(Vst3ParamId id, Vst3ParamValue plainValue) = 0;
  virtual Vst3ParamValue VST3_CALL getParamNormalized(Vst3ParamId id) = 0;
  virtual Vst3Result VST3_CALL setParamNormalized(Vst3ParamId id, Vst3ParamValue value) = 0;
  virtual Vst3Result VST3_CALL setComponentHandler(Vst3ComponentHandler* handler) = 0;
  // `name` is the view type; "editor" is the only one hosts ask for.
  virtual Vst3View* VST3_CALL createView(Vst3IdString name) = 0;
};

constexpr const char* kVst3EditorViewType = "editor";

// ---- Units and program lists ----

constexpr Vst3UnitId kVst3RootUnitId = 0;
constexpr Vst3UnitId kVst3NoParentUnitId = -1;
constexpr Vst3ProgramListId kVst3NoProgramListId = -1;

struct Vst3UnitRecord
{
  Vst3UnitId id;
  Vst3UnitId parentUnitId;
  Vst3String128 name;
  Vst3ProgramListId programListId;
};

struct Vst3ProgramListInfo
{
  Vst3ProgramListId id;
  Vst3String128 name;
  int32_t programCount;
};

class Vst3UnitInfo : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
  virtual int32_t VST3_CALL getUnitCount() = 0;
  virtual Vst3Result VST3_CALL getUnitInfo(int32_t unitIndex, Vst3UnitRecord& info) = 0;
  virtual int32_t VST3_CALL getProgramListCount() = 0;
  virtual Vst3Result VST3_CALL getProgramListInfo(int32_t listIndex, Vst3ProgramListInfo& info) = 0;
  virtual Vst3Result VST3_CALL getProgramName(Vst3ProgramListId listId, int32_t programIndex,
                                              Vst3String128 name) = 0;
  virtual Vst3Result VST3_CALL getProgramInfo(Vst3ProgramListId listId, int32_t programIndex,
                                              const char* attributeId, Vst3String128 attributeValue) = 0;
  virtual Vst3Result VST3_CALL hasProgramPitchNames(Vst3ProgramListId listId, int32_t programIndex) = 0;
  virtual Vst3Result VST3_CALL getProgramPitchName(Vst3ProgramListId listId, int32_t programIndex,
                                                   int16_t midiPitch, Vst3String128 name) = 0;
  virtual Vst3UnitId VST3_CALL getSelectedUnit() = 0;
  virtual Vst3Result VST3_CALL selectUnit(Vst3UnitId unitId) = 0;
  virtual Vst3Result VST3_CALL getUnitByBus(Vst3MediaType type, Vst3BusDirection dir, int32_t busIndex,
                                            int32_t channel, Vst3UnitId& unitId) = 0;
  virtual Vst3Result VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                                  Vst3Stream* data) = 0;
};

// ---- Editor view ----

// Platform types of the parent passed to Vst3View::attached.
constexpr const char* kVst3PlatformTypeHWND = "HWND";
constexpr const char* kVst3PlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

struct Vst3ViewRect
{
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class Vst3ViewFrame;

class Vst3View : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755CCF);
  virtual Vst3Result VST3_CALL isPlatformTypeSupported(Vst3IdString type) = 0;
  // `parent`: an HWND, or an X11 window id (XEmbed) passed as a pointer-sized integer.
  virtual Vst3Result VST3_CALL attached(void* parent, Vst3IdString type) = 0;
  virtual Vst3Result VST3_CALL removed() = 0;
  virtual Vst3Result VST3_CALL onWheel(float distance) = 0;
  virtual Vst3Result VST3_CALL onKeyDown(Vst3Char key, int16_t keyCode, int16_t modifiers) = 0;
  virtual Vst3Result VST3_CALL onKeyUp(Vst3Char key, int16_t keyCode, int16_t modifiers) = 0;
  virtual Vst3Result VST3_CALL getSize(Vst3ViewRect* size) = 0;
  virtual Vst3Result VST3_CALL onSize(Vst3ViewRect* newSize) = 0;
  virtual Vst3Result VST3_CALL onFocus(Vst3Bool state) = 0;
  virtual Vst3Result VST3_CALL setFrame(Vst3ViewFrame* frame) = 0;
  virtual Vst3Result VST3_CALL canResize() = 0;
  virtual Vst3Result VST3_CALL checkSizeConstraint(Vst3ViewRect* rect) = 0;
};

// The host's side of a view: the view asks it for a new size, and the host answers with onSize.
class Vst3ViewFrame : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
  virtual Vst3Result VST3_CALL resizeView(Vst3View* view, Vst3ViewRect* newSize) = 0;
};

// Optional on a view: the host tells it the scale of the screen it shows on (1.0 = 100 %).
class Vst3ContentScaleSupport : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
  virtual Vst3Result VST3_CALL setContentScaleFactor(float factor) = 0;
};

// ---- Linux run loop (asked from the view's frame) ----
// On Linux a view gets no thread of the host's to itself: it registers its X connection's file
// descriptor and its timers with the host's run loop, which calls them back on the UI thread.

class Vst3EventHandler : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
  virtual void VST3_CALL onFDIsSet(int fd) = 0;
};

class Vst3TimerHandler : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
  virtual void VST3_CALL onTimer() = 0;
};

class Vst3RunLoop : public Vst3Unknown
{
public:
  VST3_INTERFACE_ID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
  virtual Vst3Result VST3_CALL registerEventHandler(Vst3EventHandler* handler, int fd) = 0;
  virtual Vst3Result VST3_CALL unregisterEventHandler(Vst3EventHandler* handler) = 0;
  virtual Vst3Result VST3_CALL registerTimer(Vst3TimerHandler* handler, uint64_t milliseconds) = 0;
  virtual Vst3Result VST3_CALL unregisterTimer(Vst3TimerHandler* handler) = 0;
};

#ifdef _WIN32
#pragma pack(pop)
#endif

// ---- Layout checks ----

namespace vst3abi_layout
{
constexpr bool k64 = sizeof(void*) == 8;
constexpr size_t W(size_t at32, size_t at64) { return k64 ? at64 : at32; }
} // namespace vst3abi_layout

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit targets only");
static_assert(sizeof(Vst3Char) == 2 && sizeof(Vst3Uid) == 16 && sizeof(Vst3Tuid) == 16, "text units and IDs");
static_assert(sizeof(Vst3String128) == 256, "String128");

static_assert(VST3_UID(0x00000000, 0x00000000, 0xC0000000, 0x00000046).bytes[8] == static_cast<char>(0xC0),
              "the base ID's ninth byte is 0xC0 on every platform");
#ifdef _WIN32
static_assert(VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[0] == 4 &&
                  VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[4] == 6 &&
                  VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[6] == 8,
              "GUID byte order");
#else
static_assert(VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[0] == 1 &&
                  VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[4] == 5 &&
                  VST3_UID(0x01020304, 0x05060708, 0, 0).bytes[6] == 7,
              "big-endian word order");
#endif

static_assert(sizeof(Vst3FactoryInfo) == 452, "FactoryInfo size");
static_assert(offsetof(Vst3FactoryInfo, url) == 64 && offsetof(Vst3FactoryInfo, email) == 320 &&
                  offsetof(Vst3FactoryInfo, flags) == 448,
              "FactoryInfo fields");
static_assert(sizeof(Vst3ClassInfo) == 116, "ClassInfo size");
static_assert(offsetof(Vst3ClassInfo, cardinality) == 16 && offsetof(Vst3ClassInfo, category) == 20 &&
                  offsetof(Vst3ClassInfo, name) == 52,
              "ClassInfo fields");
static_assert(sizeof(Vst3ClassInfo2) == 440, "ClassInfo2 size");
static_assert(offsetof(Vst3ClassInfo2, classFlags) == 116 && offsetof(Vst3ClassInfo2, subCategories) == 120 &&
                  offsetof(Vst3ClassInfo2, vendor) == 248 && offsetof(Vst3ClassInfo2, version) == 312 &&
                  offsetof(Vst3ClassInfo2, sdkVersion) == 376,
              "ClassInfo2 fields");
static_assert(sizeof(Vst3ClassInfoW) == 696, "ClassInfoW size");
static_assert(offsetof(Vst3ClassInfoW, name) == 52 && offsetof(Vst3ClassInfoW, classFlags) == 180 &&
                  offsetof(Vst3ClassInfoW, subCategories) == 184 && offsetof(Vst3ClassInfoW, vendor) == 312 &&
                  offsetof(Vst3ClassInfoW, version) == 440 && offsetof(Vst3ClassInfoW, sdkVersion) == 568,
              "ClassInfoW fields");

static_assert(sizeof(Vst3BusInfo) == 276, "BusInfo size");
static_assert(offsetof(Vst3BusInfo, channelCount) == 8 && offsetof(Vst3BusInfo, name) == 12 &&
                  offsetof(Vst3BusInfo, busType) == 268 && offsetof(Vst3BusInfo, flags) == 272,
              "BusInfo fields");
static_assert(sizeof(Vst3RoutingInfo) == 12, "RoutingInfo size");

static_assert(sizeof(Vst3ProcessSetup) == 24 && offsetof(Vst3ProcessSetup, sampleRate) == 16, "ProcessSetup");
static_assert(sizeof(Vst3AudioBusBuffers) == 24 && offsetof(Vst3AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(Vst3AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers");
static_assert(sizeof(Vst3ProcessContext) == 112, "ProcessContext size");
static_assert(offsetof(Vst3ProcessContext, sampleRate) == 8 && offsetof(Vst3ProcessContext, projectTimeSamples) == 16 &&
                  offsetof(Vst3ProcessContext, projectTimeMusic) == 40 && offsetof(Vst3ProcessContext, tempo) == 72 &&
                  offsetof(Vst3ProcessContext, timeSigNumerator) == 80 && offsetof(Vst3ProcessContext, chord) == 88 &&
                  offsetof(Vst3ProcessContext, frameRate) == 96 &&
                  offsetof(Vst3ProcessContext, samplesToNextClock) == 104,
              "ProcessContext fields");
static_assert(sizeof(Vst3ProcessData) == vst3abi_layout::W(48, 80), "ProcessData size");
static_assert(offsetof(Vst3ProcessData, numOutputs) == 16 &&
                  offsetof(Vst3ProcessData, inputs) == vst3abi_layout::W(20, 24) &&
                  offsetof(Vst3ProcessData, outputs) == vst3abi_layout::W(24, 32) &&
                  offsetof(Vst3ProcessData, inputParameterChanges) == vst3abi_layout::W(28, 40) &&
                  offsetof(Vst3ProcessData, outputParameterChanges) == vst3abi_layout::W(32, 48) &&
                  offsetof(Vst3ProcessData, inputEvents) == vst3abi_layout::W(36, 56) &&
                  offsetof(Vst3ProcessData, processContext) == vst3abi_layout::W(44, 72),
              "ProcessData fields");

static_assert(sizeof(Vst3ParameterInfo) == 792, "ParameterInfo size");
static_assert(offsetof(Vst3ParameterInfo, title) == 4 && offsetof(Vst3ParameterInfo, shortTitle) == 260 &&
                  offsetof(Vst3ParameterInfo, units) == 516 && offsetof(Vst3ParameterInfo, stepCount) == 772 &&
                  offsetof(Vst3ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(Vst3ParameterInfo, unitId) == 784 && offsetof(Vst3ParameterInfo, flags) == 788,
              "ParameterInfo fields");

static_assert(sizeof(Vst3UnitRecord) == 268 && offsetof(Vst3UnitRecord, name) == 8 &&
                  offsetof(Vst3UnitRecord, programListId) == 264,
              "UnitInfo record");
static_assert(sizeof(Vst3ProgramListInfo) == 264 && offsetof(Vst3ProgramListInfo, programCount) == 260,
              "ProgramListInfo");
static_assert(sizeof(Vst3ViewRect) == 16 && offsetof(Vst3ViewRect, right) == 8, "ViewRect");

// Interfaces are a vtable pointer and nothing else.
static_assert(sizeof(Vst3Component) == sizeof(void*) && sizeof(Vst3View) == sizeof(void*) &&
                  sizeof(Vst3RunLoop) == sizeof(void*),
              "interfaces carry no data");
