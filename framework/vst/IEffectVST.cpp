#include "vst/IEffectVST.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/IParameter.h"
#include "core/TextCopy.h"
#include "core/IEditorView.h"

namespace
{
constexpr VstIntPtr kIdentifyCode = 0x4E764566; // 'NvEf'
constexpr VstIntPtr kVendorSpecificReply = 0xBEEF;
constexpr int kVendorSpecificDisplay = 7;
// A host's scale for the editor: index 'PreS', value 'AeCs', the factor in opt.
constexpr VstInt32 kScaleHintIndex = 0x50726553;
constexpr VstIntPtr kScaleHintValue = 0x41654373;
// Size of the local buffer that MidiKeyLabel writes into before the text is cut to the host's
// field.
constexpr int kMidiKeyNameSize = 64;

// Host integers arrive pointer-sized; anything outside int range is no valid index or size.
bool FitsInt(VstIntPtr v)
{
  return v >= INT32_MIN && v <= INT32_MAX;
}

// The four hosts that mishandle more than two channels.
bool NeedsTwoChannels(HostKind kind)
{
  return kind == kHostForte || kind == kHostAudition || kind == kHostOrion || kind == kHostSawStudio;
}
} // namespace

// Takes ownership of the product, which must not be null; the destructor deletes it. No host call
// is made directly here: questions to the host wait until effOpen.
IEffectVST::IEffectVST(audioMasterCallback host, IEffectBase* product)
  : mProduct(product), mHost(host)
{
  mProduct->TracePoint("IEffectVST::IEffectVST", __LINE__, "%s", mProduct->EffectName());

  // Cleared first, so that fields not assigned below reach the host as zero.
  std::memset(&mEffect, 0, sizeof mEffect);
  mEffect.magic = kEffectMagic;
  mEffect.dispatcher = VSTDispatcher;
  mEffect.process = VSTAccumulatingCallback;
  mEffect.setParameter = VSTSetParameter;
  mEffect.getParameter = VSTGetParameter;
  mEffect.numPrograms = mProduct->PresetCount();
  mEffect.numParams = mProduct->ParamCount();
  mEffect.numInputs = mProduct->InputCount();
  mEffect.numOutputs = mProduct->OutputCount();
  mEffect.initialDelay = mProduct->Latency();
  mEffect.ioRatio = 1.0f;
  // The callbacks receive just the AEffect pointer; Instance reads this field to get back to the
  // object.
  mEffect.object = this;
  mEffect.uniqueID = mProduct->UniqueId();
  mEffect.version = mProduct->VersionNumber(true);
  mEffect.processReplacing = VSTReplacingCallback;
  mEffect.processDoubleReplacing = VSTDoubleReplacingCallback;

  mEffect.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
  if (mProduct->DoesStateChunks())
    mEffect.flags |= effFlagsProgramChunks;
  if (mProduct->LegalIO(1, -1))
    mEffect.flags |= effFlagsCanMono;
  if (mProduct->IsInstrument())
    mEffect.flags |= effFlagsIsSynth;

  std::memset(&mInputArrangement, 0, sizeof mInputArrangement);
  std::memset(&mOutputArrangement, 0, sizeof mOutputArrangement);
  mInputArrangement.numChannels = mProduct->InputCount();
  mOutputArrangement.numChannels = mProduct->OutputCount();

  // Every channel counts as connected until the host sends a speaker arrangement.
  mProduct->SetInputConnections(0, mProduct->InputCount(), true);
  mProduct->SetOutputConnections(0, mProduct->OutputCount(), true);
  // A starting block size, in force until the host sends effSetBlockSize.
  mProduct->ApplyBlockSize(1024);
  // Comes after the record is filled, because from here on the product can call back through this
  // object, for instance to change the latency.
  mProduct->ConnectHost(this);
  // The product may have made its editor before it had a host to tell, so the announcement is made
  // up for here.
  if (mProduct->Editor())
    EditorAttached(mProduct->Editor());
}

