/*
 * Carries the host-independent half of a plug-in: parameters, presets, saved state, editor
 * mirroring and the frame around ProcessBlock. Audio enters through ProcessFloat or ProcessDouble,
 * which cut it into slices no longer than the block size, point the channel slots at host memory
 * or scratch, and run the processing with the bypass mixed in. Editor, presets and state share the
 * parameter values under mLock; nested calls take it again, so it must be re-entrant. Settings
 * have to be declared before presets are filled, because a parameter declared as a setting leaves
 * the preset layout. No audio is processed until ApplyBlockSize has obtained scratch storage.
 */
#include "IEffectBase.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "IStateChunk.h"
#include "SampleConversion.h"
#include "TextCopy.h"

namespace
{
constexpr int kHostNameSize = 256;
constexpr char kUserPresetPhrase[] = "user preset";

// "%Y%m%d %H:%M " followed by the capitals of the time-zone name, for the construction trace.
// Per thread, so instances built on different threads never share the buffer.
const char* LocalTimestamp()
{
  thread_local char text[64];
  const std::time_t now = std::time(nullptr);
  std::tm local;
#ifdef _WIN32
  const bool ok = localtime_s(&local, &now) == 0;
#else
  const bool ok = localtime_r(&now, &local) != nullptr;
#endif
  if (!ok)
  {
    text[0] = '\0';
    return text;
  }
  size_t n = std::strftime(text, sizeof text, "%Y%m%d %H:%M ", &local);
  char zone[64] = {};
  std::strftime(zone, sizeof zone, "%Z", &local);
  // Windows spells zone names out, and keeping just the capitals shortens them: "Central European
  // Summer Time" becomes CEST, while a name that already reads CEST passes unchanged.
  for (const char* z = zone; *z && n < sizeof text - 1; ++z)
    if (*z >= 'A' && *z <= 'Z')
      text[n++] = *z;
  text[n] = '\0';
  return text;
}

// The channel configuration is a constant of the plug-in class: a malformed one is a build
// fault, so it stops the program in every build type, not only where assert() is compiled in.
[[noreturn]] void FailChannelConfiguration()
{
  std::fprintf(stderr, "IEffectBase: assertion failed: %s\n",
               "sscanf(channelIOStr, \"%d-%d\", &nIn, &nOut) == 2");
  std::fflush(stderr);
  std::abort();
}

// A fragment to look for in the host's product name, and the kind it selects. LookUpHostKind
// lowers the name first, so a fragment with a capital letter could not match.
struct HostWord
{
  const char* word;
  HostKind kind;
};

// Tested in this order; the first word found decides.
constexpr HostWord kHostWords[] = {
  {"cubase", kHostCubase},       {"reaper", kHostReaper},       {"nuendo", kHostNuendo},
  {"cakewalk", kHostCakewalk},   {"samplitude", kHostSamplitude}, {"fruity", kHostFruity},
  {"live", kHostLive},           {"melodyne", kHostMelodyne},   {"vstmanlib", kHostVstManLib},
  {"aulab", kHostAULab},         {"forte", kHostForte},         {"chainer", kHostChainer},
  {"audition", kHostAudition},   {"orion", kHostOrion},         {"sawstudio", kHostSawStudio},
  {"logic", kHostLogic},         {"digital", kHostDigital},
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int Smaller(int a, int b) { return a < b ? a : b; }
int Larger(int a, int b) { return a > b ? a : b; }

// A NaN from a damaged chunk would silence the processing for good; it counts as below range.
double ClampToRange(const IParameter& param, double v)
{
  if (std::isnan(v) || v < param.Min())
    return param.Min();
  return v > param.Max() ? param.Max() : v;
}

int32_t ClampToRange(int32_t v, int32_t min, int32_t max) { return v < min ? min : v > max ? max : v; }

void ZeroScratch(GrowBuffer& scratch)
{
  // Data is null for an empty buffer, so a scratch that never got storage is skipped.
  if (void* data = scratch.Data())
    std::memset(data, 0, static_cast<size_t>(scratch.Size()));
}
} // namespace

// Parameters and preset slots are created here, before anything fills them. DefineParams and the
// AddPreset functions work on what exists and drop surplus entries. The channel string is parsed
// last and stops the program when it is malformed.
IEffectBase::IEffectBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                         const char* productName, const char* makerName, int vendorVersion,
                         int uniqueId, int makerId, int latency, bool doesMidi,
                         bool doesStateChunks, bool isInstrument)
  : mUniqueId(uniqueId), mMakerId(makerId), mVendorVersion(vendorVersion), mDoesMidi(doesMidi),
    mDoesStateChunks(doesStateChunks), mIsInstrument(isInstrument), mLatency(latency)
{
  TracePoint("IEffectBase::IEffectBase", __LINE__, "%s:%s", effectName ? effectName : "",
             LocalTimestamp());

  for (int i = 0; i < nParams; ++i)
    mParams.Add(new IParameter);

  for (int n = 1; n <= nPresets; ++n)
  {
    IPresetSlot* slot = new IPresetSlot;
    std::snprintf(slot->name, sizeof slot->name, "- %d -", n);
    mPresets.Add(slot);
  }

  CopyBounded(mEffectName, kNameSize, effectName);
  CopyBounded(mProductName, kNameSize, productName);
  CopyBounded(mMakerName, kNameSize, makerName);

  ParseChannelIO(channelIOStr);
}

IEffectBase::~IEffectBase()
{
  // The editor goes first, so that the parameters it mirrors still exist while it is torn down.
  delete mEditor;
  mEditor = nullptr;
  mParams.Empty(true);
  mPresets.Empty(true);
  mInputs.Empty(true);
  mOutputs.Empty(true);
  mChannelIO.Empty(true);
  mSettings.Empty(true);
}

