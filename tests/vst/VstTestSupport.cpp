/*
 * Stands in for the host and for a plug-in, so that tests can see both sides of the VST interface.
 * Constructing a RecordingHost makes it the target of the static callback, which logs each request
 * and then answers it from the host's fields. CreateTestEffect wires that callback to a new
 * TestEffect, whose overrides run the base class first and then note the event. A host must
 * therefore exist before the effect makes calls that a test wants recorded or answered; without
 * one the callback returns 0.
 */
#include "VstTestSupport.h"

#include <new>

namespace
{
RecordingHost* gHost = nullptr;
} // namespace

TestEffect::Options gNextOptions;

RecordingHost::RecordingHost()
{
  gHost = this;
  time.tempo = 120.0;
  time.samplePos = 1000.0;
  time.timeSigNumerator = 3;
  time.timeSigDenominator = 4;
  time.flags = kVstTempoValid | kVstTimeSigValid;
}

RecordingHost::~RecordingHost()
{
  // A host constructed later may have taken over the callback; destroying the older one must not
  // disconnect it.
  if (gHost == this)
    gHost = nullptr;
}

int RecordingHost::Count(VstInt32 opcode) const
{
  int n = 0;
  for (const HostCallRecord& c : calls)
    n += c.opcode == opcode;
  return n;
}

VstIntPtr VSTCALLBACK RecordingHost::Callback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt)
{
  RecordingHost* h = gHost;
  if (!h)
    return 0;
  std::unique_lock<std::mutex> hold(h->recording);
  h->calls.push_back({opcode, index, value, opt, ptr != nullptr});
  if (h->duringCall)
  {
    // The hook may wait for another thread that itself calls the host. Holding the mutex here
    // would block that thread's call and deadlock both.
    hold.unlock();
    h->duringCall(opcode);
    hold.lock();
  }
  switch (opcode)
  {
  case audioMasterGetProductString:
    if (h->fillProductUnterminated)
      std::memset(ptr, 'Q', IEffectVST::kHostProductSize);
    else
      std::strcpy(static_cast<char*>(ptr), h->product.c_str());
    return 1;
  case audioMasterGetVendorVersion:
    return h->vendorVersion;
  case audioMasterGetTime:
    return h->answerTime ? reinterpret_cast<VstIntPtr>(&h->time) : 0;
  case audioMasterProcessEvents:
  {
    const VstEvents* events = static_cast<const VstEvents*>(ptr);
    // For a single event the slot after it is recorded too; for other counts null is stored.
    SentEvents sent = {events->numEvents, events->reserved, events->numEvents == 1 ? events->events[1] : nullptr,
                       {}, {}};
    for (int i = 0; i < events->numEvents; ++i)
    {
      const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
      sent.pointers.push_back(events->events[i]);
      sent.events.push_back(*m);
      // Only the low byte of the frame offset fits here, so 300 is stored as 44; the copy in
      // sent.events keeps it whole.
      h->midiSent.push_back({static_cast<unsigned char>(m->midiData[0]), static_cast<unsigned char>(m->midiData[1]),
                             static_cast<unsigned char>(m->midiData[2]),
                             static_cast<unsigned char>(m->deltaFrames)});
    }
    h->eventLists.push_back(sent);
    // Queued replies are used up one per call, in order; after that the fixed reply applies.
    if (!h->processEventsReplies.empty())
    {
      VstIntPtr r = h->processEventsReplies.front();
      h->processEventsReplies.erase(h->processEventsReplies.begin());
      return r;
    }
    return h->processEventsReply;
  }
  default:
    return 0;
  }
}

TestEffect::TestEffect(const Options& o)
  : IEffectBase(5, o.channelIO, o.presets, o.effectName, o.productName, o.makerName, o.vendorVersion,
               FourCC("bwov"), FourCC("Bwrt"), 0, o.doesMidi, o.doesStateChunks, false),
    mLatencyParam(o.latencyParam)
{
  const char* names[] = {"Level", "Drive", "Low", "High"};
  for (int i = 0; i < 4; ++i)
    Param(i)->DefineContinuous(names[i], 0.5, 0.0, 1.0, 0.001);
  Param(4)->DefineEnumerated("Channel", 1, 2);
  Param(4)->AddValueText(0, "Clean");
  Param(4)->AddValueText(1, "Dirty");
  AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
  AddPresetFromValues("Clean", 0.5, 0.1, 0.5, 0.5, 0);
  AddPresetsFromCurrent("Init", o.presets - 2);
}

void TestEffect::PrepareProcessing()
{
  IEffectBase::PrepareProcessing();
  events.push_back("prepare");
}

void TestEffect::ParamChanged(int index)
{
  IEffectBase::ParamChanged(index);
  events.push_back("param " + std::to_string(index));
  // The product is truncated, so 0.25 gives 25 samples but 0.29 gives 28. An unchanged result
  // applies nothing.
  if (index == mLatencyParam && Latency() != static_cast<int>(Param(index)->Value() * 100.0))
    ApplyLatency(static_cast<int>(Param(index)->Value() * 100.0));
}

void TestEffect::ActivationChanged(bool active)
{
  IEffectBase::ActivationChanged(active);
  events.push_back(active ? "active 1" : "active 0");
}

namespace
{
IEffectBase* MakeTestEffect()
{
  return new (std::nothrow) TestEffect(gNextOptions);
}
} // namespace

AEffect* CreateTestEffect(const TestEffect::Options& options)
{
  // MakeTestEffect takes no arguments, so the options must be in place before the instance is
  // created.
  gNextOptions = options;
  return CreateEffectInstance(RecordingHost::Callback, MakeTestEffect);
}

IEffectVST* AdaptorOf(AEffect* effect)
{
  return static_cast<IEffectVST*>(effect->object);
}

TestEffect* EffectOf(AEffect* effect)
{
  // Valid only for effects whose product is a TestEffect, since the cast is unchecked.
  return static_cast<TestEffect*>(AdaptorOf(effect)->Product());
}

std::vector<unsigned char> StateChunk(const std::vector<double>& values, bool header)
{
  std::vector<unsigned char> out;
  if (header)
    out = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  for (double v : values)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Lowest byte first on any machine: 1.0 becomes six zero bytes, then F0 and 3F. Five values
    // take 40 bytes, or 48 with the header.
    for (int i = 0; i < 8; ++i)
      out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  return out;
}