// The product (with its editor) goes first, while the record it may still call back through is
// intact; the two chunks free their storage as members afterwards.
IEffectVST::~IEffectVST()
{
  delete mProduct;
}

IEffectVST* IEffectVST::Instance(AEffect* effect)
{
  return effect ? static_cast<IEffectVST*>(effect->object) : nullptr;
}

// ---- Host services ----

VstIntPtr IEffectVST::HostCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  return mHost ? mHost(&mEffect, opcode, index, value, ptr, opt) : 0;
}

void IEffectVST::BeginHostGesture(int index)
{
  HostCall(audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

void IEffectVST::ReportParamToHost(int index, double normalised)
{
  HostCall(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalised));
  // The core reports an editor's edit after it released the lock.
  AnnounceLatencyChange();
}

void IEffectVST::EndHostGesture(int index)
{
  HostCall(audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

// The record belongs to the host and may be null. The callers here read what they need at once and
// do not keep the pointer.
const VstTimeInfo* IEffectVST::HostTime(VstIntPtr flags)
{
  return reinterpret_cast<const VstTimeInfo*>(HostCall(audioMasterGetTime, 0, flags, nullptr, 0.0f));
}

int IEffectVST::HostSamplePosition()
{
  const VstTimeInfo* time = HostTime(0);
  // The negated comparison also turns away NaN, and infinity is refused because fmod would make a
  // NaN of it.
  if (!time || !(time->samplePos >= 0.0) || !std::isfinite(time->samplePos))
    return 0;
  // Truncated to 32 bits: positions past 2^31 samples wrap instead of overflowing.
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(std::fmod(time->samplePos, 4294967296.0))));
}

double IEffectVST::HostTempo()
{
  const VstTimeInfo* time = HostTime(kVstTempoValid);
  // The flag is checked as well as the pointer, since a host may return the record without having
  // filled in the tempo. A result of 0 means unknown.
  if (!time || !(time->flags & kVstTempoValid) || !(time->tempo >= 0.0) || !std::isfinite(time->tempo))
    return 0.0;
  return time->tempo;
}

void IEffectVST::HostTimeSignature(int& numerator, int& denominator)
{
  // Set first, so that a caller sees 0 / 0 whenever the host gives no usable signature.
  numerator = 0;
  denominator = 0;
  const VstTimeInfo* time = HostTime(kVstTimeSigValid);
  if (time && (time->flags & kVstTimeSigValid) && time->timeSigNumerator >= 0 && time->timeSigDenominator >= 0)
  {
    numerator = time->timeSigNumerator;
    denominator = time->timeSigDenominator;
  }
}

HostKind IEffectVST::QueryHost()
{
  // Once the product knows its host the question is not repeated.
  if (mProduct->GetHostKind() != kHostNotAsked)
    return mProduct->GetHostKind();
  char product[kHostProductSize] = {};
  HostCall(audioMasterGetProductString, 0, 0, product, 0.0f);
  // Whatever the host wrote, the name ends inside the buffer.
  product[kHostProductSize - 1] = '\0';
  int version = 0;
  if (product[0])
  {
    VstIntPtr decimal = HostCall(audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f);
    if (decimal > 0 && decimal <= INT32_MAX)
    {
      uint32_t d = static_cast<uint32_t>(decimal);
      // Repacks a decimal version into one field per part: 12345 splits into 1, 23 and 45 and
      // becomes 0x1172D.
      version = static_cast<int>(((d / 10000) << 16) + (((d % 10000) / 100) << 8) + d % 100);
    }
  }
  mProduct->SetHost(product, version);
  return mProduct->GetHostKind();
}

// Runs from effOpen and does its work once per instance, as later calls return at the flag.
void IEffectVST::HostSpecificSetup()
{
  if (mHostSetupDone)
    return;
  // Set before the host is asked, so that an effOpen arriving during that call does not start the
  // setup again.
  mHostSetupDone = true;
  if (NeedsTwoChannels(QueryHost()))
    mProduct->RestrictToTwoChannels();
  // The restriction may have changed the counts. The host can read them from the record or from
  // the arrangements, so both are brought up to date together.
  mEffect.numInputs = mInputArrangement.numChannels = mProduct->InputCount();
  mEffect.numOutputs = mOutputArrangement.numChannels = mProduct->OutputCount();
}

// Needs an editor; callers test for one or have just been given it. Sizes are narrowed to the 16
// bits that ERect holds. effEditGetRect hands out the address of this rectangle, so a host that
// kept the pointer sees the new size.
void IEffectVST::SetEditorRectFromEditor()
{
  mEditorRect.top = 0;
  mEditorRect.left = 0;
  mEditorRect.bottom = static_cast<VstInt16>(mProduct->Editor()->Height());
  mEditorRect.right = static_cast<VstInt16>(mProduct->Editor()->Width());
}

void IEffectVST::EditorAttached(IEditorView* editor)
{
  // An editor that cannot make a window here (the native builds) is kept for its model, but
  // announcing it would make hosts try to open it.
  if (editor->SupportsWindow())
    mEffect.flags |= effFlagsHasEditor;
  SetEditorRectFromEditor();
}

void IEffectVST::UpdateEditorRect(int width, int height)
{
  if (!mProduct->Editor())
    return;
  SetEditorRectFromEditor();
  // A window the host holds (open, or opening) grows with the editor only if the host is told.
  if (mEditorOpen)
    HostCall(audioMasterSizeWindow, width, height, nullptr, 0.0f);
}

void IEffectVST::LatencyChanged(int samples)
{
  mEffect.initialDelay = samples;
  mLatencyUnannounced = true;
}

void IEffectVST::AnnounceLatencyChange()
{
  // Hosts read initialDelay again only when resuming or when told the record changed.
  if (mLatencyUnannounced.exchange(false))
    HostCall(audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}

bool IEffectVST::SendMidiToHost(const IMidiMessage& msg)
{
  VstMidiEvent event;
  std::memset(&event, 0, sizeof event);
  event.type = kVstMidiType;
  event.byteSize = sizeof event;
  event.deltaFrames = msg.offset;
  event.midiData[0] = static_cast<char>(msg.status);
  event.midiData[1] = static_cast<char>(msg.data1);
  event.midiData[2] = static_cast<char>(msg.data2);
  // The cast works because a MIDI event begins with the same header fields as VstEvent. The event
  // lives on this stack frame, so it is valid for the length of the host call and no longer.
  return ForwardEventToHost(reinterpret_cast<VstEvent*>(&event));
}

bool IEffectVST::SendMidiListToHost(const GrowBuffer& messages)
{
  const IMidiMessage* list = messages.As<IMidiMessage>();
  // Whole messages are counted; leftover bytes at the end are ignored.
  const int count = messages.Size() / static_cast<int>(sizeof(IMidiMessage));
  bool all = true;
  // Goes on after a refusal, so one rejected message does not hold back those behind it. An empty
  // list answers true.
  for (int i = 0; i < count; ++i)
    if (!SendMidiToHost(list[i]))
      all = false;
  return all;
}

bool IEffectVST::ForwardEventToHost(VstEvent* event)
{
  VstEvents events;
  std::memset(&events, 0, sizeof events);
  // VstEvents has room for a single entry in the struct itself, so nothing is allocated.
  events.numEvents = 1;
  events.events[0] = event;
  // A reply other than 1, including the 0 from a missing callback, counts as refused.
  return HostCall(audioMasterProcessEvents, 0, 0, &events, 0.0f) == 1;
}

// ---- Audio and parameter callbacks ----
// ProcessFloat and ProcessDouble hold the plug-in lock for the whole block themselves, so a
// plug-in without MIDI takes it once per callback.

void IEffectVST::AskForMidi()
{
  if (!mProduct->DoesMidi())
    return;
  IScopedLock lock(mProduct->Lock());
  HostCall(audioMasterWantMidi, 0, 0, nullptr, 0.0f);
}

void VSTCALLBACK IEffectVST::VSTAccumulatingCallback(AEffect* effect, float** inputs, float** outputs,
                                                     VstInt32 frames)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return;
  plug->AskForMidi();
  // The `true` asks for the output to be added to what the buffers hold; VSTReplacingCallback
  // passes false in the same place.
  plug->mProduct->ProcessFloat(inputs, outputs, frames, true, plug->mProduct->OutputCount());
}

void VSTCALLBACK IEffectVST::VSTReplacingCallback(AEffect* effect, float** inputs, float** outputs,
                                                  VstInt32 frames)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return;
  plug->AskForMidi();
  plug->mProduct->ProcessFloat(inputs, outputs, frames, false, plug->mProduct->OutputCount());
}