// Reads pairs such as "1-1 2-2", inputs before outputs, and creates as many channels as the
// largest count on each side, here two inputs and two outputs. The pairs themselves stay in
// mChannelIO for LegalIO. One space parts them: a trailing space leaves an empty item, which
// sscanf rejects and which stops the program. A null string gives no channels.
void IEffectBase::ParseChannelIO(const char* channelIOStr)
{
  int maxIn = 0;
  int maxOut = 0;
  for (const char* item = channelIOStr; item;)
  {
    int nIn = 0;
    int nOut = 0;
    if (std::sscanf(item, "%d-%d", &nIn, &nOut) != 2)
      FailChannelConfiguration();
    mChannelIO.Add(new IChannelIOPair{nIn, nOut});
    if (nIn > maxIn)
      maxIn = nIn;
    if (nOut > maxOut)
      maxOut = nOut;
    item = std::strchr(item, ' ');
    if (item)
      ++item;
  }

  const int ptrSize = static_cast<int>(sizeof(double*));
  // These arrays are sized once for the largest layout, and each channel's slot points into one of
  // the first two. Resizing those two later could move them and leave the slots dangling. The
  // slice arrays are made here as well, so that RunInSlices has nothing to allocate.
  mInputPtrs.Resize(maxIn * ptrSize);
  mOutputPtrs.Resize(maxOut * ptrSize);
  mSliceInputsF.Resize(maxIn * static_cast<int>(sizeof(float*)));
  mSliceOutputsF.Resize(maxOut * static_cast<int>(sizeof(float*)));
  mSliceInputsD.Resize(maxIn * ptrSize);
  mSliceOutputsD.Resize(maxOut * ptrSize);

  double** inPtrs = mInputPtrs.As<double*>();
  for (int i = 0; i < maxIn; ++i)
  {
    IInputChannel* channel = new IInputChannel;
    // The slot is this channel's entry in the array handed to ProcessBlock. ApplyBlockSize points
    // it at the scratch again once that has storage.
    channel->slot = &inPtrs[i];
    *channel->slot = channel->scratch.As<double>();
    mInputs.Add(channel);
  }
  double** outPtrs = mOutputPtrs.As<double*>();
  for (int i = 0; i < maxOut; ++i)
  {
    IOutputChannel* channel = new IOutputChannel;
    channel->slot = &outPtrs[i];
    *channel->slot = channel->scratch.As<double>();
    mOutputs.Add(channel);
  }
}

// ---- Processing defaults ----

void IEffectBase::PrepareProcessing() { IScopedLock lock(mLock); }

bool IEffectBase::SupportsSampleRate(double hz) const { return std::isfinite(hz) && hz > 0.0; }

void IEffectBase::ParamChanged(int) { IScopedLock lock(mLock); }

void IEffectBase::ActivationChanged(bool) { IScopedLock lock(mLock); }

void IEffectBase::ClearSignalHistory() {}

// The default passes input i to output i and clears outputs without an input: with one input and
// two outputs, the second is silent. A host may hand in the same memory for both, which needs no
// copy, or overlapping memory, hence memmove.
void IEffectBase::ProcessBlock(double** inputs, double** outputs, int frames)
{
  if (frames <= 0)
    return;
  const int nIn = InputCount();
  const int nOut = OutputCount();
  const size_t bytes = static_cast<size_t>(frames) * sizeof(double);
  for (int i = 0; i < nOut; ++i)
  {
    if (i < nIn)
    {
      if (outputs[i] != inputs[i])
        std::memmove(outputs[i], inputs[i], bytes);
    }
    else
      std::memset(outputs[i], 0, bytes);
  }
}

void IEffectBase::EditorOpened() {}

void IEffectBase::EditorClosing() {}

void IEffectBase::MidiMessageIn(const IMidiMessage& msg) { SendMidiToHost(msg); }

bool IEffectBase::MidiKeyLabel(int, char* text)
{
  if (text)
    text[0] = '\0';
  return false;
}

void IEffectBase::InstanceSettingChanged(int32_t) {}

bool IEffectBase::DeclareEditorScaleSetting(int32_t tag)
{
  // 0 for no choice; the largest size bounds it (the editor ignores what is not a size).
  constexpr int32_t kLargestPercent = 200;
  if (!tag || !DeclareInstanceSetting(tag, 0, 0, kLargestPercent))
    return false;
  mEditorScaleTag = tag;
  return true;
}

// Without a declared tag the choice is dropped. SetInstanceSetting clamps it to the declared range
// of 0 to 200, so 250 would be kept as 200.
void IEffectBase::EditorScaleChosen(int percent)
{
  IScopedLock lock(mLock);
  if (mEditorScaleTag)
    SetInstanceSetting(mEditorScaleTag, percent);
}

// ---- Host-facing operations ----

void IEffectBase::BeginHostGesture(int index)
{
  // Without a host the gesture calls do nothing, and the queries below answer 0 or, for QueryHost,
  // the kind that SetHost found.
  if (mHost)
    mHost->BeginHostGesture(index);
}

void IEffectBase::ReportParamToHost(int index, double normalised)
{
  if (mHost)
    mHost->ReportParamToHost(index, normalised);
}

void IEffectBase::EndHostGesture(int index)
{
  if (mHost)
    mHost->EndHostGesture(index);
}

int IEffectBase::HostSamplePosition() { return mHost ? mHost->HostSamplePosition() : 0; }

