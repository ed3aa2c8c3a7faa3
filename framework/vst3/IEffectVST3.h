#pragma once
// The VST3 adaptor: one object that is the component, the audio processor, the edit controller
// and the program list of one product instance, translating the host's calls into the product's
// (the plug-in core's) operations. Nothing else in the framework knows the VST3 interfaces.
//
// One object rather than a component and a controller joined by messages: the product holds its
// parameters, programs, state and editor together, and the VST 2 and LV2 builds drive a single
// instance too; a split would need a second product kept equal to the first through the host.
// Hosts ask the component for the controller interface and use the same object for both.
//
// The host's parameter changes reach the product at their sample offsets: process() cuts the
// block at every offset where a value changes and runs each piece with the values in force. A
// value the host gives the controller while blocks are processed waits for the next block (see
// mPending), so the controller's side never moves the sound ahead of the processor's changes;
// settings hosts do not automate (Quality) take effect at once instead, on the host's
// user-interface thread, where a new latency may allocate and be announced.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/IChunkBuffer.h"
#include "core/IEffectBase.h"
#include "vst3/Vst3Abi.h"

class IEditorVST3;

namespace vst3_detail
{
// The component's and the controller's setState/getState share one signature but not a meaning;
// these bases give each pair a name of its own, so one object can implement both.
class ComponentStatePair : public Vst3Component
{
public:
  Vst3Result VST3_CALL setState(Vst3Stream* state) final { return SetComponentState(state); }
  Vst3Result VST3_CALL getState(Vst3Stream* state) final { return GetComponentState(state); }
  virtual Vst3Result SetComponentState(Vst3Stream* state) = 0;
  virtual Vst3Result GetComponentState(Vst3Stream* state) = 0;
};

class ControllerStatePair : public Vst3EditController
{
public:
  Vst3Result VST3_CALL setState(Vst3Stream* state) final { return SetControllerState(state); }
  Vst3Result VST3_CALL getState(Vst3Stream* state) final { return GetControllerState(state); }
  virtual Vst3Result SetControllerState(Vst3Stream* state) = 0;
  virtual Vst3Result GetControllerState(Vst3Stream* state) = 0;
};
} // namespace vst3_detail