void VSTCALLBACK IEffectVST::VSTDoubleReplacingCallback(AEffect* effect, double** inputs, double** outputs,
                                                        VstInt32 frames)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return;
  plug->AskForMidi();
  plug->mProduct->ProcessDouble(inputs, outputs, frames, plug->mProduct->OutputCount());
}

float VSTCALLBACK IEffectVST::VSTGetParameter(AEffect* effect, VstInt32 index)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return 0.0f;
  plug->mProduct->TracePoint("IEffectVST::VSTGetParameter", __LINE__, "%d", index);
  // Held across the lookup and the read, so that the value is not changed halfway by another
  // thread that takes the same lock.
  IScopedLock lock(plug->mProduct->Lock());
  IParameter* param = plug->mProduct->Param(index);
  return param ? static_cast<float>(param->ToNormalized()) : 0.0f;
}

void VSTCALLBACK IEffectVST::VSTSetParameter(AEffect* effect, VstInt32 index, float value)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return;
  plug->mProduct->TracePoint("IEffectVST::VSTSetParameter", __LINE__, "%d:%f", index, static_cast<double>(value));
  // A non-finite value would reach the coefficients and the sound; normalised values outside
  // 0..1 break the VST contract and are held to it.
  if (!std::isfinite(value))
    return;
  double x = value < 0.0f ? 0.0 : value > 1.0f ? 1.0 : static_cast<double>(value);
  {
    IScopedLock lock(plug->mProduct->Lock());
    IParameter* param = plug->mProduct->Param(index);
    if (!param)
      return;
    if (IEditorView* editor = plug->mProduct->Editor())
      editor->ShowParamValue(index, x, true);
    param->SetFromNormalized(x);
    plug->mProduct->NoteValuesEdited();
    plug->mProduct->ParamChanged(index);
  }
  plug->AnnounceLatencyChange();
}