double IEffectBase::HostTempo() { return mHost ? mHost->HostTempo() : 0.0; }

void IEffectBase::HostTimeSignature(int& numerator, int& denominator)
{
  // Cleared first, so that 0/0 tells the caller that no time signature is known.
  numerator = 0;
  denominator = 0;
  if (mHost)
    mHost->HostTimeSignature(numerator, denominator);
}

HostKind IEffectBase::QueryHost() { return mHost ? mHost->QueryHost() : mHostKind; }

void IEffectBase::UpdateEditorRect(int width, int height)
{
  if (mHost)
    mHost->UpdateEditorRect(width, height);
}

void IEffectBase::ApplyLatency(int samples)
{
  // mLatency, the bypass delay and the host's figure have to agree. Both processing calls hold the
  // same lock, so no block can run with one changed and another not.
  IScopedLock lock(mLock);
  mLatency = samples;
  mBypass.SetDelay(samples);
  if (mHost)
    mHost->LatencyChanged(samples);
}

void IEffectBase::ReserveLatency(int samples)
{
  IScopedLock lock(mLock);
  mBypass.ReserveDelay(samples);
}

bool IEffectBase::SendMidiToHost(const IMidiMessage& msg) { return mHost && mHost->SendMidiToHost(msg); }

bool IEffectBase::SendMidiListToHost(const GrowBuffer& messages)
{
  return mHost && mHost->SendMidiListToHost(messages);
}

// ---- Parameters and editor ----

void IEffectBase::SetParameterFromGUI(int index, double normalised)
{
  TracePoint("IEffectBase::SetParameterFromGUI", __LINE__, "%d:%f", index, normalised);
  // A position that is no number would stay in the parameter and silence the processing.
  if (!std::isfinite(normalised))
    return;
  {
    // The new value and its ParamChanged call share one locked section, so a processing block
    // cannot fall between them. An index without a parameter leaves here, before the host is told
    // anything.
    IScopedLock lock(mLock);
    IParameter* param = Param(index);
    if (!param)
      return;
    param->SetFromNormalized(normalised);
    NoteValuesEdited();
    ParamChanged(index);
  }
  // Told outside the lock: a host's handler may wait for its audio thread, which would be
  // waiting for this lock to start its block.
  ReportParamToHost(index, normalised);
}

void IEffectBase::DefineParams(const ParamDef* defs, int count)
{
  // Table entries beyond the existing parameters are ignored, and parameters beyond the table stay
  // as constructed.
  for (int i = 0, n = Smaller(count, ParamCount()); i < n; ++i)
    Param(i)->Define(defs[i]);
}

void IEffectBase::AttachEditor(IEditorView* editor)
{
  if (!editor)
    return;
  IScopedLock lock(mLock);
  // Values and the saved panel size go in before PrepareSurfaces, so that the preparation already
  // works with them. They are sent normalised here, whereas SyncEditorFromParams sends plain
  // values; the last argument tells the editor which it gets. From here on the plug-in owns the
  // editor.
  for (int i = 0, n = ParamCount(); i < n; ++i)
    editor->ShowParamValue(i, Param(i)->ToNormalized(), true);
  if (mEditorScaleTag && InstanceSetting(mEditorScaleTag) > 0)
    editor->RestorePlayerScale(InstanceSetting(mEditorScaleTag));
  editor->PrepareSurfaces();
  // A second editor replaces the first, which the plug-in owned and must not leak.
  if (mEditor != editor)
    delete mEditor;
  mEditor = editor;
  if (mHost)
    mHost->EditorAttached(editor);
}

void IEffectBase::SyncEditorFromParams()
{
  if (!mEditor)
    return;
  for (int i = 0, n = ParamCount(); i < n; ++i)
    mEditor->ShowParamValue(i, Param(i)->Value(), false);
}

int IEffectBase::VersionNumber(bool decimal) const
{
  if (!decimal)
    return mVendorVersion;
  // Each part gets two decimal digits: 0x00010203 gives (1 * 100 + 2) * 100 + 3 = 10203.
  return ((mVendorVersion >> 16) * 100 + ((mVendorVersion >> 8) & 0xFF)) * 100 + (mVendorVersion & 0xFF);
}

void IEffectBase::TracePoint(const char*, int, const char* format, ...)
{
  // The trace points are kept so that a diagnostic build can print them; this one has no log.
  va_list values;
  va_start(values, format);
  va_end(values);
}

// ---- Presets and state ----

IPresetSlot* IEffectBase::FirstUnusedPreset() const
{
  // Slots are handed out in list order. Null means that all are used, and the callers then drop
  // the preset.
  for (int i = 0, n = mPresets.Count(); i < n; ++i)
    if (!mPresets.Get(i)->used)
      return mPresets.Get(i);
  return nullptr;
}

// An unused slot can still hold values: storing the current preset fills the chunk of the
// current slot whether it is used or not. Appending behind those would leave a preset that loads
// the old values instead of the ones it was filled with.
void IEffectBase::ClaimUnusedPreset(IPresetSlot* slot, const char* name)
{
  slot->used = true;
  CopyBounded(slot->name, IPresetSlot::kNameSize, name);
  slot->values.Clear();
}

bool IEffectBase::FillPresetFromCurrent(IPresetSlot* slot, const char* name)
{
  ClaimUnusedPreset(slot, name);
  return SerializeParamValues(slot->values);
}