class IEffectVST3 final : public vst3_detail::ComponentStatePair,
                          public Vst3AudioProcessor,
                          public vst3_detail::ControllerStatePair,
                          public Vst3UnitInfo,
                          public IEffectHost
{
public:
  // The adaptor's own parameters, after the product's (whose IDs are their indices). Hosts keep
  // parameter IDs in their projects: these never change. The bypass parameter is the host's
  // switch for the product's soft bypass.
  static constexpr Vst3ParamId kBypassParamId = 0x42797073;  // 'Byps'
  static constexpr Vst3ParamId kProgramParamId = 0x50726F67; // 'Prog'
  static constexpr Vst3ProgramListId kProgramListId = 1;
  // A component state larger than this is refused unread.
  static constexpr int kMaxStateBytes = 1 << 20;
  // Parameter queues handled at their offsets in one block; further ones (no real host sends as
  // many) take effect at the block's start.
  static constexpr int kMaxQueues = 64;
  // Audio channels per bus the processing addresses; the product has at most two.
  static constexpr int kMaxChannels = 8;

  // Takes ownership of `product` (not null) and connects itself to it as its host. The new object
  // holds one reference, the creator's.
  explicit IEffectVST3(IEffectBase* product);
  IEffectVST3(const IEffectVST3&) = delete;
  IEffectVST3& operator=(const IEffectVST3&) = delete;

  // ---- Vst3Unknown (one implementation for every interface) ----
  Vst3Result VST3_CALL queryInterface(const Vst3Tuid iid, void** object) override;
  uint32_t VST3_CALL addRef() override;
  uint32_t VST3_CALL release() override;

  // ---- Vst3PluginBase (component and controller alike) ----
  Vst3Result VST3_CALL initialize(Vst3Unknown* context) override;
  Vst3Result VST3_CALL terminate() override;

  // ---- Vst3Component ----
  Vst3Result VST3_CALL getControllerClassId(Vst3Tuid classId) override;
  Vst3Result VST3_CALL setIoMode(Vst3IoMode mode) override;
  int32_t VST3_CALL getBusCount(Vst3MediaType type, Vst3BusDirection dir) override;
  Vst3Result VST3_CALL getBusInfo(Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                  Vst3BusInfo& bus) override;
  Vst3Result VST3_CALL getRoutingInfo(Vst3RoutingInfo& inInfo, Vst3RoutingInfo& outInfo) override;
  Vst3Result VST3_CALL activateBus(Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                   Vst3Bool state) override;
  Vst3Result VST3_CALL setActive(Vst3Bool state) override;
  // The product's state chunk, the same bytes as the VST 2 build's.
  Vst3Result SetComponentState(Vst3Stream* state) override;
  Vst3Result GetComponentState(Vst3Stream* state) override;

  // ---- Vst3AudioProcessor ----
  // One main bus each way: stereo, or mono in and out.
  Vst3Result VST3_CALL setBusArrangements(Vst3SpeakerArrangement* inputs, int32_t numIns,
                                          Vst3SpeakerArrangement* outputs, int32_t numOuts) override;
  Vst3Result VST3_CALL getBusArrangement(Vst3BusDirection dir, int32_t index,
                                         Vst3SpeakerArrangement& arrangement) override;
  Vst3Result VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t VST3_CALL getLatencySamples() override;
  Vst3Result VST3_CALL setupProcessing(Vst3ProcessSetup& setup) override;
  Vst3Result VST3_CALL setProcessing(Vst3Bool state) override;
  Vst3Result VST3_CALL process(Vst3ProcessData& data) override;
  uint32_t VST3_CALL getTailSamples() override;

  // ---- Vst3EditController ----
  // The component's state: this object is the component, so the values are its own; the editor
  // shows them.
  Vst3Result VST3_CALL setComponentState(Vst3Stream* state) override;
  // The controller keeps nothing the component state does not carry.
  Vst3Result SetControllerState(Vst3Stream* state) override;
  Vst3Result GetControllerState(Vst3Stream* state) override;
  int32_t VST3_CALL getParameterCount() override;
  Vst3Result VST3_CALL getParameterInfo(int32_t paramIndex, Vst3ParameterInfo& info) override;
  // The VST 2 build's display of the value the parameter takes at that position.
  Vst3Result VST3_CALL getParamStringByValue(Vst3ParamId id, Vst3ParamValue valueNormalized,
                                             Vst3String128 string) override;
  // A value text of a list parameter, or a number in the parameter's units, read the same in
  // every locale.
  Vst3Result VST3_CALL getParamValueByString(Vst3ParamId id, Vst3Char* string,
                                             Vst3ParamValue& valueNormalized) override;
  Vst3ParamValue VST3_CALL normalizedParamToPlain(Vst3ParamId id, Vst3ParamValue valueNormalized) override;
  Vst3ParamValue VST3_CALL plainParamToNormalized(Vst3ParamId id, Vst3ParamValue plainValue) override;
  Vst3ParamValue VST3_CALL getParamNormalized(Vst3ParamId id) override;
  Vst3Result VST3_CALL setParamNormalized(Vst3ParamId id, Vst3ParamValue value) override;
  Vst3Result VST3_CALL setComponentHandler(Vst3ComponentHandler* handler) override;
  Vst3View* VST3_CALL createView(Vst3IdString name) override;

  // ---- Vst3UnitInfo: the root unit with one program list of the product's programs ----
  int32_t VST3_CALL getUnitCount() override;
  Vst3Result VST3_CALL getUnitInfo(int32_t unitIndex, Vst3UnitRecord& info) override;
  int32_t VST3_CALL getProgramListCount() override;
  Vst3Result VST3_CALL getProgramListInfo(int32_t listIndex, Vst3ProgramListInfo& info) override;
  Vst3Result VST3_CALL getProgramName(Vst3ProgramListId listId, int32_t programIndex, Vst3String128 name) override;
  Vst3Result VST3_CALL getProgramInfo(Vst3ProgramListId listId, int32_t programIndex, const char* attributeId,
                                      Vst3String128 attributeValue) override;
  Vst3Result VST3_CALL hasProgramPitchNames(Vst3ProgramListId listId, int32_t programIndex) override;
  Vst3Result VST3_CALL getProgramPitchName(Vst3ProgramListId listId, int32_t programIndex, int16_t midiPitch,
                                           Vst3String128 name) override;
  Vst3UnitId VST3_CALL getSelectedUnit() override;
  Vst3Result VST3_CALL selectUnit(Vst3UnitId unitId) override;
  Vst3Result VST3_CALL getUnitByBus(Vst3MediaType type, Vst3BusDirection dir, int32_t busIndex, int32_t channel,
                                    Vst3UnitId& unitId) override;
  Vst3Result VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, Vst3Stream* data) override;

  // ---- IEffectHost ----
  void BeginHostGesture(int index) override;
  void ReportParamToHost(int index, double normalised) override;
  void EndHostGesture(int index) override;
  // The transport of the block being processed; zero outside process() or without a context.
  int HostSamplePosition() override;
  double HostTempo() override;
  void HostTimeSignature(int& numerator, int& denominator) override;
  HostKind QueryHost() override;
  void EditorAttached(IEditorView* editor) override;
  // Asks the frame of the open view for the editor's new size.
  void UpdateEditorRect(int width, int height) override;
  // Tells the host through restartComponent at the end of the call that changed it, once the
  // plug-in lock is released: a host may answer by stopping processing and waiting for the block
  // in progress, which waits for that lock. A change made inside process() is told at the view's
  // next timer tick or the next controller call.
  void LatencyChanged(int samples) override;
  // There is no event bus: nothing to send MIDI on.
  bool SendMidiToHost(const IMidiMessage& msg) override;
  bool SendMidiListToHost(const GrowBuffer& messages) override;

  IEffectBase* Product() const { return mProduct; }
  // The open view, while it is attached to a host window.
  IEditorVST3* AttachedView() const { return mAttachedView; }
  void ViewAttached(IEditorVST3* view) { mAttachedView = view; }
  void ViewRemoved(IEditorVST3* view);
  // Tells the host what changed while the audio thread could not (see LatencyChanged).
  void FlushPendingRestart();

