/*
 * A host calls the entry point with its own callback and gets back an AEffect, and from then on
 * the two sides talk only through function pointers. Requests to the plug-in go through the
 * record's dispatcher and requests to the host through the callback; in both, an opcode decides
 * what index, value, ptr and opt mean. Audio and parameter values bypass the opcodes and use the
 * record's dedicated pointers. The remaining structs are the payloads that ptr, value or a return
 * value refer to, so their types are agreed by convention and the compiler cannot check them.
 */
#pragma once
// The VST 2.4 binary interface as hosts and plug-ins exchange it: the records, the opcode
// numbers, the flags and the callback types. Written out here from the published layout; the
// static_asserts at the end pin every record's size and the offsets hosts rely on, for 32- and
// 64-bit targets alike, so a layout slip fails the build instead of corrupting a host.
//
// All records use natural alignment (hosts build them with 8-byte packing, which for these
// member types is the same thing).

#include <cstddef>
#include <cstdint>

typedef int32_t VstInt32;
typedef int16_t VstInt16;
// Must be as wide as a pointer, because some requests carry an address in it:
// effSetSpeakerArrangement passes the input arrangement in value, and audioMasterGetTime returns a
// VstTimeInfo address. A 32-bit type would cut such addresses in half on 64-bit targets.
typedef intptr_t VstIntPtr;

#if defined(_WIN32) && !defined(_WIN64)
// Only 32-bit x86 Windows has several calling conventions to choose from. Host and plug-in must
// agree on who cleans up the stack, or it is corrupted on return, even if the build's default
// convention is a different one.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

// Declared ahead because the callback types below take an AEffect pointer while the record itself
// holds fields of those types.
struct AEffect;

// Same shape as the dispatcher type but in the opposite direction: the plug-in calls it, passing
// its own record so that the host can tell which instance is asking.
typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
// Serves both the accumulating and the replacing callback, so the compiler will not notice if the
// two are swapped. The first adds to what is already in outputs; the second overwrites it.
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                    VstInt32 sampleFrames);
// Values cross this interface normalised to 0..1; any real-world range is the plug-in's own
// affair.
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// The entry point a host looks up ("VSTPluginMain", older hosts "main").
typedef AEffect*(VSTCALLBACK* VstPluginMainProc)(audioMasterCallback host);

// 'VstP'
constexpr VstInt32 kEffectMagic = 0x56737450;
constexpr VstInt32 kVstVersion = 2400;

// Field order and width are the contract: hosts read this memory directly. On 64-bit targets the
// compiler inserts four bytes after magic and four after flags to align the pointer-sized field
// that follows.
struct AEffect
{
  VstInt32 magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process; // accumulating; deprecated but still installed
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  // Latency in samples, which the host uses to line this plug-in up with other tracks.
  VstInt32 initialDelay;
  // This field and the next two are no longer used by 2.4 hosts, but they must stay to keep object
  // and everything after it in place.
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  // Padding that completes the record: 88 + 56 = 144 bytes on 32-bit targets, 136 + 56 = 192 on
  // 64-bit.
  char future[56];
};

