// The audio and parameter callbacks of the effect record and the host services behind the
// plug-in core's host-facing operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "VstTestSupport.h"

namespace
{
// Two float channels per direction with room for `frames` samples.
struct FloatBlock
{
  // Inputs and outputs start at zero; the loop then gives only the inputs a signal.
  explicit FloatBlock(int frames) : in(2, std::vector<float>(frames)), out(2, std::vector<float>(frames))
  {
    // Channel 0 rises as 0.001, 0.002, 0.003 and so on, and channel 1 is its negative. No sample
    // is zero and the channels differ everywhere, so silence or swapped channels cannot pass for a
    // correct copy.
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < frames; ++s)
        in[c][s] = 0.001f * float(s + 1) * (c == 0 ? 1.0f : -1.0f);
    // These pointers lead into this block's own vectors. A copied block would still point at the
    // samples of the original, and resizing a channel would leave its pointer dangling.
    inPtr = {in[0].data(), in[1].data()};
    outPtr = {out[0].data(), out[1].data()};
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtr, outPtr;
};
} // namespace

TEST(AudioCallbacks, ReplacingAccumulatingAndDouble)
{
  // The host is declared before the effect because locals are destroyed in reverse order: the
  // effect goes first, while the host it calls still exists.
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  Dispatch(e.get(), effOpen);
  // Opening makes host calls of its own, such as the product query. They are dropped here so that
  // the empty list at the end speaks for the audio calls alone.
  host.calls.clear();

  FloatBlock b(64);
  // Outputs full of 1.0 tell replacing from adding: a call that added would leave 1.001 in the
  // first sample instead of 0.001.
  for (auto& ch : b.out)
    std::fill(ch.begin(), ch.end(), 1.0f);
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 64);
  EXPECT_EQ(b.out, b.in);
  // The accumulating call adds to what the replacing call just left, so the order of the two
  // matters. Each sample becomes twice its input, and doubling a float is exact, which allows the
  // comparison without a tolerance.
  e->process(e.get(), b.inPtr.data(), b.outPtr.data(), 64);
  for (int s = 0; s < 64; ++s)
    EXPECT_EQ(b.out[0][s], b.in[0][s] + b.in[0][s]);

  // 0.25 and -0.5 are exact in binary, and the two channels differ, so a swap would show.
  std::vector<double> dIn0(64, 0.25), dIn1(64, -0.5), dOut0(64), dOut1(64);
  double* dIn[] = {dIn0.data(), dIn1.data()};
  double* dOut[] = {dOut0.data(), dOut1.data()};
  e->processDoubleReplacing(e.get(), dIn, dOut, 64);
  EXPECT_EQ(dOut0, dIn0);
  EXPECT_EQ(dOut1, dIn1);

  // Zero frames write nothing; without MIDI no host call happens on the audio path.
  std::fill(b.out[0].begin(), b.out[0].end(), 9.0f);
  // The 9.0 written just before is the mark: any sample processed or cleared despite the zero
  // count would replace it.
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 0);
  EXPECT_EQ(b.out[0][0], 9.0f);
  EXPECT_TRUE(host.calls.empty());
}

// Hosts announce one block size and then send more; the frame is processed in slices.
TEST(AudioCallbacks, MoreFramesThanAnnouncedAndInPlace)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  // With slices of 32 samples, 300 frames make nine full slices and a last one of 12, so both the
  // advance of the pointers and the short remainder are covered.
  Dispatch(e.get(), effSetBlockSize, 0, 32);
  FloatBlock b(300);
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 300);
  EXPECT_EQ(b.out, b.in);
  // In place: the same buffers as input and output.
  std::vector<std::vector<float>> expected = b.in;
  // The expected samples were copied before this call, since the call overwrites its own input.
  // Clearing the outputs before reading the inputs would turn the result into silence.
  e->processReplacing(e.get(), b.inPtr.data(), b.inPtr.data(), 300);
  EXPECT_EQ(b.in, expected);
}

// Processing before effOpen, or after a bad rate, is still defined and finite.
TEST(AudioCallbacks, BeforeOpenAndAfterBadRate)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  FloatBlock b(128);
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 128);
  // The rate travels in the last argument, so this announces 0 Hz, a value that would give
  // infinities or NaN wherever something is divided by it.
  Dispatch(e.get(), effSetSampleRate, 0, 0, nullptr, 0.0f);
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 128);
  for (const auto& ch : b.out)
    for (float v : ch)
      EXPECT_TRUE(std::isfinite(v));
}

// A host that set a narrower speaker arrangement still passes numInputs and numOutputs buffers and
// plays all of them: each replacing call must fill every output buffer (processed channel or
// silence), an accumulating call must add nothing where no channel feeds.
enum class Callback
{
  Accumulating,
  Replacing,
  DoubleReplacing
};