// ---- Dispatcher ----

VstIntPtr VSTCALLBACK IEffectVST::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                void* ptr, float opt)
{
  IEffectVST* plug = Instance(effect);
  if (!plug)
    return 0;
  IRecursiveLock& lock = plug->mProduct->Lock();
  lock.Enter();
  if (opcode == effEditIdle || opcode == effIdle)
  {
    // The window's own events and redraw take no lock, as the Windows timer takes none; edits
    // reach the plug-in through SetParameterFromGUI, which takes it.
    lock.Leave();
    if (opcode == effEditIdle && plug->mProduct->Editor())
      plug->mProduct->Editor()->IdleEditorWindow();
    plug->AnnounceLatencyChange();
    return 0;
  }
  plug->mProduct->TracePoint("IEffectVST::VSTDispatcher", __LINE__, "%d(%s):%d:%d", opcode, "", index,
                   static_cast<int>(value));
  if (opcode == effClose)
  {
    // The lock lives inside the instance: release it before the instance goes.
    lock.Leave();
    delete plug;
    return 0;
  }
  VstIntPtr result = plug->Dispatch(opcode, index, value, ptr, opt);
  lock.Leave();
  plug->AnnounceLatencyChange();
  return result;
}

VstIntPtr IEffectVST::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  char* text = static_cast<char*>(ptr);
  IParameter* param = mProduct->Param(index);
  switch (opcode)
  {
  case effOpen:
    HostSpecificSetup();
    for (int i = 0, n = mProduct->ParamCount(); i < n; ++i)
      mProduct->ParamChanged(i);
    return 0;
  case effSetProgram:
    SetProgram(value);
    return 0;
  case effGetProgram:
    return mProduct->CurrentPreset();
  case effSetProgramName:
    if (text)
    {
      // Read no further than the host's buffer of the standard size.
      char name[kVstMaxProgNameLen];
      CopyBounded(name, sizeof name, text);
      mProduct->StoreCurrentPreset(name);
    }
    return 0;
  case effGetProgramName:
    if (text)
      CopyBounded(text, kVstMaxProgNameLen, mProduct->PresetName(mProduct->CurrentPreset()));
    return 0;
  case effGetParamLabel:
    if (param && text)
      CopyBounded(text, kVstMaxParamStrLen, param->UnitText());
    return 0;
  case effGetParamDisplay:
    if (param && text)
    {
      char display[IParameter::kTextSize];
      param->FormatValue(param->Value(), false, display);
      CopyBounded(text, kVstMaxParamStrLen, display);
    }
    return 0;
  case effGetParamName:
    if (param && text)
      CopyBounded(text, kVstMaxParamStrLen, param->NameText());
    return 0;
  case effSetSampleRate:
    // A rate of zero, below zero or not a number cannot design a filter; keep the last one.
    if (std::isfinite(opt) && opt > 0.0f)
    {
      mProduct->StoreSampleRate(static_cast<double>(opt));
      mProduct->PrepareProcessing();
    }
    return 0;
  case effSetBlockSize:
    if (FitsInt(value))
      mProduct->ApplyBlockSize(static_cast<int>(value));
    mProduct->PrepareProcessing();
    return 0;
  case effMainsChanged:
    if (value == 0)
    {
      mProduct->ActivationChanged(false);
      mProduct->PrepareProcessing();
    }
    else
      mProduct->ActivationChanged(true);
    return 0;
  case effEditGetRect:
    if (ptr && mProduct->Editor())
    {
      *static_cast<ERect**>(ptr) = &mEditorRect;
      return 1;
    }
    return 0;
  case effEditOpen:
    // Open already while the window is made: a size the screen asks for then reaches the host.
    mEditorOpen = true;
    if (mProduct->Editor() && mProduct->Editor()->OpenEditorWindow(ptr))
    {
      mProduct->EditorOpened();
      return 1;
    }
    mEditorOpen = false;
    return 0;
  case effEditClose:
    if (!mProduct->Editor())
      return 0;
    mProduct->EditorClosing();
    mProduct->Editor()->CloseEditorWindow();
    mEditorOpen = false;
    return 1;
  case effIdentify:
    return kIdentifyCode;
  case effGetChunk:
    return GetChunk(index, static_cast<void**>(ptr));
  case effSetChunk:
    return SetChunk(index, value, ptr);
  case effProcessEvents:
    return ProcessEvents(static_cast<const VstEvents*>(ptr));
  case effCanBeAutomated:
    return mProduct->IsAutomatable(index) ? 1 : 0;
  case effString2Parameter:
    return String2Parameter(index, text);
  case effGetProgramNameIndexed:
    if (!text)
      return 0;
    CopyBounded(text, kVstMaxProgNameLen, mProduct->PresetName(index));
    return text[0] != '\0';
  case effGetInputProperties:
    return PinProperties(static_cast<VstPinProperties*>(ptr), index, mProduct->InputCount(), "Input %d");
  case effGetOutputProperties:
    return PinProperties(static_cast<VstPinProperties*>(ptr), index, mProduct->OutputCount(), "Output %d");
  case effGetPlugCategory:
    return kPlugCategEffect;
  case effSetSpeakerArrangement:
    ApplySpeakerCount(reinterpret_cast<const VstSpeakerArrangement*>(value), true);
    ApplySpeakerCount(static_cast<const VstSpeakerArrangement*>(ptr), false);
    return 1;
  case effGetEffectName:
    if (!text)
      return 0;
    CopyBounded(text, kVstMaxEffectNameLen, mProduct->EffectName());
    return 1;
  case effGetVendorString:
    if (!text)
      return 0;
    CopyBounded(text, kVstMaxVendorStrLen, mProduct->MakerName());
    return 1;
  case effGetProductString:
    if (!text)
      return 0;
    CopyBounded(text, kVstMaxProductStrLen, mProduct->ProductName());
    return 1;
  case effVendorSpecific:
    if (index == kScaleHintIndex && value == kScaleHintValue)
    {
      if (!mProduct->Editor())
        return 0;
      mProduct->Editor()->SetHostScale(static_cast<double>(opt));
      return 1;
    }
    if (index != kVendorSpecificDisplay || !text)
      return 0;
    if (value >= 0 && value < mProduct->ParamCount())
    {
      IParameter* target = mProduct->Param(static_cast<int>(value));
      char display[IParameter::kTextSize];
      target->FormatValue(static_cast<double>(opt), true, display);
      CopyBounded(text, kVstMaxParamStrLen, display);
    }
    return kVendorSpecificReply;
  case effSetBypass:
    mProduct->SetBypassed(value != 0);
    return 1;
  case effCanDo:
    return CanDo(text);
  case effGetVstVersion:
    return kVstVersion;
  case effGetVendorVersion:
    return mProduct->VersionNumber(true);
  case effGetMidiKeyName:
  {
    MidiKeyName* key = static_cast<MidiKeyName*>(ptr);
    if (!key)
      return 0;
    char label[kMidiKeyNameSize] = {};
    bool named = mProduct->MidiKeyLabel(key->thisKeyNumber, label);
    label[kMidiKeyNameSize - 1] = '\0';
    CopyBounded(key->keyName, sizeof key->keyName, label);
    return named ? 1 : 0;
  }
  case effGetSpeakerArrangement:
    if (value)
      *reinterpret_cast<VstSpeakerArrangement**>(value) = &mInputArrangement;
    if (ptr)
      *static_cast<VstSpeakerArrangement**>(ptr) = &mOutputArrangement;
    return 1;
  default:
    return 0;
  }
}

