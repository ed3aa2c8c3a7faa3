#pragma once
// The host-independent core of a plug-in: identity, parameters, presets and state chunks, host
// identification, channel routing and the processing frame. The concrete plug-in (the product)
// derives from it and overrides the processing operations; a format adaptor owns the product and
// connects itself as its host, which the host-facing operations reach.

#include <atomic>
#include <cstdint>

#include "GrowBuffer.h"
#include "IChunkBuffer.h"
#include "IEditorView.h"
#include "IEffectHost.h"
#include "IParameterAccess.h"
#include "IParameter.h"
#include "ISoftBypass.h"
#include "ParamDef.h"
#include "Platform.h"
#include "PtrArray.h"

struct IMidiMessage
{
  int32_t offset;
  uint8_t status, data1, data2;
};

constexpr HostKind kHostNotAsked = -1;
constexpr HostKind kHostUnknown = 0;
constexpr HostKind kHostReaper = 1;
constexpr HostKind kHostCubase = 3;
constexpr HostKind kHostNuendo = 4;
constexpr HostKind kHostCakewalk = 5;
constexpr HostKind kHostFruity = 7;
constexpr HostKind kHostSamplitude = 8;
constexpr HostKind kHostLive = 9;
constexpr HostKind kHostMelodyne = 12;
constexpr HostKind kHostVstManLib = 13;
constexpr HostKind kHostAULab = 14;
constexpr HostKind kHostForte = 15;
constexpr HostKind kHostChainer = 16;
constexpr HostKind kHostAudition = 17;
constexpr HostKind kHostOrion = 18;
constexpr HostKind kHostSawStudio = 20;
constexpr HostKind kHostLogic = 21;
constexpr HostKind kHostDigital = 22;


#if defined(__GNUC__)
#define ORV_PRINTF_FORMAT(formatArg, firstValue) __attribute__((format(printf, formatArg, firstValue)))
#else
#define ORV_PRINTF_FORMAT(formatArg, firstValue)
#endif

// One program: a name and the parameter values (one little-endian double per parameter).
struct IPresetSlot
{
  static constexpr int kNameSize = 256;
  bool used = false;
  char name[kNameSize] = {};
  IChunkBuffer values;
};

// One allowed input/output channel count pair of the configuration string.
struct IChannelIOPair
{
  int32_t inputs;
  int32_t outputs;
};

struct IInputChannel
{
  bool connected = false;
  double** slot = nullptr; // this channel's entry in the input pointer array
  GrowBuffer scratch;      // doubles
};

struct IOutputChannel
{
  bool connected = false;
  double** slot = nullptr; // this channel's entry in the output pointer array
  float* hostBuffer = nullptr;
  GrowBuffer scratch; // doubles
};

class IEffectBase : public IParameterAccess
{
public:
  // Room for the effect, product and maker names including the terminating zero.
  static constexpr int kNameSize = 128;
  // Block sizes above this are refused as bad host input.
  static constexpr int kMaxBlockSize = 1048576;

  IEffectBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
              const char* productName, const char* makerName, int vendorVersion, int uniqueId,
              int makerId, int latency, bool doesMidi, bool doesStateChunks, bool isInstrument);
  virtual ~IEffectBase();
  IEffectBase(const IEffectBase&) = delete;
  IEffectBase& operator=(const IEffectBase&) = delete;

  virtual void PrepareProcessing();
  // Whether the processing can run at `hz`; by default at any finite positive rate. A host that
  // cannot choose its rate (a standalone program on a sound server) silences an instance that
  // answers no instead of letting it play a design meant for another rate.
  virtual bool SupportsSampleRate(double hz) const;
  virtual void ParamChanged(int index);
  // Copies input i to output i for channels both sides have; zeroes further outputs.
  virtual void ProcessBlock(double** inputs, double** outputs, int frames);
  virtual void EditorOpened();
  virtual void EditorClosing();
  virtual void ActivationChanged(bool active);
  // Forgets what the signal so far has left in the processing (filter memories and the like), so
  // the next block sounds as a fresh instance's would. For formats whose hosts flush an instance
  // by re-activating it; the core itself keeps no such state.
  virtual void ClearSignalHistory();
  // Sends the message straight back to the host.
  virtual void MidiMessageIn(const IMidiMessage& msg);
  virtual bool MidiKeyLabel(int key, char* text);
  // Called under the plug-in lock when reading a state changed an instance setting that is not
  // a parameter, so the product can apply it (see "Instance settings" below).
  virtual void InstanceSettingChanged(int32_t tag);
  // The host-facing operations hand over to the connected host.
  void BeginHostGesture(int index) override;
  virtual void ReportParamToHost(int index, double normalised);
  void EndHostGesture(int index) override;
  virtual int HostSamplePosition();
  virtual double HostTempo();
  virtual void HostTimeSignature(int& numerator, int& denominator);
  // The connected host's answer; without one, the stored host kind.
  virtual HostKind QueryHost();
  void UpdateEditorRect(int width, int height) override;
  // Pushes every parameter to the editor, prepares its surfaces and takes ownership of it.
  virtual void AttachEditor(IEditorView* editor);
  // Sizes (and zeroes) every scratch buffer. A size that is not positive or above kMaxBlockSize
  // is ignored and the previous size kept.
  virtual void ApplyBlockSize(int frames);
  // Also delays the soft bypass's dry path by the same frames, which allocates only beyond the
  // room ReserveLatency made.
  virtual void ApplyLatency(int samples);
  // The most latency the product will report: room is made once (allocating, so not from the
  // audio thread), and a latency up to it changes later without allocating, as it may when a
  // format hands a setting over with the audio (LV2).
  void ReserveLatency(int samples);
  virtual bool SendMidiToHost(const IMidiMessage& msg);
  virtual bool SendMidiListToHost(const GrowBuffer& messages);

  // The format adaptor that owns this product; null disconnects.
  void ConnectHost(IEffectHost* host) { mHost = host; }
  IEffectHost* Host() const { return mHost; }

  int ParamCount() const override { return mParams.Count(); }
  IParameter* Param(int index) const override { return mParams.Get(index); }
  // Defines parameter i from defs[i], for as many as both have.
  void DefineParams(const ParamDef* defs, int count);
  const char* EffectName() const { return mEffectName; }
  const char* ProductName() const { return mProductName; }
  const char* MakerName() const { return mMakerName; }
  int UniqueId() const { return mUniqueId; }
  int MakerId() const { return mMakerId; }
  int VendorVersion() const { return mVendorVersion; }
  HostKind GetHostKind() const { return mHostKind; }
  int HostVersion() const { return mHostVersion; }
  double SampleRate() const { return mSampleRate; }
  int BlockSize() const { return mBlockSize; }
  int Latency() const { return mLatency; }
  bool DoesMidi() const { return mDoesMidi; }
  bool DoesStateChunks() const { return mDoesStateChunks; }
  bool IsInstrument() const { return mIsInstrument; }
  IEditorView* Editor() const { return mEditor; }
  IRecursiveLock& Lock() { return mLock; }
  // Declared by a format adaptor, before it first uses the product, when its format's threading
  // rules already serialise every call into an instance (LV2: run and connect_port never overlap,
  // and instantiate, activate, deactivate and cleanup never run beside anything else). The
  // plug-in lock is then never contended and only costs the audio path a lock, so it is waived.
  // VST hosts call from several threads at once; the VST adaptor never declares this.
  void DeclareCallsSerialised() { mLock.Waive(); }

  void StoreSampleRate(double hz) { mSampleRate = hz; }
  // The host's soft bypass (see ISoftBypass): the processing keeps running, the outputs fade to
  // the inputs and back.
  void SetBypassed(bool bypassed);
  bool Bypassed() const override { return mBypass.Bypassed(); }
  // The host is told the normalised value the editor produced, not the value after rounding,
  // once the plug-in lock is released. A position that is not finite changes nothing.
  void SetParameterFromGUI(int index, double normalised) override;
  // Callers hold the plug-in lock.
  void SyncEditorFromParams();
  int VersionNumber(bool decimal) const;
  // Fixed trace points; this build has no log and discards them. The compiler still checks every
  // point's values against its format, so a diagnostic build that prints them prints them right.
  void TracePoint(const char* function, int line, const char* format, ...) ORV_PRINTF_FORMAT(4, 5);

  // ---- State ----
  // The whole state of the instance as one chunk (IStateChunk.h has the format): the program
  // parameters' values and the instance settings. VST 2 hosts receive it through effGetChunk,
  // VST 3 hosts as the component state: the same bytes everywhere. Replaces what `chunk` held;
  // false if it could not grow.
  bool WriteStateChunk(IChunkBuffer& chunk);
  // Restores a state written by WriteStateChunk of this or an earlier release (1.0 chunks and
  // their bare values included). Every byte is checked before any is trusted: a chunk that is
  // malformed, of an unknown major version, holds a value that is not finite or a known setting
  // of the wrong size is refused whole (false) and nothing changes. Values outside a range are
  // clamped; settings the chunk does not carry return to their fresh values, and those this
  // release does not know are skipped. The restored values belong to the current program.
  bool ReadStateChunk(const unsigned char* bytes, int size);

  // ---- Instance settings ----
  // Settings of the instance rather than of a program, such as the processing quality or the
  // editor's scale: selecting, storing or filling a program neither reads nor changes them, and
  // the state chunk carries each as a tagged field after the parameter values, so a later release
  // adds settings without another change of format. A tag is four characters packed like a
  // plug-in ID (first character in the high byte), unique among the product's settings. Declare
  // every setting in the product's constructor, before presets are filled and before a host can
  // ask for a state. SetInstanceSetting takes the plug-in lock; values may be read on any thread.
  //
  // Parameter `index` (already defined) becomes a setting saved under `tag`: programs leave it out
  // (its value in PresetDef tables and AddPresetFromValues is skipped), the host still sees and
  // sets it as a parameter. Its fresh value is its value now. False for an index without a
  // parameter or a tag already declared.
  bool DeclareParamSetting(int index, int32_t tag);
  // A setting that is no parameter: an integer in [min, max], `initial` in a fresh instance. The
  // product stores it with SetInstanceSetting and hears of a restored value through
  // InstanceSettingChanged. False for a tag already declared or an empty range.
  bool DeclareInstanceSetting(int32_t tag, int32_t initial, int32_t min, int32_t max);
  // Clamps `value` to the setting's range; false for a tag not declared by DeclareInstanceSetting.
  bool SetInstanceSetting(int32_t tag, int32_t value);
  // The current value of a setting of either kind (a parameter setting's value rounded to a whole
  // number), or `fallback` for a tag not declared.
  int32_t InstanceSetting(int32_t tag, int32_t fallback = 0) const;
  // The editor's size as a setting under `tag`: the size in percent the player chose in the
  // editor's menu for this instance, 0 while none. The menu's choice is stored in it, and an
  // editor attached, or a state restored, later shows that size. False as DeclareInstanceSetting.
  bool DeclareEditorScaleSetting(int32_t tag);
  // The editor's menu: kept as the editor-size setting, when one is declared.
  void EditorScaleChosen(int percent) override;
  // That setting's value (the percent chosen, 0 while none or without the setting), for an editor
  // the product does not own.
  int32_t EditorScaleChoice() const { return mEditorScaleTag ? InstanceSetting(mEditorScaleTag) : 0; }
  // Whether programs hold parameter `index`: every parameter that is not a setting.
  bool IsProgramParam(int index) const;
  int ProgramParamCount() const;
  // Whether hosts may automate parameter `index`: the program parameters. A setting belongs to
  // the instance, not to a moment of the music (Orvanne's Quality also changes the latency).
  bool IsAutomatable(int index) const { return IsProgramParam(index); }

  // ---- Programs ----
  // Presets. One value per parameter: a double, or an int for Enumerated parameters; the values
  // of parameter settings are consumed and skipped.
  void AddPresetFromValues(const char* name, ...);
  void AddPresetsFromCurrent(const char* name, int count);
  // Fills the first empty slots, one per entry, in order.
  void AddPresets(const PresetDef* presets, int count);
  void EnsureOnePreset();
  bool LoadPreset(int index);
  // Stores the current values into the current program, which they then belong to.
  void StoreCurrentPreset(const char* name);
  // The current values belong to the current program once it was loaded, named or stored, or the
  // values were edited (by the host, the editor or a restored state) since: only a fresh
  // instance's untouched values do not. Edits reach the current program when the host selects
  // another one or takes a bank, so switching programs away and back keeps them and a host that
  // saves a bank by walking the programs finds them.
  void NoteValuesEdited() { mValuesBelongToPreset = true; }
  // Stores the current values into the current program if they belong to it: adaptors call it
  // before a host's program change and before handing over a bank.
  void KeepEditsInCurrentPreset();
  const char* PresetName(int index) const;
  int PresetCount() const { return mPresets.Count(); }
  int CurrentPreset() const { return mCurrentPreset; }
  // `out` must hold IPresetSlot::kNameSize bytes.
  void NextUserPresetName(char* out);
  // Appends one little-endian double per program parameter; false if the chunk could not grow.
  bool SerializeParamValues(IChunkBuffer& chunk);
  // Position after the last value read, or -1 when the chunk ran out.
  int UnserializeParams(const IChunkBuffer& chunk, int start);

  // Host identification.
  void SetHost(const char* product, int version);
  static HostKind LookUpHostKind(const char* product);
  // `out` must hold strlen(in) + 1 bytes; it may be `in` itself.
  static void CopyLowercase(char* out, const char* in);

  // Channels and processing frame.
  bool LegalIO(int nIn, int nOut);
  int InputCount() const { return mInputs.Count(); }
  int OutputCount() const { return mOutputs.Count(); }
  bool IsInputConnected(int i) const;
  bool IsOutputConnected(int i) const;
  void SetInputConnections(int start, int count, bool connected);
  void SetOutputConnections(int start, int count, bool connected);
  void BindInputBuffers(int start, int count, float** host, int frames);
  void BindInputBuffers(int start, int count, double** host);
  void BindOutputBuffers(int start, int count, float** host);
  void BindOutputBuffers(int start, int count, double** host);
  void RunFloatBlock(int frames, bool accumulate);
  void RunDoubleBlock(int frames);
  void RestrictToTwoChannels();
  // The safe entry the audio callbacks use: binds and runs in slices of at most BlockSize()
  // frames, so a host that sends more frames than announced never overruns the scratch buffers.
  // Takes the plug-in lock (unless waived) for the whole call and allocates nothing. The
  // connected channels take the host's buffers in order; `hostOutputs` says how many buffers
  // `outputs` really holds (a VST host passes numOutputs whatever it connected). A replacing call
  // silences those beyond the connected channels', since the host plays them too; an
  // accumulating call leaves them alone.
  void ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate, int hostOutputs = 0);
  void ProcessDouble(double** inputs, double** outputs, int frames, int hostOutputs = 0);