// Runs one callback on two channels and checks every output sample. The sample type alone selects
// the double callback, so a double instance must be given DoubleReplacing; for float, `callback`
// chooses between adding and replacing. `ins` and `outs` are the connected channels, while two
// buffers are passed each way regardless.
template <typename Sample>
void RunArrangement(AEffect* e, Callback callback, int ins, int outs, int frames)
{
  // 7.5 is exact in float and double and lies outside the range of the input samples, so an output
  // sample nobody wrote is recognisable.
  const Sample canary = Sample(7.5);
  const int guard = 4; // beyond the block, must stay untouched
  std::vector<std::vector<Sample>> in(2, std::vector<Sample>(frames + guard)),
    out(2, std::vector<Sample>(frames + guard, canary));
  // Channel 1 is minus twice channel 0, so neither a swap nor a mix of the two gives the expected
  // values.
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < frames; ++s)
      in[c][s] = Sample(0.001 * (s + 1) * (c == 0 ? 1 : -2));
  Sample* inPtr[] = {in[0].data(), in[1].data()};
  Sample* outPtr[] = {out[0].data(), out[1].data()};
  if constexpr (sizeof(Sample) == sizeof(double))
    e->processDoubleReplacing(e, inPtr, outPtr, frames);
  else if (callback == Callback::Accumulating)
    e->process(e, inPtr, outPtr, frames);
  else
    e->processReplacing(e, inPtr, outPtr, frames);

  // The test effect copies channel i's input to its output; an unconnected input is silence.
  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(testing::Message() << "output " << c);
    int wrong = 0;
    for (int s = 0; s < frames; ++s)
    {
      // A channel carries signal only when both its input and its output are connected. With 1 in
      // and 2 out, output 1 is connected but has no input, so zero is expected there.
      const Sample processed = c < outs && c < ins ? in[c][s] : Sample(0);
      // Accumulating keeps the canary under the signal: an unfed output stays at 7.5, while both
      // replacing calls must turn it into 0.
      const Sample expected = callback == Callback::Accumulating ? canary + (c < outs ? processed : 0) : processed;
      // Mismatches are counted and reported once per channel; a check on each sample could print
      // 512 failures for one cause.
      wrong += out[c][s] != expected;
    }
    EXPECT_EQ(wrong, 0) << "of " << frames << " samples";
    for (int s = frames; s < frames + guard; ++s)
      EXPECT_EQ(out[c][s], canary);
  }
}