// Single bits combined in AEffect::flags. Bits 6 and 7 are skipped, so the values are written out
// and not counted up.
enum VstAEffectFlags
{
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  // Tells the host to save and restore state through effGetChunk and effSetChunk instead of
  // storing the parameter values one by one.
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsExtIsAsync = 1 << 10,
  effFlagsExtHasBuffer = 1 << 11,
  // Promises that processDoubleReplacing can be called; without it the host keeps to the float
  // callbacks.
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests the host sends through AEffect::dispatcher.
enum AEffectOpcodes
{
  // Every later value is counted up from this zero, so adding or removing an entry renumbers all
  // that follow. Entries hosts no longer send must therefore remain as placeholders.
  effOpen = 0,
  effClose,
  effSetProgram,
  effGetProgram,
  effSetProgramName,
  effGetProgramName,
  effGetParamLabel,
  effGetParamDisplay,
  effGetParamName,
  effGetVu,
  effSetSampleRate, // 10
  effSetBlockSize,
  effMainsChanged,
  // ptr is an ERect**: the plug-in hands back an address, so the rectangle has to outlive the call
  // and cannot be a local variable.
  effEditGetRect,
  effEditOpen,
  effEditClose,
  effEditDraw,
  effEditMouse,
  effEditKey,
  effEditIdle,
  effEditTop, // 20
  effEditSleep,
  effIdentify,
  // index 0 asks for the whole bank, 1 for the current program. The plug-in returns the byte count
  // and stores the data's address through ptr; it keeps ownership, so the memory must stay valid
  // after the call returns.
  effGetChunk,
  // Here value is the byte count and ptr the data, which belongs to the host.
  effSetChunk,
  effProcessEvents,
  effCanBeAutomated,
  effString2Parameter,
  effGetNumProgramCategories,
  effGetProgramNameIndexed,
  effCopyProgram, // 30
  effConnectInput,
  effConnectOutput,
  effGetInputProperties,
  effGetOutputProperties,
  effGetPlugCategory,
  effGetCurrentPosition,
  effGetDestinationBuffer,
  effOfflineNotify,
  effOfflinePrepare,
  effOfflineRun, // 40
  effProcessVarIo,
  effSetSpeakerArrangement,
  effSetBlockSizeAndSampleRate,
  effSetBypass,
  effGetEffectName,
  effGetErrorText,
  effGetVendorString,
  effGetProductString,
  effGetVendorVersion,
  effVendorSpecific, // 50
  // ptr is a query string; the answer is 1 for yes, -1 for no and 0 for don't know.
  effCanDo,
  effGetTailSize,
  effIdle,
  effGetIcon,
  effSetViewPosition,
  effGetParameterProperties,
  effKeysRequired,
  effGetVstVersion,
  effEditKeyDown,
  effEditKeyUp, // 60
  effSetEditKnobMode,
  effGetMidiProgramName,
  effGetCurrentMidiProgram,
  effGetMidiProgramCategory,
  effHasMidiProgramsChanged,
  effGetMidiKeyName,
  effBeginSetProgram,
  effEndSetProgram,
  effGetSpeakerArrangement,
  effShellGetNextPlugin, // 70
  effStartProcess,
  effStopProcess,
  effSetTotalSampleToProcess,
  effSetPanLaw,
  effBeginLoadBank,
  effBeginLoadProgram,
  effSetProcessPrecision,
  effGetNumMidiInputChannels,
  effGetNumMidiOutputChannels,
};

// Requests a plug-in sends through the host callback.
enum AudioMasterOpcodes
{
  audioMasterAutomate = 0,
  audioMasterVersion,
  audioMasterCurrentId,
  audioMasterIdle,
  audioMasterPinConnected,
  // The explicit 6 skips the unused number 5. Without it, this and every later host opcode would
  // be one too low.
  audioMasterWantMidi = 6,
  // value carries the VstTimeInfoFlags the plug-in wants filled in. The host returns the address
  // of its own record, or null if it has no time to report.
  audioMasterGetTime,
  audioMasterProcessEvents,
  audioMasterSetTime,
  audioMasterTempoAt, // 10
  audioMasterGetNumAutomatableParameters,
  audioMasterGetParameterQuantization,
  audioMasterIOChanged,
  audioMasterNeedIdle,
  audioMasterSizeWindow,
  audioMasterGetSampleRate,
  audioMasterGetBlockSize,
  audioMasterGetInputLatency,
  audioMasterGetOutputLatency,
  audioMasterGetPreviousPlug, // 20
  audioMasterGetNextPlug,
  audioMasterWillReplaceOrAccumulate,
  audioMasterGetCurrentProcessLevel,
  audioMasterGetAutomationState,
  audioMasterOfflineStart,
  audioMasterOfflineRead,
  audioMasterOfflineWrite,
  audioMasterOfflineGetCurrentPass,
  audioMasterOfflineGetCurrentMetaPass,
  audioMasterSetOutputSampleRate, // 30
  audioMasterGetOutputSpeakerArrangement,
  audioMasterGetVendorString,
  audioMasterGetProductString,
  audioMasterGetVendorVersion,
  audioMasterVendorSpecific,
  audioMasterSetIcon,
  audioMasterCanDo,
  audioMasterGetLanguage,
  audioMasterOpenWindow,
  audioMasterCloseWindow, // 40
  audioMasterGetDirectory,
  audioMasterUpdateDisplay,
  // Brackets the audioMasterAutomate calls of one gesture, with audioMasterEndEdit closing it, so
  // the host can record them as a single edit.
  audioMasterBeginEdit,
  audioMasterEndEdit,
  audioMasterOpenFileSelector,
  audioMasterCloseFileSelector,
  audioMasterEditFile,
  audioMasterGetChunkFile,
  audioMasterGetInputSpeakerArrangement,
};

// Sizes of the text buffers hosts allocate for each request, terminating zero included.
enum VstStringLimits
{
  kVstMaxProgNameLen = 24,
  // Leaves seven visible characters: "Feedback" has eight and must be cut to "Feedbac" to leave
  // room for the zero.
  kVstMaxParamStrLen = 8,
  kVstMaxVendorStrLen = 64,
  kVstMaxProductStrLen = 64,
  kVstMaxEffectNameLen = 32,
};

enum VstPlugCategory
{
  kPlugCategUnknown = 0,
  kPlugCategEffect,
  kPlugCategSynth,
  kPlugCategAnalysis,
  kPlugCategMastering,
  kPlugCategSpacializer,
  kPlugCategRoomFx,
  kPlugSurroundFx,
  kPlugCategRestoration,
  kPlugCategOfflineProcess,
  kPlugCategShell,
  kPlugCategGenerator,
};

// The order is top, left, bottom, right, unlike the Windows RECT, which starts with left. Width is
// right - left, and 16-bit fields limit each edge to 32767.
struct ERect
{
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// Apart from samplePos and sampleRate, a field means something only if its bit is set in flags.
// The eight doubles come first, so the offsets are the same on 32- and 64-bit targets.
struct VstTimeInfo
{
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  VstInt32 flags;
};

// The low bits, up to kVstAutomationReading, describe the transport and automation; those from
// kVstNanosValid on say which fields are filled in. The latter also form the request mask: tempo
// plus time signature is 1024 + 8192 = 9216.
enum VstTimeInfoFlags
{
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

enum VstEventTypes
{
  kVstMidiType = 1,
  kVstSysExType = 6,
};

// The common view of any event: read type first, then cast to the matching struct. deltaFrames is
// the event's offset in samples within the audio block.
struct VstEvent
{
  VstInt32 type;
  VstInt32 byteSize; // of the whole event minus type and byteSize
  VstInt32 deltaFrames;
  VstInt32 flags;
  // Begins at byte 16, where VstMidiEvent has noteLength, so the MIDI bytes at offset 24 appear
  // here as data[8] onwards.
  char data[16];
};

struct VstMidiEvent
{
  VstInt32 type;
  // By the rule given for VstEvent this is 32 - 8 = 24.
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// Variable length in practice: `events` holds numEvents pointers; the declared two are the
// minimum a sender must provide room for.
struct VstEvents
{
  // Sizes must be worked out from this count, not from sizeof: five events on a 64-bit target need
  // 16 + 5 * 8 = 56 bytes, while sizeof(VstEvents) is 32.
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[2];
};

enum VstPinPropertiesFlags
{
  kVstPinIsActive = 1,
  kVstPinIsStereo = 1 << 1,
  kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties
{
  char label[64];
  VstInt32 flags;
  // Considered only when kVstPinUseSpeaker is set in flags.
  VstInt32 arrangementType;
  char shortLabel[8];
  char future[48];
};

struct VstSpeakerProperties
{
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  VstInt32 type;
  char future[28];
};

// Also variable length: speakers holds numChannels entries, eight declared.
struct VstSpeakerArrangement
{
  VstInt32 type;
  // The real length follows from this count: two channels occupy 8 + 2 * 112 = 232 bytes. Copying
  // a whole struct from a sender that allocated only that much would read past its end, and more
  // than eight channels do not fit the declared array.
  VstInt32 numChannels;
  VstSpeakerProperties speakers[8];
};

// Used in both directions by effGetMidiKeyName: the host fills in the program and key number, and
// the plug-in writes keyName.
struct MidiKeyName
{
  VstInt32 thisProgramIndex;
  VstInt32 thisKeyNumber;
  char keyName[64];
  VstInt32 reserved;
  VstInt32 flags;
};

namespace vstabi_layout
{
constexpr bool k64 = sizeof(void*) == 8;
// Picks the expected number for the target being built, so that one assert covers both; W(144,
// 192) is 192 on a 64-bit build.
constexpr size_t W(size_t at32, size_t at64) { return k64 ? at64 : at32; }
} // namespace vstabi_layout

// Guarantees that k64 being false means exactly 4-byte pointers, which the 32-bit column of every
// W relies on.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit targets only");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double");

static_assert(sizeof(AEffect) == vstabi_layout::W(144, 192), "AEffect size");
static_assert(offsetof(AEffect, magic) == 0, "AEffect::magic");
static_assert(offsetof(AEffect, dispatcher) == vstabi_layout::W(4, 8), "AEffect::dispatcher");
static_assert(offsetof(AEffect, process) == vstabi_layout::W(8, 16), "AEffect::process");
static_assert(offsetof(AEffect, setParameter) == vstabi_layout::W(12, 24), "AEffect::setParameter");
static_assert(offsetof(AEffect, getParameter) == vstabi_layout::W(16, 32), "AEffect::getParameter");
static_assert(offsetof(AEffect, numPrograms) == vstabi_layout::W(20, 40), "AEffect::numPrograms");
static_assert(offsetof(AEffect, numParams) == vstabi_layout::W(24, 44), "AEffect::numParams");
static_assert(offsetof(AEffect, numInputs) == vstabi_layout::W(28, 48), "AEffect::numInputs");
static_assert(offsetof(AEffect, numOutputs) == vstabi_layout::W(32, 52), "AEffect::numOutputs");
static_assert(offsetof(AEffect, flags) == vstabi_layout::W(36, 56), "AEffect::flags");
// Checks the padding after flags: on 64-bit targets flags ends at 60 and this pointer-sized field
// moves up to 64.
static_assert(offsetof(AEffect, resvd1) == vstabi_layout::W(40, 64), "AEffect::resvd1");
static_assert(offsetof(AEffect, initialDelay) == vstabi_layout::W(48, 80), "AEffect::initialDelay");
static_assert(offsetof(AEffect, ioRatio) == vstabi_layout::W(60, 92), "AEffect::ioRatio");
static_assert(offsetof(AEffect, object) == vstabi_layout::W(64, 96), "AEffect::object");
static_assert(offsetof(AEffect, user) == vstabi_layout::W(68, 104), "AEffect::user");
static_assert(offsetof(AEffect, uniqueID) == vstabi_layout::W(72, 112), "AEffect::uniqueID");
static_assert(offsetof(AEffect, version) == vstabi_layout::W(76, 116), "AEffect::version");
static_assert(offsetof(AEffect, processReplacing) == vstabi_layout::W(80, 120), "AEffect::processReplacing");
static_assert(offsetof(AEffect, processDoubleReplacing) == vstabi_layout::W(84, 128),
              "AEffect::processDoubleReplacing");
static_assert(offsetof(AEffect, future) == vstabi_layout::W(88, 136), "AEffect::future");

static_assert(sizeof(ERect) == 8 && offsetof(ERect, left) == 2 && offsetof(ERect, right) == 6, "ERect");

// Eight doubles and six 32-bit integers: 64 + 24 = 88, with no padding on either target.
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo size");
static_assert(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo::tempo");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo::timeSigNumerator");
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68, "VstTimeInfo::timeSigDenominator");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo::flags");

static_assert(sizeof(VstEvent) == 32 && offsetof(VstEvent, data) == 16, "VstEvent");
// Must equal the size of VstEvent, since the same pointer is read as either type.
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8, "VstMidiEvent::deltaFrames");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent::midiData");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent::detune");
static_assert(offsetof(VstMidiEvent, reserved2) == 31, "VstMidiEvent::reserved2");

static_assert(sizeof(VstEvents) == vstabi_layout::W(16, 32), "VstEvents size");
static_assert(offsetof(VstEvents, reserved) == vstabi_layout::W(4, 8), "VstEvents::reserved");
static_assert(offsetof(VstEvents, events) == vstabi_layout::W(8, 16), "VstEvents::events");

static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties size");
static_assert(offsetof(VstPinProperties, flags) == 64, "VstPinProperties::flags");
static_assert(offsetof(VstPinProperties, shortLabel) == 72, "VstPinProperties::shortLabel");

static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties size");
static_assert(offsetof(VstSpeakerProperties, name) == 16, "VstSpeakerProperties::name");
static_assert(offsetof(VstSpeakerProperties, type) == 80, "VstSpeakerProperties::type");
// Eight bytes of header and eight speakers make 904 bytes.
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112, "VstSpeakerArrangement size");
static_assert(offsetof(VstSpeakerArrangement, numChannels) == 4, "VstSpeakerArrangement::numChannels");
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement::speakers");

static_assert(sizeof(MidiKeyName) == 80, "MidiKeyName size");
static_assert(offsetof(MidiKeyName, thisKeyNumber) == 4, "MidiKeyName::thisKeyNumber");
static_assert(offsetof(MidiKeyName, keyName) == 8, "MidiKeyName::keyName");
static_assert(offsetof(MidiKeyName, flags) == 76, "MidiKeyName::flags");

// Spot checks on the counted values: an entry added or lost anywhere before effSetProcessPrecision
// moves it off 77. The lower numbers checked here and below help show where the slip happened.
static_assert(effGetSpeakerArrangement == 69 && effSetProcessPrecision == 77 && effGetVstVersion == 58,
              "dispatcher opcode numbering");
static_assert(effSetBypass == 44 && effGetEffectName == 45 && effCanDo == 51 && effGetMidiKeyName == 66,
              "dispatcher opcode numbering");
// All three lie beyond the skipped number 5, so they also fail if that gap is closed.
static_assert(audioMasterGetProductString == 33 && audioMasterBeginEdit == 43 && audioMasterEndEdit == 44,
              "host opcode numbering");