private:
  void ParseChannelIO(const char* channelIOStr);
  struct SettingSlot
  {
    int32_t tag;
    int param; // -1 for a setting that is no parameter
    double initial;
    int32_t min, max;
    // Read without the lock (an editor asking for its scale), like a parameter's value.
    std::atomic<int32_t> value;
  };
  SettingSlot* FindSetting(int32_t tag) const;
  bool AddSetting(int32_t tag, int param, double initial, int32_t min, int32_t max);
  IPresetSlot* FirstUnusedPreset() const;
  void ClaimUnusedPreset(IPresetSlot* slot, const char* name);
  bool FillPresetFromCurrent(IPresetSlot* slot, const char* name);
  int ConnectedInputCount() const;
  int ConnectedOutputCount() const;
  template <typename Sample>
  void SilenceHostOutputs(Sample** outputs, int from, int to, int frames);
  // Hands `bindAndRun` the host buffers advanced slice by slice, each at most BlockSize() frames;
  // up to BlockSize() frames it gets the host buffers once, with no frames a length of zero.
  template <typename Sample, typename BindAndRun>
  void RunInSlices(Sample** inputs, Sample** outputs, Sample** sliceIn, Sample** sliceOut,
                   int frames, BindAndRun bindAndRun);

  PtrArray<IChannelIOPair> mChannelIO;
  char mEffectName[kNameSize] = {};
  char mProductName[kNameSize] = {};
  char mMakerName[kNameSize] = {};
  int mUniqueId;
  int mMakerId;
  int mVendorVersion;
  HostKind mHostKind = kHostNotAsked;
  int mHostVersion = 0;
  bool mDoesMidi;
  bool mDoesStateChunks;
  bool mIsInstrument;
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency;
  PtrArray<IParameter> mParams;
  IEditorView* mEditor = nullptr;
  IEffectHost* mHost = nullptr;
  PtrArray<IPresetSlot> mPresets;
  int mCurrentPreset = 0;
  bool mValuesBelongToPreset = false;
  PtrArray<SettingSlot> mSettings;
  int32_t mEditorScaleTag = 0; // 0: no editor-size setting
  GrowBuffer mInputPtrs;  // double*, one per input channel
  GrowBuffer mOutputPtrs; // double*, one per output channel
  PtrArray<IInputChannel> mInputs;
  PtrArray<IOutputChannel> mOutputs;
  // Host pointers advanced to the current slice, sized once at construction so slicing
  // allocates nothing on the audio thread.
  GrowBuffer mSliceInputsF;
  GrowBuffer mSliceOutputsF;
  GrowBuffer mSliceInputsD;
  GrowBuffer mSliceOutputsD;
  ISoftBypass mBypass;
  IRecursiveLock mLock;
};