VstIntPtr IEffectVST::String2Parameter(VstInt32 index, const char* text)
{
  IParameter* param = mProduct->Param(index);
  if (!param || !text)
    return 0;
  // The host's text is read no further than any value text or number could reach.
  char typed[IParameter::kTextSize + 1];
  CopyBounded(typed, sizeof typed, text);
  double value = 0.0;
  if (!param->ValueFromTypedText(typed, value))
    return 0;
  // The value then takes the host's parameter path, as if the host had set its position.
  VSTSetParameter(&mEffect, index, static_cast<float>(param->ToNormalized(value)));
  return 1;
}

void IEffectVST::SetProgram(VstIntPtr index)
{
  // A plug-in that keeps its programs as chunks is handed each one whole by the host; the others
  // keep the edits of the current program when the host switches away, and find them on return.
  if (!mProduct->DoesStateChunks())
    mProduct->KeepEditsInCurrentPreset();
  if (FitsInt(index))
    mProduct->LoadPreset(static_cast<int>(index));
}

VstIntPtr IEffectVST::GetChunk(VstInt32 index, void** data)
{
  if (!data)
    return 0;
  const bool bank = index == 0;
  if (bank)
    mProduct->KeepEditsInCurrentPreset();
  IChunkBuffer& chunk = bank ? mBankChunk : mProgramChunk;
  if (!mProduct->WriteStateChunk(chunk) || chunk.Size() == 0)
    return 0;
  *data = chunk.Bytes();
  return chunk.Size();
}