void IEffectBase::AddPresetFromValues(const char* name, ...)
{
  IPresetSlot* slot = FirstUnusedPreset();
  if (!slot)
    return;
  ClaimUnusedPreset(slot, name);
  va_list values;
  va_start(values, name);
  // An argument is fetched for each parameter, even one kept as a setting, because skipping one
  // would shift all that follow. The caller must pass an int for an Enumerated parameter and a
  // double for any other; writing 1 instead of 1.0 for the latter is undefined behaviour.
  for (int i = 0, n = ParamCount(); i < n; ++i)
  {
    const double v = Param(i)->Kind() == Enumerated ? static_cast<double>(va_arg(values, int))
                                                    : va_arg(values, double);
    if (IsProgramParam(i))
      slot->values.PutDouble(v);
  }
  va_end(values);
}

void IEffectBase::AddPresets(const PresetDef* presets, int count)
{
  for (int p = 0; p < count; ++p)
  {
    IPresetSlot* slot = FirstUnusedPreset();
    if (!slot)
      return;
    ClaimUnusedPreset(slot, presets[p].name);
    // The row is indexed by parameter, settings included, but the chunk packs program parameters
    // only. With three parameters of which the second is a setting, entries 0 and 2 become bytes 0
    // to 7 and 8 to 15.
    for (int i = 0, n = ParamCount(); i < n; ++i)
      if (IsProgramParam(i))
        slot->values.PutDouble(presets[p].values[i]);
  }
}

// Gives up to count unused slots the same name and values; requests beyond the free slots have no
// effect.
void IEffectBase::AddPresetsFromCurrent(const char* name, int count)
{
  for (int i = 0; i < count; ++i)
  {
    IPresetSlot* slot = FirstUnusedPreset();
    if (slot)
      FillPresetFromCurrent(slot, name ? name : "Default");
  }
}

void IEffectBase::EnsureOnePreset()
{
  if (mPresets.Count() > 0)
    return;
  // The slot must be in the list before AddPresetsFromCurrent runs, which searches there for an
  // unused one, fills it and renames it to "Default".
  IPresetSlot* slot = new IPresetSlot;
  CopyBounded(slot->name, IPresetSlot::kNameSize, "- 1 -");
  mPresets.Add(slot);
  AddPresetsFromCurrent("Default", 1);
}

bool IEffectBase::LoadPreset(int index)
{
  IPresetSlot* slot = mPresets.Get(index);
  if (!slot)
    return false;
  bool ok;
  // UnserializeParams answers with the byte position behind the last value read, such as 24 for
  // three program parameters, or -1 when the chunk ends early. Loading therefore counts as done
  // only when at least one value was read and none was missing.
  if (slot->used)
    ok = UnserializeParams(slot->values, 0) > 0;
  else
  {
    // An unused slot captures the current values instead of changing them.
    char name[IPresetSlot::kNameSize];
    NextUserPresetName(name);
    ok = FillPresetFromCurrent(slot, name);
  }
  if (ok)
  {
    mCurrentPreset = index;
    mValuesBelongToPreset = true;
    SyncEditorFromParams();
  }
  return ok;
}

void IEffectBase::StoreCurrentPreset(const char* name)
{
  IPresetSlot* slot = mPresets.Get(mCurrentPreset);
  if (!slot)
    return;
  // Cleared first because SerializeParamValues appends; otherwise the old values would stay in
  // front and be the ones loaded. A null or empty name leaves the slot's name alone, which
  // KeepEditsInCurrentPreset relies on.
  slot->values.Clear();
  SerializeParamValues(slot->values);
  mValuesBelongToPreset = true;
  if (name && name[0])
    CopyBounded(slot->name, IPresetSlot::kNameSize, name);
}

void IEffectBase::KeepEditsInCurrentPreset()
{
  if (!mValuesBelongToPreset)
    return;
  StoreCurrentPreset(nullptr);
  // An unused slot that keeps the edits is a program from now on: loaded again it must give them
  // back, not capture whatever values are current by then.
  if (IPresetSlot* slot = mPresets.Get(mCurrentPreset))
    slot->used = true;
}


const char* IEffectBase::PresetName(int index) const
{
  const IPresetSlot* slot = mPresets.Get(index);
  return slot ? slot->name : "";
}

void IEffectBase::NextUserPresetName(char* out)
{
  // The number comes from counting the names that contain the phrase, in this exact lower-case
  // spelling: with two of them the next name is "user preset 3". The caller's buffer must hold
  // IPresetSlot::kNameSize characters.
  int count = 0;
  for (int i = 0, n = mPresets.Count(); i < n; ++i)
    if (std::strstr(mPresets.Get(i)->name, kUserPresetPhrase))
      ++count;
  std::snprintf(out, IPresetSlot::kNameSize, "%s %d", kUserPresetPhrase, count + 1);
}

bool IEffectBase::SerializeParamValues(IChunkBuffer& chunk)
{
  // Appends 8 bytes per program parameter in index order, the layout that UnserializeParams reads
  // back. Writing stops at the first value that does not fit, and those before it stay in the
  // chunk.
  IScopedLock lock(mLock);
  bool ok = true;
  for (int i = 0, n = ParamCount(); i < n && ok; ++i)
    if (IsProgramParam(i))
      ok = chunk.PutDouble(Param(i)->Value());
  return ok;
}

int IEffectBase::UnserializeParams(const IChunkBuffer& chunk, int start)
{
  IScopedLock lock(mLock);
  int position = start;
  const int n = ParamCount();
  for (int i = 0; i < n && position >= 0; ++i)
  {
    if (!IsProgramParam(i))
      continue;
    IParameter* param = Param(i);
    TracePoint("IEffectBase::UnserializeParams", __LINE__, "%d %s", i, param->NameText());
    double v = 0.0;
    if (chunk.GetDouble(position, v))
      position += 8;
    else
      position = -1;
    param->SetValue(ClampToRange(*param, v));
  }
  // Called only after the loop above has set its values, so that a ParamChanged which looks at
  // several parameters does not meet a mixture of old and new ones. Parameters kept as settings
  // are reported too, although their values were left alone.
  for (int i = 0; i < n; ++i)
    ParamChanged(i);
  return position;
}

