#pragma once
// A recording host callback and a small effect shaped like the product (four continuous
// parameters and a two-valued switch, sixteen programs, "1-1 2-2"), for driving the adaptor
// through its effect record exactly as a host would.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst/IEffectVST.h"
#include "vst/VstEntry.h"

constexpr int32_t FourCC(const char (&c)[5])
{
  return int32_t(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
                 uint32_t(uint8_t(c[3])));
}

struct HostCallRecord
{
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
  bool withPointer = false;
};

// What one audioMasterProcessEvents call carried: the list header and copies of its events.
struct SentEvents
{
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* second; // the list's second pointer slot (null for a one-event list)
  std::vector<VstEvent*> pointers;
  std::vector<VstMidiEvent> events;
};

// The state behind the host callback. One per test; the callback reaches the current one
// through a global because the VST callback carries no user pointer.
struct RecordingHost
{
  std::string product = "Test Host";
  bool fillProductUnterminated = false; // writes 256 non-zero bytes instead of a name
  VstIntPtr vendorVersion = 10203;
  VstIntPtr processEventsReply = 1;
  std::vector<VstIntPtr> processEventsReplies; // consumed first, one per call
  bool answerTime = true;
  VstTimeInfo time = {};
  std::vector<HostCallRecord> calls;
  std::vector<std::vector<unsigned char>> midiSent; // status, data1, data2, deltaFrames low byte
  std::vector<SentEvents> eventLists;
  // Runs inside every call after it is recorded, as a host's own handling would.
  std::function<void(VstInt32 opcode)> duringCall;
  // Hosts take calls from several threads at once (an editor's edits on its own thread, the
  // audio thread's events); the record is kept whole under this.
  std::mutex recording;

  RecordingHost();
  ~RecordingHost();
  int Count(VstInt32 opcode) const;
  static VstIntPtr VSTCALLBACK Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                        void* ptr, float opt);
};

class TestEffect : public IEffectBase
{
public:
  struct Options
  {
    const char* channelIO = "1-1 2-2";
    int presets = 16;
    bool doesMidi = false;
    bool doesStateChunks = false;
    const char* effectName = "Tester";
    const char* makerName = "Bellwright";
    const char* productName = "";
    int vendorVersion = 0x10000;
    // A parameter whose value, times 100, is the latency (as a quality setting changes it); -1: none.
    int latencyParam = -1;
  };

  explicit TestEffect(const Options& options);

  void PrepareProcessing() override;
  void ParamChanged(int index) override;
  void ActivationChanged(bool active) override;

  std::vector<std::string> events; // "prepare", "param N", "active 0/1"

private:
  int mLatencyParam;
};

// The options the next CreateTestEffect passes to the factory.
extern TestEffect::Options gNextOptions;
// Through the same creation entry the product uses.
AEffect* CreateTestEffect(const TestEffect::Options& options = TestEffect::Options());
// The adaptor behind a record and the product it owns.
IEffectVST* AdaptorOf(AEffect* effect);
TestEffect* EffectOf(AEffect* effect);

inline VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f)
{
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Owns an effect record the way a host does: effClose ends it.
struct EffectDeleter
{
  void operator()(AEffect* e) const { Dispatch(e, effClose); }
};
using EffectPtr = std::unique_ptr<AEffect, EffectDeleter>;

// The state chunk a host would hold: header and one little-endian double per value.
std::vector<unsigned char> StateChunk(const std::vector<double>& values, bool header = true);