TEST(AudioCallbacks, EveryHostOutputIsWrittenUnderEveryArrangement)
{
  // The pairs cover full stereo, mono, one side narrower than the other, nothing connected, and
  // outputs without any input.
  const struct
  {
    int ins, outs;
  } arrangements[] = {{2, 2}, {1, 1}, {2, 1}, {1, 2}, {0, 0}, {0, 2}};
  RecordingHost host;
  for (const auto& a : arrangements)
    for (Callback callback : {Callback::Accumulating, Callback::Replacing, Callback::DoubleReplacing})
      for (int blockSize : {1024, 200}) // one call, or the block in slices
      {
        SCOPED_TRACE(testing::Message() << a.ins << " in / " << a.outs << " out, callback "
                                        << static_cast<int>(callback) << ", block size " << blockSize);
        // Each combination gets a new effect, so connections and block size from the previous
        // round cannot influence it.
        EffectPtr e(CreateTestEffect());
        Dispatch(e.get(), effOpen);
        // The run is 512 frames long: a block size of 1024 takes it in one go, while 200 splits it
        // into 200, 200 and 112.
        Dispatch(e.get(), effSetBlockSize, 0, blockSize);
        VstSpeakerArrangement in, out;
        std::memset(&in, 0, sizeof in);
        std::memset(&out, 0, sizeof out);
        in.numChannels = a.ins;
        out.numChannels = a.outs;
        // The input arrangement travels as an address in the integer argument and the output
        // arrangement in the pointer argument. A failure ends the test, because the expectations
        // below depend on these connections.
        ASSERT_EQ(Dispatch(e.get(), effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
        // The record still announces two outputs after a narrower arrangement, which is why the
        // host goes on passing two buffers.
        ASSERT_EQ(e->numOutputs, 2);
        if (callback == Callback::DoubleReplacing)
          RunArrangement<double>(e.get(), callback, a.ins, a.outs, 512);
        else
          RunArrangement<float>(e.get(), callback, a.ins, a.outs, 512);
      }
}

TEST(AudioCallbacks, MidiPluginAsksForMidiEveryBlock)
{
  RecordingHost host;
  TestEffect::Options o;
  o.doesMidi = true;
  EffectPtr e(CreateTestEffect(o));
  FloatBlock b(16);
  // One replacing and one accumulating call follow, so a count of two shows that both paths ask,
  // once each. The effect was not opened, so the request does not depend on effOpen.
  e->processReplacing(e.get(), b.inPtr.data(), b.outPtr.data(), 16);
  e->process(e.get(), b.inPtr.data(), b.outPtr.data(), 16);
  EXPECT_EQ(host.Count(audioMasterWantMidi), 2);
}

TEST(ParameterCallbacks, SetAndGet)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  TestEffect* plug = EffectOf(e.get());
  plug->events.clear();
  // Both logs are emptied so that only what setParameter causes is compared.
  host.calls.clear();
  e->setParameter(e.get(), 0, 0.25f);
  EXPECT_DOUBLE_EQ(plug->Param(0)->Value(), 0.25);
  EXPECT_EQ(plug->events, std::vector<std::string>{"param 0"});
  // Host automation is not echoed back to the host.
  EXPECT_EQ(host.Count(audioMasterAutomate), 0);

  EXPECT_EQ(e->getParameter(e.get(), 4), 1.0f);
  EXPECT_EQ(e->getParameter(e.get(), 0), 0.25f);
  // Valid indices run from 0 to 4. One step outside on either side answers 0 rather than reading a
  // parameter that is not there.
  EXPECT_EQ(e->getParameter(e.get(), -1), 0.0f);
  EXPECT_EQ(e->getParameter(e.get(), 5), 0.0f);

  plug->events.clear();
  // Setting outside the range must not even notify the plug-in, so its event list stays empty.
  e->setParameter(e.get(), 5, 0.5f);
  e->setParameter(e.get(), -1, 0.5f);
  EXPECT_TRUE(plug->events.empty());
}

// Values a host must not send never reach a parameter.
TEST(ParameterCallbacks, NonFiniteIgnoredOutOfRangeHeld)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  TestEffect* plug = EffectOf(e.get());
  // A known value is set first, to show that the bad ones leave it alone instead of resetting it.
  e->setParameter(e.get(), 1, 0.4f);
  plug->events.clear();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
    e->setParameter(e.get(), 1, bad);
  // The value came in as a float, and 0.4f differs from the double 0.4 by about 6e-9, hence the
  // tolerance.
  EXPECT_NEAR(plug->Param(1)->Value(), 0.4, 1e-7);
  EXPECT_TRUE(plug->events.empty());
  // Finite values are held at the nearer end instead of being dropped: -3 becomes 0 and 7 becomes
  // 1.
  e->setParameter(e.get(), 1, -3.0f);
  EXPECT_EQ(plug->Param(1)->Value(), 0.0);
  e->setParameter(e.get(), 1, 7.0f);
  EXPECT_EQ(plug->Param(1)->Value(), 1.0);
}