// ---- State and instance settings ----

bool IEffectBase::WriteStateChunk(IChunkBuffer& chunk)
{
  IScopedLock lock(mLock);
  chunk.Clear();
  // Marker, version and count take 12 bytes, followed by 8 per program parameter, the settings'
  // length, and for each setting its tag, payload size and payload. Two program parameters, one
  // parameter setting and one instance setting give 12 + 16 + 4 + 16 + 12 = 60 bytes.
  bool ok = chunk.PutInt32LE(state_chunk::kMarker) && chunk.PutInt32LE(state_chunk::kVersion) &&
            chunk.PutInt32LE(ProgramParamCount()) && SerializeParamValues(chunk);
  // An offset is kept rather than a pointer, because the chunk's storage may move as the settings
  // are appended.
  const int lengthAt = chunk.Size();
  ok = ok && chunk.PutInt32LE(0);
  for (int i = 0, n = mSettings.Count(); i < n && ok; ++i)
  {
    const SettingSlot* setting = mSettings.Get(i);
    ok = chunk.PutInt32LE(setting->tag);
    if (setting->param >= 0)
      ok = ok && chunk.PutInt32LE(8) && chunk.PutDouble(Param(setting->param)->Value());
    else
      ok = ok && chunk.PutInt32LE(4) && chunk.PutInt32LE(setting->value);
  }
  if (!ok)
    return false;
  // The settings' length, known only now, goes in front of them.
  unsigned char* length = chunk.Bytes() + lengthAt;
  // The field's own 4 bytes do not count: at offset 28 in a chunk of 60 bytes it receives 60 - 28
  // - 4 = 28. It is written low byte first, like the other numbers in the chunk.
  const uint32_t bytes = static_cast<uint32_t>(chunk.Size() - lengthAt - 4);
  for (int b = 0; b < 4; ++b)
    length[b] = static_cast<unsigned char>(bytes >> (8 * b));
  return true;
}

bool IEffectBase::ReadStateChunk(const unsigned char* bytes, int size)
{
  IScopedLock lock(mLock);
  IStateChunkReader reader;
  // Each refusal in this method comes before the first SetValue, so a false return leaves
  // parameters, settings and editor as they were.
  if (!reader.Parse(bytes, size, ProgramParamCount()))
    return false;
  // Every setting's new value is settled before anything changes.
  const int nSettings = mSettings.Count();
  GrowBuffer restored;
  if (nSettings > 0 && !restored.Resize(nSettings * static_cast<int>(sizeof(double))))
    return false;
  double* values = restored.As<double>();
  for (int i = 0; i < nSettings; ++i)
  {
    const SettingSlot* setting = mSettings.Get(i);
    const unsigned char* payload = nullptr;
    int payloadSize = 0;
    const int found = reader.FindSetting(setting->tag, payload, payloadSize);
    // A tag found twice is ambiguous, so the whole chunk is refused. A tag that is missing yields
    // the setting's initial value, which lets a state saved before the setting was declared still
    // load.
    if (found > 1)
      return false;
    values[i] = setting->initial;
    if (found == 0)
      continue;
    // A parameter setting is stored as an 8-byte double and an instance setting as a 4-byte
    // integer. Both fit the array of doubles, since a double represents each int32_t exactly.
    if (payloadSize != (setting->param >= 0 ? 8 : 4))
      return false;
    if (setting->param >= 0)
    {
      values[i] = IChunkBuffer::DecodeDouble(payload);
      if (!std::isfinite(values[i]))
        return false;
    }
    else
      values[i] = IChunkBuffer::DecodeInt32LE(payload);
  }

  // Values are stored without gaps, so v advances for program parameters only: when parameter 1 is
  // a setting, parameter 2 takes value 1.
  for (int i = 0, v = 0, n = ParamCount(); i < n; ++i)
    if (IsProgramParam(i))
      Param(i)->SetValue(ClampToRange(*Param(i), reader.Value(v++)));
  for (int i = 0; i < nSettings; ++i)
  {
    SettingSlot* setting = mSettings.Get(i);
    if (setting->param >= 0)
      Param(setting->param)->SetValue(ClampToRange(*Param(setting->param), values[i]));
  }
  // By now program parameters and parameter settings are all in place. Instance settings still
  // hold their old values during these calls and report their own change afterwards through
  // InstanceSettingChanged.
  for (int i = 0, n = ParamCount(); i < n; ++i)
    ParamChanged(i);
  for (int i = 0; i < nSettings; ++i)
  {
    SettingSlot* setting = mSettings.Get(i);
    if (setting->param >= 0)
      continue;
    const int32_t clamped = ClampToRange(static_cast<int32_t>(values[i]), setting->min, setting->max);
    // A value that stays the same is not reported, so restoring a state that matches the current
    // settings calls neither RestorePlayerScale nor InstanceSettingChanged.
    if (clamped != setting->value)
    {
      setting->value = clamped;
      if (setting->tag == mEditorScaleTag && mEditor)
        mEditor->RestorePlayerScale(clamped);
      InstanceSettingChanged(setting->tag);
    }
  }
  NoteValuesEdited();
  SyncEditorFromParams();
  return true;
}