VstIntPtr IEffectVST::SetChunk(VstInt32 /*index*/, VstIntPtr size, const void* data)
{
  // The core checks the whole state before it changes a value and reads no more than the host's
  // `size` bytes. It keeps nothing of them, so a host may hand back the very bytes effGetChunk
  // gave it.
  if (!data || size < 0 || size > kMaxChunkBytes)
    return 0;
  return mProduct->ReadStateChunk(static_cast<const unsigned char*>(data), static_cast<int>(size)) ? 1 : 0;
}

VstIntPtr IEffectVST::ProcessEvents(const VstEvents* events)
{
  if (!events)
    return 0;
  // Goes through the list in the host's order. MIDI is copied into the product's own message type;
  // other events are sent back to the host through ForwardEventToHost.
  for (int i = 0; i < events->numEvents; ++i)
  {
    VstEvent* event = events->events[i];
    if (!event)
      continue;
    if (event->type == kVstMidiType)
    {
      const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
      IMidiMessage msg;
      msg.offset = midi->deltaFrames;
      // Where char is signed, a status byte such as 0x90 reads as -112; the cast restores 144.
      msg.status = static_cast<uint8_t>(midi->midiData[0]);
      msg.data1 = static_cast<uint8_t>(midi->midiData[1]);
      msg.data2 = static_cast<uint8_t>(midi->midiData[2]);
      mProduct->MidiMessageIn(msg);
    }
    else
      ForwardEventToHost(event);
  }
  return 1;
}