private:
  ~IEffectVST3();

  struct QueueCursor
  {
    Vst3ParamValueQueue* queue;
    Vst3ParamId id;
    int32_t count;
    int32_t next;
    // The next point not yet applied, valid while next < count.
    int32_t offset;
    Vst3ParamValue value;
  };

  // performEdit alone, with no restart request in the middle of a program's values.
  void PerformEdit(int index, double normalised);
  int ProgramCount() const { return mProduct->PresetCount(); }
  bool IsProductParam(Vst3ParamId id) const { return id < static_cast<Vst3ParamId>(mProduct->ParamCount()); }
  // One value of one parameter from the host, the program parameter too; the caller holds the
  // plug-in lock. True when it loaded a program.
  bool ApplyParamValue(Vst3ParamId id, Vst3ParamValue value);
  int ProgramForValue(Vst3ParamValue value) const;
  Vst3ParamValue ValueForProgram(int program) const;
  // Loads `program` on the controller's side and tells the host every value it set.
  void LoadProgramFromController(int program);
  // The next pending point of `cursor`, read from its queue; false when there is none.
  bool ReadNextPoint(QueueCursor& cursor);
  // Applies every point at or before `position` and answers the offset of the next one (or
  // `frames`). Points at or beyond `frames` are applied when `position` reaches it.
  int32_t ApplyPointsUpTo(int32_t position, int32_t frames, Vst3ProcessData& data);
  template <typename Sample>
  void ProcessPieces(Vst3ProcessData& data, Sample** inputs, Sample** outputs, int hostOutputs);
  template <typename Sample>
  Vst3Result ProcessWithSamples(Vst3ProcessData& data);
  void ReportProgramValues(Vst3ProcessData& data, int32_t offset);
  bool ReadStream(Vst3Stream* stream, IChunkBuffer& into);
  Vst3Result ApplyStateFromStream(Vst3Stream* stream);
  int ChannelsOf(Vst3SpeakerArrangement arrangement) const;
  void ApplyChannelCount(int inputs, int outputs);
  // The pending slot of a parameter (a product parameter or the bypass), or -1.
  int PendingSlot(Vst3ParamId id) const;
  Vst3ParamId PendingId(int slot) const;
  // At a block's start: each pending value takes effect, unless the block brings changes of
  // its parameter, which then decide.
  void TakePendingValues(Vst3ParameterChanges* changes);
  // The product's values changed as a whole (a state, a program): what the controller was told
  // of them before is overtaken (the bypass, which neither holds, stays pending).
  void DropPendingValues();

  std::atomic<uint32_t> mRefs{1};
  IEffectBase* mProduct;
  Vst3ComponentHandler* mHandler = nullptr;
  IEditorVST3* mAttachedView = nullptr;
  int mInputChannels;
  int mOutputChannels;
  std::atomic<bool> mProcessing{false};
  // One value per product parameter, then the bypass; NaN while none is pending.
  std::unique_ptr<std::atomic<double>[]> mPending;
  // Set after a value is left pending, so a block without any skips the scan of every slot.
  std::atomic<bool> mAnyPending{false};
  // The block being processed, for the transport queries; null outside process().
  const Vst3ProcessContext* mContext = nullptr;
  std::atomic<bool> mLatencyRestartPending{false};
  QueueCursor mCursors[kMaxQueues] = {};
  int mCursorCount = 0;
  IChunkBuffer mStateChunk;
};