IEffectBase::SettingSlot* IEffectBase::FindSetting(int32_t tag) const
{
  for (int i = 0, n = mSettings.Count(); i < n; ++i)
    if (mSettings.Get(i)->tag == tag)
      return mSettings.Get(i);
  return nullptr;
}

bool IEffectBase::AddSetting(int32_t tag, int param, double initial, int32_t min, int32_t max)
{
  // A tag identifies its setting in the saved state, where ReadStateChunk refuses a repeated one,
  // so a second declaration must fail here.
  if (FindSetting(tag))
    return false;
  // param is -1 for an instance setting, which keeps its own value. A parameter setting leaves
  // value at 0, because the parameter holds the live one. The list owns the slot once Add
  // succeeds; until then it has to be deleted here.
  SettingSlot* added = new SettingSlot{tag, param, initial, min, max, {param < 0 ? static_cast<int32_t>(initial) : 0}};
  if (mSettings.Add(added))
    return true;
  delete added;
  return false;
}

bool IEffectBase::DeclareParamSetting(int index, int32_t tag)
{
  const IParameter* param = Param(index);
  // IsProgramParam turns false as soon as a parameter is declared, so it cannot become a setting
  // twice, even under another tag. Its value at this moment becomes the initial one, which is why
  // DefineParams has to run earlier.
  if (!param || !IsProgramParam(index))
    return false;
  return AddSetting(tag, index, param->Value(), 0, 0);
}

bool IEffectBase::DeclareInstanceSetting(int32_t tag, int32_t initial, int32_t min, int32_t max)
{
  if (min > max)
    return false;
  const int32_t value = ClampToRange(initial, min, max);
  return AddSetting(tag, -1, static_cast<double>(value), min, max);
}

bool IEffectBase::SetInstanceSetting(int32_t tag, int32_t value)
{
  IScopedLock lock(mLock);
  SettingSlot* setting = FindSetting(tag);
  // Parameter settings are refused, since their value belongs to the parameter. Unlike
  // ReadStateChunk, this method does not call InstanceSettingChanged.
  if (!setting || setting->param >= 0)
    return false;
  setting->value = ClampToRange(value, setting->min, setting->max);
  return true;
}

int32_t IEffectBase::InstanceSetting(int32_t tag, int32_t fallback) const
{
  const SettingSlot* setting = FindSetting(tag);
  if (!setting)
    return fallback;
  if (setting->param < 0)
    return setting->value;
  // Rounded, not truncated: a parameter at 2.6 reads as 3. The fallback is used only for a tag
  // that was not declared.
  return static_cast<int32_t>(std::lround(Param(setting->param)->Value()));
}

bool IEffectBase::IsProgramParam(int index) const
{
  // Instance settings carry param -1, so that index can already be turned away in this loop; the
  // range check below settles the rest.
  for (int i = 0, n = mSettings.Count(); i < n; ++i)
    if (mSettings.Get(i)->param == index)
      return false;
  return index >= 0 && index < ParamCount();
}

int IEffectBase::ProgramParamCount() const
{
  int count = 0;
  for (int i = 0, n = ParamCount(); i < n; ++i)
    count += IsProgramParam(i) ? 1 : 0;
  return count;
}

// ---- Host identification ----

void IEffectBase::SetHost(const char* product, int version)
{
  mHostKind = LookUpHostKind(product);
  mHostVersion = version;
  char versionText[32];
  // The major number sits above bit 16 and the minor one in the byte below it: 0x00020300 prints
  // as v2.3.
  std::snprintf(versionText, sizeof versionText, "v%d.%d", version >> 16, (version >> 8) & 0xFF);
  TracePoint("IEffectBase::SetHost", __LINE__, "host_%sknown:%s:%s",
             mHostKind == kHostUnknown ? "un" : "", product ? product : "", versionText);
}

HostKind IEffectBase::LookUpHostKind(const char* product)
{
  char lower[kHostNameSize];
  CopyBounded(lower, kHostNameSize, product);
  // Lowering in place works because CopyLowercase reads each character before it writes the same
  // position.
  CopyLowercase(lower, lower);
  for (const HostWord& entry : kHostWords)
    if (std::strstr(lower, entry.word))
      return entry.kind;
  return kHostUnknown;
}

void IEffectBase::CopyLowercase(char* out, const char* in)
{
  while (*in)
    *out++ = LowerAscii(*in++);
  *out = '\0';
}

// ---- Channels and processing frame ----

bool IEffectBase::LegalIO(int nIn, int nOut)
{
  bool legal = false;
  // A negative count means that this side does not matter. With the pairs 1-1 and 2-2, the request
  // (2, -1) is legal, while (1, 2) is not, because both sides must match within one pair.
  for (int i = 0, n = mChannelIO.Count(); i < n && !legal; ++i)
  {
    const IChannelIOPair* pair = mChannelIO.Get(i);
    legal = (nIn < 0 || nIn == pair->inputs) && (nOut < 0 || nOut == pair->outputs);
  }
  TracePoint("IEffectBase::LegalIO", __LINE__, "%d:%d:%s", nIn, nOut, legal ? "legal" : "illegal");
  return legal;
}

bool IEffectBase::IsInputConnected(int i) const
{
  const IInputChannel* channel = mInputs.Get(i);
  return channel && channel->connected;
}

bool IEffectBase::IsOutputConnected(int i) const
{
  const IOutputChannel* channel = mOutputs.Get(i);
  return channel && channel->connected;
}

