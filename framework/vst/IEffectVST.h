#pragma once
// The VST 2.4 adaptor: owns one product, builds the effect record a host receives and answers the
// host's calls through it, translating them into the product's (the plug-in core's) operations. Nothing else in the framework
// knows opcodes. The record lives inside the instance and its `object` field points back to it,
// which is how every static callback finds its instance.

#include <atomic>

#include "core/IChunkBuffer.h"
#include "core/IEffectBase.h"
#include "vst/VstAbi.h"

class IEffectVST final : public IEffectHost
{
public:
  // A state chunk handed to effSetChunk larger than this is refused unread.
  static constexpr int kMaxChunkBytes = 1 << 20;
  // Size of the buffer the host writes its product name into.
  static constexpr int kHostProductSize = 256;

  // Takes ownership of `product` (not null) and connects itself to it as its host. The record
  // announces the product's identity, parameters, programs and channels as they are now.
  IEffectVST(audioMasterCallback host, IEffectBase* product);
  ~IEffectVST();
  IEffectVST(const IEffectVST&) = delete;
  IEffectVST& operator=(const IEffectVST&) = delete;

  void BeginHostGesture(int index) override;
  void ReportParamToHost(int index, double normalised) override;
  void EndHostGesture(int index) override;
  int HostSamplePosition() override;
  double HostTempo() override;
  void HostTimeSignature(int& numerator, int& denominator) override;
  HostKind QueryHost() override;
  // Adds effFlagsHasEditor only for an editor that can open a window on this platform.
  void EditorAttached(IEditorView* editor) override;
  void UpdateEditorRect(int width, int height) override;
  // The record takes the latency at once; the host is told once the plug-in lock is released,
  // at the end of the call into the plug-in that changed it (see AnnounceLatencyChange).
  void LatencyChanged(int samples) override;
  bool SendMidiToHost(const IMidiMessage& msg) override;
  bool SendMidiListToHost(const GrowBuffer& messages) override;

  // Identifies the host on the first effOpen and keeps to the channel counts it can handle.
  void HostSpecificSetup();
  // Hands a host event that is not MIDI back to the host unchanged.
  bool ForwardEventToHost(VstEvent* event);

  AEffect* Effect() { return &mEffect; }
  IEffectBase* Product() const { return mProduct; }
  const ERect& EditorRect() const { return mEditorRect; }

  // The record's callbacks.
  static VstIntPtr VSTCALLBACK VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt);
  static void VSTCALLBACK VSTAccumulatingCallback(AEffect* effect, float** inputs, float** outputs,
                                                  VstInt32 frames);
  static void VSTCALLBACK VSTReplacingCallback(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK VSTDoubleReplacingCallback(AEffect* effect, double** inputs, double** outputs,
                                                     VstInt32 frames);
  static float VSTCALLBACK VSTGetParameter(AEffect* effect, VstInt32 index);
  static void VSTCALLBACK VSTSetParameter(AEffect* effect, VstInt32 index, float value);

private:
  static IEffectVST* Instance(AEffect* effect);
  // One dispatcher request with the plug-in lock held; effClose is handled by the caller.
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  VstIntPtr HostCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  const VstTimeInfo* HostTime(VstIntPtr flags);
  // The per-block MIDI wish of a plug-in that does MIDI.
  void AskForMidi();
  void SetProgram(VstIntPtr index);
  // effString2Parameter: sets parameter `index` from a value text or a number; 1 if it did.
  VstIntPtr String2Parameter(VstInt32 index, const char* text);
  VstIntPtr GetChunk(VstInt32 index, void** data);
  VstIntPtr SetChunk(VstInt32 index, VstIntPtr size, const void* data);
  VstIntPtr ProcessEvents(const VstEvents* events);
  VstIntPtr CanDo(const char* query);
  VstIntPtr PinProperties(VstPinProperties* pin, int index, int count, const char* format);
  void ApplySpeakerCount(const VstSpeakerArrangement* arrangement, bool inputs);
  void SetEditorRectFromEditor();
  // Sends the audioMasterIOChanged a latency change owes, with the plug-in lock released: a host
  // may answer it by stopping its audio engine and waiting for the block in progress, and that
  // block waits for the plug-in lock.
  void AnnounceLatencyChange();

  IEffectBase* mProduct;
  ERect mEditorRect = {};
  // Between effEditOpen and effEditClose: size changes are then sent to the host.
  bool mEditorOpen = false;
  audioMasterCallback mHost;
  VstSpeakerArrangement mInputArrangement;
  VstSpeakerArrangement mOutputArrangement;
  bool mHostSetupDone = false;
  std::atomic<bool> mLatencyUnannounced{false};
  // What effGetChunk handed out last, which the host reads until its next call.
  IChunkBuffer mProgramChunk;
  IChunkBuffer mBankChunk;
  AEffect mEffect;
};