TEST(HostServices, EditorEditsReachTheHost)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  TestEffect* plug = EffectOf(e.get());
  host.calls.clear();
  // An edit from the panel is a bracket: begin, value, end. Exactly three host calls in this order
  // must come out, all naming parameter 4.
  plug->BeginHostGesture(4);
  plug->SetParameterFromGUI(4, 0.3);
  plug->EndHostGesture(4);
  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_EQ(host.calls[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(host.calls[0].index, 4);
  EXPECT_EQ(host.calls[1].opcode, audioMasterAutomate);
  EXPECT_EQ(host.calls[1].index, 4);
  for (const HostCallRecord& c : host.calls)
  {
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(c.withPointer);
    if (c.opcode != audioMasterAutomate)
    {
      EXPECT_EQ(c.opt, 0.0f);
    }
  }
  // The host hears the editor's value, the parameter holds it rounded to its step.
  EXPECT_FLOAT_EQ(host.calls[1].opt, 0.3f);
  // 0.3 lies nearer to 0 than to 1, so the parameter holds 0.0. The host's value is therefore the
  // one passed in, not one read back from the parameter.
  EXPECT_EQ(plug->Param(4)->Value(), 0.0);
  EXPECT_EQ(host.calls[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(host.calls[2].index, 4);
}

TEST(HostServices, TransportQueries)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  TestEffect* plug = EffectOf(e.get());
  // Starting at -1 shows that the query really writes both numbers.
  int num = -1, den = -1;
  host.calls.clear();
  EXPECT_EQ(plug->HostSamplePosition(), 1000);
  EXPECT_EQ(plug->HostTempo(), 120.0);
  plug->HostTimeSignature(num, den);
  EXPECT_EQ(num, 3);
  EXPECT_EQ(den, 4);
  // Each query asks only for what it reads.
  ASSERT_EQ(host.calls.size(), 3u);
  // The sample position needs no validity flag, so its query passes 0; tempo and time signature
  // each name their own flag.
  const VstIntPtr asked[] = {0, kVstTempoValid, kVstTimeSigValid};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(host.calls[i].opcode, audioMasterGetTime);
    EXPECT_EQ(host.calls[i].index, 0);
    EXPECT_EQ(host.calls[i].value, asked[i]);
    EXPECT_FALSE(host.calls[i].withPointer);
  }

  // Every row must give zeros from all three queries, each for another reason: no answer at all,
  // values without their flags, negative values, or NaN.
  struct Case
  {
    const char* what;
    bool answer;
    int flags;
    double tempo, position;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
    {"no record", false, kVstTempoValid | kVstTimeSigValid, 120.0, 5.0},
    {"flags missing", true, 0, 120.0, -1.0},
    {"negative", true, kVstTempoValid | kVstTimeSigValid, -1.0, -5.0},
    {"not a number", true, kVstTempoValid | kVstTimeSigValid, nan, nan},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    host.answerTime = c.answer;
    host.time.flags = c.flags;
    host.time.tempo = c.tempo;
    host.time.samplePos = c.position;
    // Without flags the numerator is a plausible 7, so only the missing flag can reject it. With
    // flags it is -2, so the value itself must be rejected.
    if (c.flags == 0)
      host.time.timeSigNumerator = 7;
    else
      host.time.timeSigNumerator = -2;
    EXPECT_EQ(plug->HostTempo(), 0.0);
    EXPECT_EQ(plug->HostSamplePosition(), 0);
    // Both numbers go to zero together, even though only the numerator was changed: half a time
    // signature is not reported.
    plug->HostTimeSignature(num, den);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(den, 0);
  }
  host.answerTime = true;
  // 4294967296 is two to the power of 32. The position keeps its low 32 bits, so this one wraps to
  // 12.
  host.time.samplePos = 4294967296.0 + 12.0;
  EXPECT_EQ(plug->HostSamplePosition(), 12);
}

TEST(HostServices, MidiOut)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  TestEffect* plug = EffectOf(e.get());
  IMidiMessage msgs[3] = {{0, 0x90, 60, 100}, {5, 0x80, 60, 0}, {9, 0xB0, 7, 127}};
  GrowBuffer list;
  // The list holds plain message records back to back, and its size in bytes gives their number:
  // three here.
  std::memcpy(list.Resize(sizeof msgs), msgs, sizeof msgs);
  // The host refuses only the second event. The third must still be sent, and one refusal is
  // enough to make the whole call answer false.
  host.processEventsReplies = {1, 0, 1};
  EXPECT_FALSE(plug->SendMidiListToHost(list));
  ASSERT_EQ(host.midiSent.size(), 3u);
  // The recorder stores the three message bytes followed by the frame offset, here 9.
  EXPECT_EQ(host.midiSent[2], (std::vector<unsigned char>{0xB0, 7, 127, 9}));
  // One event per call, laid out as hosts read a MIDI event: every field but the message and
  // its offset zero.
  ASSERT_EQ(host.eventLists.size(), 3u);
  for (const SentEvents& sent : host.eventLists)
  {
    EXPECT_EQ(sent.numEvents, 1);
    EXPECT_EQ(sent.reserved, 0);
    EXPECT_EQ(sent.second, nullptr);
    const VstMidiEvent& m = sent.events[0];
    EXPECT_EQ(m.type, kVstMidiType);
    EXPECT_EQ(m.byteSize, 32);
    EXPECT_EQ(m.flags, 0);
    EXPECT_EQ(m.noteLength, 0);
    EXPECT_EQ(m.noteOffset, 0);
    EXPECT_EQ(m.midiData[3], 0);
    EXPECT_EQ(m.detune, 0);
    EXPECT_EQ(m.noteOffVelocity, 0);
    EXPECT_EQ(m.reserved1, 0);
    EXPECT_EQ(m.reserved2, 0);
  }
  // The refused event also went out with its own offset, so a refusal changes only the answer.
  EXPECT_EQ(host.eventLists[1].events[0].deltaFrames, 5);
  // With nothing to send nothing can be refused, so an empty list answers true.
  EXPECT_TRUE(plug->SendMidiListToHost(GrowBuffer()));
  host.processEventsReply = 0;
  // A single message passes on the host's refusal in the same way as a list.
  EXPECT_FALSE(plug->SendMidiToHost(msgs[0]));
}

TEST(HostServices, LatencyReachesTheRecord)
{
  RecordingHost host;
  EffectPtr e(CreateTestEffect());
  // One call must update both the record the host reads and the plug-in's own value, or the two
  // would disagree about the delay.
  EffectOf(e.get())->ApplyLatency(64);
  EXPECT_EQ(e->initialDelay, 64);
  EXPECT_EQ(EffectOf(e.get())->Latency(), 64);
}