void IEffectBase::SetInputConnections(int start, int count, bool connected)
{
  if (count <= 0)
    return;
  // The range is cut to the channels that exist: start 1 with count 5 on a plug-in of two inputs
  // touches input 1 alone.
  const int end = Smaller(start + count, InputCount());
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IInputChannel* channel = mInputs.Get(i);
    // An input that goes quiet must present silence: its scratch still holds the last block
    // converted into it, which the processing would otherwise hear again in every block.
    if (channel->connected && !connected && channel->scratch.Size() > 0)
      std::memset(channel->scratch.Data(), 0, channel->scratch.Size());
    channel->connected = connected;
    // The slot may still point at the host's buffer from the last block, which the host need not
    // keep, so it goes back to the scratch. A connected channel gets its slot from
    // BindInputBuffers in the next block.
    if (!connected)
      *channel->slot = channel->scratch.As<double>();
  }
}

void IEffectBase::SetOutputConnections(int start, int count, bool connected)
{
  if (count <= 0)
    return;
  const int end = Smaller(start + count, OutputCount());
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IOutputChannel* channel = mOutputs.Get(i);
    // The scratch needs no clearing as it does for inputs: ProcessBlock writes into it, and
    // RunFloatBlock does not copy a disconnected output to the host.
    channel->connected = connected;
    if (!connected)
      *channel->slot = channel->scratch.As<double>();
  }
}

void IEffectBase::ApplyBlockSize(int frames)
{
  if (frames <= 0 || frames > kMaxBlockSize)
    return;
  IScopedLock lock(mLock);
  if (frames == mBlockSize)
    return;
  // A scratch buffer that cannot grow keeps its old size; the block size then shrinks to what
  // every buffer really holds so that no block can run past one.
  int held = frames;
  const int bytes = frames * static_cast<int>(sizeof(double));
  for (int i = 0, n = InputCount(); i < n; ++i)
  {
    IInputChannel* channel = mInputs.Get(i);
    channel->scratch.Resize(bytes, true);
    ZeroScratch(channel->scratch);
    held = Smaller(held, channel->scratch.Size() / static_cast<int>(sizeof(double)));
    // Resize may have moved the storage, so a slot that rests on the scratch has to be pointed at
    // it again. Connected slots are set when the next block binds its buffers.
    if (!channel->connected)
      *channel->slot = channel->scratch.As<double>();
  }
  for (int i = 0, n = OutputCount(); i < n; ++i)
  {
    IOutputChannel* channel = mOutputs.Get(i);
    channel->scratch.Resize(bytes, true);
    ZeroScratch(channel->scratch);
    held = Smaller(held, channel->scratch.Size() / static_cast<int>(sizeof(double)));
    if (!channel->connected)
      *channel->slot = channel->scratch.As<double>();
  }
  // If one scratch stays at 256 samples while 1024 were asked for, blocks are cut to 256. A result
  // of 0 makes ProcessFloat and ProcessDouble return without processing.
  mBlockSize = held;
  mBypass.Reserve(OutputCount(), held);
}

void IEffectBase::BindInputBuffers(int start, int count, float** host, int frames)
{
  const int end = Smaller(start + count, InputCount());
  // The host's array lists connected channels only, packed together: with inputs 0 and 2
  // connected, input 2 takes host[1]. The samples are widened into the scratch, so frames must not
  // exceed its size, which RunInSlices sees to.
  int next = 0;
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IInputChannel* channel = mInputs.Get(i);
    if (!channel->connected)
      continue;
    const float* source = host[next++];
    double* scratch = channel->scratch.As<double>();
    WidenSamples(source, scratch, frames);
    *channel->slot = scratch;
  }
}

void IEffectBase::BindInputBuffers(int start, int count, double** host)
{
  const int end = Smaller(start + count, InputCount());
  // Nothing is copied in double precision: connected slots point straight at the host's memory,
  // while disconnected ones stay on their silent scratch.
  int next = 0;
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IInputChannel* channel = mInputs.Get(i);
    if (channel->connected)
      *channel->slot = host[next++];
  }
}

void IEffectBase::BindOutputBuffers(int start, int count, float** host)
{
  const int end = Smaller(start + count, OutputCount());
  int next = 0;
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IOutputChannel* channel = mOutputs.Get(i);
    if (!channel->connected)
      continue;
    *channel->slot = channel->scratch.As<double>();
    // ProcessBlock writes the scratch in double; RunFloatBlock uses this address afterwards to
    // hand the result over as float.
    channel->hostBuffer = host[next++];
  }
}

void IEffectBase::BindOutputBuffers(int start, int count, double** host)
{
  const int end = Smaller(start + count, OutputCount());
  int next = 0;
  for (int i = start < 0 ? 0 : start; i < end; ++i)
  {
    IOutputChannel* channel = mOutputs.Get(i);
    // ProcessBlock then writes its result directly into the host's buffer. An output that is not
    // connected takes no entry from the array and keeps writing to its scratch.
    if (channel->connected)
      *channel->slot = host[next++];
  }
}

void IEffectBase::SetBypassed(bool bypassed)
{
  IScopedLock lock(mLock);
  mBypass.Set(bypassed, mSampleRate);
}

void IEffectBase::RunDoubleBlock(int frames)
{
  double** inputs = InputCount() ? mInputPtrs.As<double*>() : nullptr;
  double** outputs = OutputCount() ? mOutputPtrs.As<double*>() : nullptr;
  if (!mBypass.NeedsDry())
  {
    ProcessBlock(inputs, outputs, frames);
    return;
  }
  // The dry signal has to be taken before ProcessBlock runs, because inputs and outputs can share
  // memory and the processing may overwrite it.
  mBypass.TakeDry(inputs, InputCount(), frames);
  ProcessBlock(inputs, outputs, frames);
  mBypass.Mix(outputs, OutputCount(), frames);
}