VstIntPtr IEffectVST::CanDo(const char* query)
{
  if (!query)
    return 0;
  mProduct->TracePoint("IEffectVST::VSTDispatcher", __LINE__, "VSTCanDo(%s)", query);
  if (std::strcmp(query, "receiveVstTimeInfo") == 0 || std::strcmp(query, "bypass") == 0)
    return 1;
  if (mProduct->DoesMidi())
  {
    const char* midi[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"};
    for (const char* word : midi)
      if (std::strcmp(query, word) == 0)
        return 1;
  }
  return 0;
}

// The format must take exactly one int. An index outside the channel count answers 0 and leaves
// the host's record untouched.
VstIntPtr IEffectVST::PinProperties(VstPinProperties* pin, int index, int count, const char* format)
{
  if (!pin || index < 0 || index >= count)
    return 0;
  // An even index starts a stereo pair, so pin 0 carries the stereo flag and pin 1 does not.
  // Labels count from one, so index 0 reads "Input 1".
  pin->flags = (index % 2 == 0) ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
  std::snprintf(pin->label, sizeof pin->label, format, index + 1);
  return 1;
}

void IEffectVST::ApplySpeakerCount(const VstSpeakerArrangement* arrangement, bool inputs)
{
  if (!arrangement)
    return;
  const int count = inputs ? mProduct->InputCount() : mProduct->OutputCount();
  int n = arrangement->numChannels;
  // Held to the channels the product has: with 2 channels, a request for 6 becomes 2 and one for
  // -1 becomes 0.
  n = n < 0 ? 0 : n > count ? count : n;
  if (inputs)
  {
    // The two calls together cover every channel. With 2 inputs and an arrangement of 1, channel 0
    // is connected and channel 1 is disconnected, so nothing is left over from an earlier
    // arrangement.
    mProduct->SetInputConnections(0, n, true);
    mProduct->SetInputConnections(n, count - n, false);
  }
  else
  {
    mProduct->SetOutputConnections(0, n, true);
    mProduct->SetOutputConnections(n, count - n, false);
  }
}