void IEffectBase::RunFloatBlock(int frames, bool accumulate)
{
  RunDoubleBlock(frames);
  for (int i = 0, n = OutputCount(); i < n; ++i)
  {
    IOutputChannel* channel = mOutputs.Get(i);
    // A channel that was disconnected can still hold the hostBuffer of an earlier block, so the
    // connection is tested as well as the pointer.
    if (!channel->connected || !channel->hostBuffer)
      continue;
    const double* scratch = channel->scratch.As<double>();
    float* host = channel->hostBuffer;
    if (accumulate)
      AccumulateSamples(scratch, host, frames);
    else
      NarrowSamples(scratch, host, frames);
  }
}

void IEffectBase::RestrictToTwoChannels()
{
  if (InputCount() > 2)
    SetInputConnections(2, InputCount() - 2, false);
  if (OutputCount() > 2)
    SetOutputConnections(2, OutputCount() - 2, true);
}

int IEffectBase::ConnectedInputCount() const
{
  int n = 0;
  for (int i = 0, count = InputCount(); i < count; ++i)
    n += mInputs.Get(i)->connected ? 1 : 0;
  return n;
}

int IEffectBase::ConnectedOutputCount() const
{
  int n = 0;
  for (int i = 0, count = OutputCount(); i < count; ++i)
    n += mOutputs.Get(i)->connected ? 1 : 0;
  return n;
}

// Clears the host buffers with index from up to, but not including, to. Null entries are passed
// over.
template <typename Sample>
void IEffectBase::SilenceHostOutputs(Sample** outputs, int from, int to, int frames)
{
  if (!outputs || frames <= 0)
    return;
  for (int j = from; j < to; ++j)
    if (outputs[j])
      std::memset(outputs[j], 0, static_cast<size_t>(frames) * sizeof(Sample));
}

// Hands bindAndRun consecutive parts of at most mBlockSize frames, so that none runs past the
// scratch: 1000 frames at a block size of 512 become 512 and 488. A negative frame count is passed
// on as 0. The callers must return beforehand when there are frames but the block size is 0, since
// the loop would then not advance.
template <typename Sample, typename BindAndRun>
void IEffectBase::RunInSlices(Sample** inputs, Sample** outputs, Sample** sliceIn,
                              Sample** sliceOut, int frames, BindAndRun bindAndRun)
{
  // A host that keeps to the block size it announced needs no slicing: its own arrays go through.
  if (frames <= mBlockSize)
  {
    bindAndRun(inputs, outputs, frames > 0 ? frames : 0);
    return;
  }
  const int hostIns = ConnectedInputCount();
  const int hostOuts = ConnectedOutputCount();
  for (int done = 0; done < frames;)
  {
    const int n = Smaller(mBlockSize, frames - done);
    // The host's arrays hold one pointer per connected channel, so only that many are advanced.
    // The slice arrays have room for every channel, and the host's own arrays are left unchanged.
    for (int j = 0; j < hostIns; ++j)
      sliceIn[j] = inputs[j] + done;
    for (int j = 0; j < hostOuts; ++j)
      sliceOut[j] = outputs[j] + done;
    bindAndRun(sliceIn, sliceOut, n);
    done += n;
  }
}

void IEffectBase::ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate, int hostOutputs)
{
  IScopedLock lock(mLock);
  // The host may offer more buffers than there are connected outputs, and no channel feeds the
  // extra ones. With 2 connected outputs and hostOutputs at 4, buffers is 4 and a replacing call
  // clears buffers 2 and 3 at the end.
  const int connected = ConnectedOutputCount();
  const int buffers = Larger(hostOutputs, connected);
  // Without scratch storage nothing can be processed; replacing output must still be defined.
  if (frames > 0 && mBlockSize <= 0)
  {
    if (!accumulate)
      SilenceHostOutputs(outputs, 0, buffers, frames);
    return;
  }
  const int nIn = InputCount();
  const int nOut = OutputCount();
  // The binding is repeated for each slice, because the host pointers move on while the scratch is
  // used again from its start.
  RunInSlices(inputs, outputs, mSliceInputsF.As<float*>(), mSliceOutputsF.As<float*>(), frames,
              [&](float** in, float** out, int n) {
                BindInputBuffers(0, nIn, in, n);
                BindOutputBuffers(0, nOut, out);
                RunFloatBlock(n, accumulate);
              });
  // Accumulating adds nothing to a buffer no channel feeds.
  if (!accumulate)
    SilenceHostOutputs(outputs, connected, buffers, frames);
}

void IEffectBase::ProcessDouble(double** inputs, double** outputs, int frames, int hostOutputs)
{
  // Takes the same course as ProcessFloat, but there is no accumulating mode, and connected
  // channels work in the host's memory, so nothing has to be converted after a slice has run.
  IScopedLock lock(mLock);
  const int connected = ConnectedOutputCount();
  const int buffers = Larger(hostOutputs, connected);
  if (frames > 0 && mBlockSize <= 0)
  {
    SilenceHostOutputs(outputs, 0, buffers, frames);
    return;
  }
  const int nIn = InputCount();
  const int nOut = OutputCount();
  RunInSlices(inputs, outputs, mSliceInputsD.As<double*>(), mSliceOutputsD.As<double*>(), frames,
              [&](double** in, double** out, int n) {
                BindInputBuffers(0, nIn, in);
                BindOutputBuffers(0, nOut, out);
                RunDoubleBlock(n);
              });
  SilenceHostOutputs(outputs, connected, buffers, frames);
}
