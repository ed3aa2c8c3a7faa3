/*
 * Presents one product to a VST3 host as component, audio processor, edit controller and unit list
 * in a single object. While processing is on, automatable values set through the controller wait
 * in mPending, one slot per parameter plus one for bypass, until a block or the end of processing
 * takes them. A block merges these with the host's parameter queues and cuts the audio at every
 * queued point, so a change lands on its own frame. Loading a program or a state discards waiting
 * parameter values, which would otherwise overwrite what was loaded. A latency change only raises
 * a flag; the restart request goes out later, outside the block and after the plug-in lock taken
 * here is released.
 */
#include "vst3/IEffectVST3.h"

#include <cmath>
#include <cstring>

#include "core/IParameter.h"
#include "core/TextCopy.h"
#include "vst3/IEditorVST3.h"
#include "vst3/Vst3Text.h"

namespace
{
// Bytes asked of a state stream in one read; the piece lives on the stack.
constexpr int kStreamPiece = 4096;
constexpr const char* kProgramParamName = "Program";
constexpr const char* kBypassParamName = "Bypass";
// Indexed by the bypass state. The same texts are shown and parsed, so a text from
// getParamStringByValue is accepted by getParamValueByString.
constexpr const char* kBypassTexts[2] = {"Off", "On"};
constexpr const char* kProgramListName = "Programs";
constexpr const char* kRootUnitName = "Root";

// Set while this thread is inside process(): host calls that belong to a user-interface thread
// (restartComponent) must wait until it has left.
thread_local bool tInProcess = false;

// The destructor clears the flag on every way out of the block. It is a flag and not a count, so
// scopes on one thread must not nest: the inner one would clear it for the outer.
class ProcessScope
{
public:
  ProcessScope() { tInProcess = true; }
  ~ProcessScope() { tInProcess = false; }
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;
};

// A host position or value outside 0..1 (or not a number) breaks the contract; held to it.
bool UsableNormalized(double v, double& out)
{
  // NaN is refused and leaves `out` unset. Everything else is clamped, so 1.2 becomes 1.0 and -0.1
  // becomes 0.0, infinities included.
  if (std::isnan(v))
    return false;
  out = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
  return true;
}

// Picks the bus member that matches the sample type, so the block code below is written once for
// both.
template <typename Sample>
Sample** ChannelBuffers(Vst3AudioBusBuffers& bus);
template <>
float** ChannelBuffers<float>(Vst3AudioBusBuffers& bus)
{
  return bus.channelBuffers32;
}
template <>
double** ChannelBuffers<double>(Vst3AudioBusBuffers& bus)
{
  return bus.channelBuffers64;
}

// The host's channel buffers of the first bus, up to `limit`; how many there are, or -1 when
// one of them is missing.
template <typename Sample>
int HostChannels(Vst3AudioBusBuffers* buses, int32_t busCount, Sample** out, int limit)
{
  // No bus and a bus without channels both count as 0, which the caller treats as a missing bus.
  // The -1 further down marks a broken one: channels announced without their buffers.
  if (!buses || busCount < 1)
    return 0;
  Sample** buffers = ChannelBuffers<Sample>(buses[0]);
  int n = buses[0].numChannels;
  if (n <= 0)
    return 0;
  if (!buffers)
    return -1;
  // `out` has room for `limit` pointers only; channels beyond it are ignored.
  n = n > limit ? limit : n;
  for (int i = 0; i < n; ++i)
  {
    if (!buffers[i])
      return -1;
    out[i] = buffers[i];
  }
  return n;
}

template <typename Sample>
void Silence(Sample** channels, int count, int frames)
{
  // All bits zero is 0.0 in both sample types.
  for (int i = 0; i < count; ++i)
    std::memset(channels[i], 0, static_cast<size_t>(frames) * sizeof(Sample));
}

void RunPiece(IEffectBase& product, float** in, float** out, int frames, int hostOutputs)
{
  product.ProcessFloat(in, out, frames, false, hostOutputs);
}

void RunPiece(IEffectBase& product, double** in, double** out, int frames, int hostOutputs)
{
  product.ProcessDouble(in, out, frames, hostOutputs);
}
} // namespace

IEffectVST3::IEffectVST3(IEffectBase* product)
  : mProduct(product), mInputChannels(product->InputCount()), mOutputChannels(product->OutputCount()),
    mPending(new std::atomic<double>[static_cast<size_t>(product->ParamCount()) + 1])
{
  // One slot per product parameter and a last one for bypass: with 10 parameters, slots 0 to 9 and
  // slot 10. NaN marks a slot as empty, which works because UsableNormalized lets no NaN through
  // as a value.
  for (int slot = 0, n = product->ParamCount() + 1; slot < n; ++slot)
    mPending[slot] = std::nan("");
  IEffectBase& p = *mProduct;
  // Until the host picks an arrangement, every channel counts as connected; the block size below
  // likewise holds only until setupProcessing.
  p.SetInputConnections(0, p.InputCount(), true);
  p.SetOutputConnections(0, p.OutputCount(), true);
  p.ApplyBlockSize(1024);
  p.ConnectHost(this);
  // Runs after the host link and the block size are in place, so the product works out what
  // depends on each parameter in a complete setting. A latency it reports on the way only raises
  // the flag.
  for (int i = 0, n = p.ParamCount(); i < n; ++i)
    p.ParamChanged(i);
}

// The product (with its editor) goes first, while this object it may still call is intact.
IEffectVST3::~IEffectVST3()
{
  delete mProduct;
  if (mHandler)
    mHandler->release();
}

// ---- Vst3Unknown ----

Vst3Result VST3_CALL IEffectVST3::queryInterface(const Vst3Tuid iid, void** object)
{
  if (!object)
    return kVst3InvalidArgument;
  *object = nullptr;
  // The unknown is reachable through several bases. Going through Vst3Component each time gives
  // the host one identity pointer for the object.
  Vst3Component* component = this;
  if (Vst3Unknown::kIid.Matches(iid) || Vst3PluginBase::kIid.Matches(iid) || Vst3Component::kIid.Matches(iid))
    *object = component;
  else if (Vst3AudioProcessor::kIid.Matches(iid))
    *object = static_cast<Vst3AudioProcessor*>(this);
  else if (Vst3EditController::kIid.Matches(iid))
    *object = static_cast<Vst3EditController*>(this);
  else if (Vst3UnitInfo::kIid.Matches(iid))
    *object = static_cast<Vst3UnitInfo*>(this);
  else
    return kVst3NoInterface;
  addRef();
  return kVst3ResultOk;
}

uint32_t VST3_CALL IEffectVST3::addRef() { return ++mRefs; }

uint32_t VST3_CALL IEffectVST3::release()
{
  // The last release also deletes the product. A view holds a reference of its own, so an instance
  // with a view left outlives the host's other references.
  const uint32_t left = --mRefs;
  if (left == 0)
    delete this;
  return left;
}

// ---- Vst3PluginBase ----

Vst3Result VST3_CALL IEffectVST3::initialize(Vst3Unknown* context)
{
  // Stays empty when the host offers no application object or gives no name; the product is told
  // either way.
  char name[IEffectBase::kNameSize] = {};
  void* found = nullptr;
  if (context && context->queryInterface(Vst3HostApplication::kIid.bytes, &found) == kVst3ResultOk && found)
  {
    Vst3HostApplication* application = static_cast<Vst3HostApplication*>(found);
    Vst3String128 text = {};
    if (application->getName(text) == kVst3ResultOk)
      CopyToUtf8(name, sizeof name, text, 128);
    // queryInterface added a reference that has to be given back.
    application->release();
  }
  // Taken only after the host has answered, so no host code runs with the lock held.
  IScopedLock lock(mProduct->Lock());
  mProduct->SetHost(name, 0);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::terminate()
{
  // Gives up the reference on the host's handler; later gestures and edits find none and are
  // dropped.
  setComponentHandler(nullptr);
  return kVst3ResultOk;
}

// ---- Vst3Component ----

Vst3Result VST3_CALL IEffectVST3::getControllerClassId(Vst3Tuid classId)
{
  // There is no separate controller class: queryInterface hands out the edit controller from this
  // same object. The id is zeroed so that the caller does not read leftovers.
  if (classId)
    std::memset(classId, 0, sizeof(Vst3Tuid));
  return kVst3ResultFalse;
}

Vst3Result VST3_CALL IEffectVST3::setIoMode(Vst3IoMode) { return kVst3ResultOk; }

int32_t VST3_CALL IEffectVST3::getBusCount(Vst3MediaType type, Vst3BusDirection dir)
{
  // One audio bus each way and no event bus.
  return type == kVst3Audio && (dir == kVst3Input || dir == kVst3Output) ? 1 : 0;
}

Vst3Result VST3_CALL IEffectVST3::getBusInfo(Vst3MediaType type, Vst3BusDirection dir, int32_t index,
                                             Vst3BusInfo& bus)
{
  if (type != kVst3Audio || index != 0 || (dir != kVst3Input && dir != kVst3Output))
    return kVst3InvalidArgument;
  std::memset(&bus, 0, sizeof bus);
  bus.mediaType = type;
  bus.direction = dir;
  // The channel counts change under this lock in setBusArrangements.
  IScopedLock lock(mProduct->Lock());
  bus.channelCount = dir == kVst3Input ? mInputChannels : mOutputChannels;
  CopyToUtf16(bus.name, 128, dir == kVst3Input ? "Input" : "Output");
  bus.busType = kVst3MainBus;
  bus.flags = Vst3BusInfo::kDefaultActive;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getRoutingInfo(Vst3RoutingInfo&, Vst3RoutingInfo&) { return kVst3NotImplemented; }

Vst3Result VST3_CALL IEffectVST3::activateBus(Vst3MediaType type, Vst3BusDirection dir, int32_t index, Vst3Bool)
{
  // Only checks that the bus exists. Nothing is recorded, because a block judges by the buffers it
  // receives whether a bus is there.
  return type == kVst3Audio && index == 0 && (dir == kVst3Input || dir == kVst3Output) ? kVst3ResultOk
                                                                                     : kVst3InvalidArgument;
}

Vst3Result VST3_CALL IEffectVST3::setActive(Vst3Bool state)
{
  {
    IScopedLock lock(mProduct->Lock());
    mProduct->ActivationChanged(state != 0);
    if (!state)
      mProduct->PrepareProcessing();
  }
  // Placed after the braces that hold the lock: a host may answer a restart by waiting for the
  // block in progress, and that block waits for the lock.
  FlushPendingRestart();
  return kVst3ResultOk;
}

// Collects the stream until it reports an error or delivers nothing. A state of 10000 bytes may
// come as 4096, 4096 and 1808, followed by an empty read that ends it. False means too many bytes,
// an impossible count or a buffer that could not grow.
bool IEffectVST3::ReadStream(Vst3Stream* stream, IChunkBuffer& into)
{
  into.Clear();
  unsigned char piece[kStreamPiece];
  for (;;)
  {
    int32_t got = 0;
    const Vst3Result result = stream->read(piece, kStreamPiece, &got);
    // The count comes from the host and is used as a length into `piece`, so it is checked before
    // any use.
    if (got < 0 || got > kStreamPiece)
      return false;
    if (got > 0 && (into.Size() + got > kMaxStateBytes || !into.PutBytes(piece, got)))
      return false;
    // An error is treated as the end and the bytes so far are kept; whether they form a whole
    // state is decided by ReadStateChunk.
    if (result != kVst3ResultOk || got == 0)
      return true;
  }
}

Vst3Result IEffectVST3::ApplyStateFromStream(Vst3Stream* stream)
{
  if (!stream)
    return kVst3InvalidArgument;
  // The whole stream is read before the lock is taken, so a slow host stream does not hold up a
  // block.
  IChunkBuffer bytes;
  if (!ReadStream(stream, bytes))
    return kVst3ResultFalse;
  // The same bytes as the VST 2 chunk: the core refuses anything malformed before a value changes.
  IScopedLock lock(mProduct->Lock());
  if (!mProduct->ReadStateChunk(bytes.Bytes(), bytes.Size()))
    return kVst3ResultFalse;
  // Values set before the load would otherwise be applied by the next block, on top of the loaded
  // state.
  DropPendingValues();
  return kVst3ResultOk;
}

Vst3Result IEffectVST3::SetComponentState(Vst3Stream* state)
{
  const Vst3Result result = ApplyStateFromStream(state);
  // ApplyStateFromStream has released its lock by now, as the restart request requires.
  FlushPendingRestart();
  return result;
}

Vst3Result IEffectVST3::GetComponentState(Vst3Stream* state)
{
  if (!state)
    return kVst3InvalidArgument;
  // Also guards mStateChunk, which is shared by all calls, and so is held until the last byte is
  // written.
  IScopedLock lock(mProduct->Lock());
  if (!mProduct->WriteStateChunk(mStateChunk))
    return kVst3OutOfMemory;
  const unsigned char* bytes = mStateChunk.Bytes();
  // The stream may take less than it is offered: if 4096 of 5000 bytes go out, the next turn
  // offers the remaining 904.
  for (int done = 0, size = mStateChunk.Size(); done < size;)
  {
    int32_t written = 0;
    const Vst3Result result =
        state->write(const_cast<unsigned char*>(bytes + done), static_cast<int32_t>(size - done), &written);
    // A write of nothing counts as failure, or the loop would not end; a count above what was
    // offered would move past the end.
    if (result != kVst3ResultOk || written <= 0 || written > size - done)
      return kVst3ResultFalse;
    done += written;
  }
  return kVst3ResultOk;
}

// ---- Vst3AudioProcessor ----

int IEffectVST3::ChannelsOf(Vst3SpeakerArrangement arrangement) const
{
  // Anything but mono and stereo gives -1, which setBusArrangements refuses.
  return arrangement == kVst3ArrMono ? 1 : arrangement == kVst3ArrStereo ? 2 : -1;
}

// Connects the first channels and disconnects the rest: with two product inputs and a mono host,
// input 0 is connected and one input from index 1 is not. The caller holds the lock and has had
// the pair approved by LegalIO.
void IEffectVST3::ApplyChannelCount(int inputs, int outputs)
{
  IEffectBase& p = *mProduct;
  p.SetInputConnections(0, inputs, true);
  p.SetInputConnections(inputs, p.InputCount() - inputs, false);
  p.SetOutputConnections(0, outputs, true);
  p.SetOutputConnections(outputs, p.OutputCount() - outputs, false);
  mInputChannels = inputs;
  mOutputChannels = outputs;
}

Vst3Result VST3_CALL IEffectVST3::setBusArrangements(Vst3SpeakerArrangement* inputs, int32_t numIns,
                                                     Vst3SpeakerArrangement* outputs, int32_t numOuts)
{
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
    return kVst3ResultFalse;
  const int in = ChannelsOf(inputs[0]);
  const int out = ChannelsOf(outputs[0]);
  IScopedLock lock(mProduct->Lock());
  // A refusal changes nothing; the host can ask getBusArrangement for the arrangement still in
  // force.
  if (in < 0 || out < 0 || !mProduct->LegalIO(in, out))
    return kVst3ResultFalse;
  ApplyChannelCount(in, out);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getBusArrangement(Vst3BusDirection dir, int32_t index,
                                                    Vst3SpeakerArrangement& arrangement)
{
  if (index != 0 || (dir != kVst3Input && dir != kVst3Output))
    return kVst3InvalidArgument;
  IScopedLock lock(mProduct->Lock());
  const int channels = dir == kVst3Input ? mInputChannels : mOutputChannels;
  arrangement = channels == 1 ? kVst3ArrMono : kVst3ArrStereo;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::canProcessSampleSize(int32_t symbolicSampleSize)
{
  return symbolicSampleSize == kVst3Sample32 || symbolicSampleSize == kVst3Sample64 ? kVst3ResultOk
                                                                                    : kVst3ResultFalse;
}

uint32_t VST3_CALL IEffectVST3::getLatencySamples()
{
  const int latency = mProduct->Latency();
  // A negative latency cast to unsigned would read as billions of samples, so it is reported as 0.
  return latency > 0 ? static_cast<uint32_t>(latency) : 0;
}

Vst3Result VST3_CALL IEffectVST3::setupProcessing(Vst3ProcessSetup& setup)
{
  // Checked first, so a refused setup leaves rate and block size untouched.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kVst3ResultOk)
    return kVst3ResultFalse;
  {
    IScopedLock lock(mProduct->Lock());
    // A rate of zero, below zero or not a number cannot design a filter; the last one stays.
    if (std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0)
      mProduct->StoreSampleRate(setup.sampleRate);
    mProduct->ApplyBlockSize(setup.maxSamplesPerBlock);
    // Last, so that it works from the rate and block size just stored.
    mProduct->PrepareProcessing();
  }
  FlushPendingRestart();
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::setProcessing(Vst3Bool state)
{
  IScopedLock lock(mProduct->Lock());
  // setParamNormalized reads this to decide whether an automatable value waits for a block or is
  // applied at once.
  mProcessing = state != 0;
  // Blocks stop coming: what waits for one takes effect now.
  if (!mProcessing)
    TakePendingValues(nullptr);
  return kVst3ResultOk;
}

// The product's latency is the only time its sound needs beyond the input's end.
uint32_t VST3_CALL IEffectVST3::getTailSamples() { return getLatencySamples(); }

Vst3Result VST3_CALL IEffectVST3::process(Vst3ProcessData& data)
{
  if (data.symbolicSampleSize == kVst3Sample32)
    return ProcessWithSamples<float>(data);
  if (data.symbolicSampleSize == kVst3Sample64)
    return ProcessWithSamples<double>(data);
  return kVst3InvalidArgument;
}

// Leaves the cursor on the first readable point from `next` on, with its offset and value filled
// in, and passes over points the host fails to deliver. False means the queue is used up, with
// `next` equal to `count`.
bool IEffectVST3::ReadNextPoint(QueueCursor& cursor)
{
  for (; cursor.next < cursor.count; ++cursor.next)
    if (cursor.queue->getPoint(cursor.next, cursor.offset, cursor.value) == kVst3ResultOk)
      return true;
  return false;
}

// Applies each point due at or before `position` and returns the nearest later offset, or `frames`
// if there is none. With 512 frames and points at 0 and 128, the call at 0 applies the first and
// returns 128; the call at 128 applies the second and returns 512. The result is always beyond
// `position` while frames remain, so no piece is empty.
int32_t IEffectVST3::ApplyPointsUpTo(int32_t position, int32_t frames, Vst3ProcessData& data)
{
  int32_t next = frames;
  for (int i = 0; i < mCursorCount; ++i)
  {
    QueueCursor& cursor = mCursors[i];
    while (cursor.next < cursor.count)
    {
      // At the end of the block this test is switched off, so points with an offset past the last
      // frame still take effect instead of being lost.
      if (position < frames && cursor.offset > position)
      {
        next = cursor.offset < next ? cursor.offset : next;
        break;
      }
      // True only after a program was loaded. Points applied at the end are reported on the last
      // frame; in a block without frames that gives -1, which ReportProgramValues raises to 0.
      if (ApplyParamValue(cursor.id, cursor.value))
        ReportProgramValues(data, position < frames ? position : frames - 1);
      ++cursor.next;
      // The result is not needed: a used-up queue fails the loop's own test.
      ReadNextPoint(cursor);
    }
  }
  return next;
}

template <typename Sample>
void IEffectVST3::ProcessPieces(Vst3ProcessData& data, Sample** inputs, Sample** outputs, int hostOutputs)
{
  const int32_t frames = data.numSamples > 0 ? data.numSamples : 0;
  Sample* pieceIn[kMaxChannels];
  Sample* pieceOut[kMaxChannels];
  // Points are applied before the end is tested, so the last pass at `position == frames` delivers
  // leftovers and a block of zero frames still changes parameters. A single point at 128 in 512
  // frames gives pieces of 128 and 384 frames.
  for (int32_t position = 0;;)
  {
    const int32_t next = ApplyPointsUpTo(position, frames, data);
    if (position >= frames)
      break;
    if (inputs && outputs)
    {
      // `inputs` must hold at least mInputChannels pointers; ProcessWithSamples makes sure of it,
      // whether it passes the host's inputs or its outputs.
      for (int j = 0; j < mInputChannels; ++j)
        pieceIn[j] = inputs[j] + position;
      for (int j = 0; j < hostOutputs; ++j)
        pieceOut[j] = outputs[j] + position;
      RunPiece(*mProduct, pieceIn, pieceOut, next - position, hostOutputs);
    }
    position = next;
  }
}

template <typename Sample>
Vst3Result IEffectVST3::ProcessWithSamples(Vst3ProcessData& data)
{
  IScopedLock lock(mProduct->Lock());
  ProcessScope scope;
  // Belongs to the host and is good for this call only. Outside a block the position, tempo and
  // time signature queries find null and answer zero.
  mContext = data.processContext;

  Vst3ParameterChanges* changes = data.inputParameterChanges;
  // Before the queues, so that waiting values are in place when the block's own points arrive.
  TakePendingValues(changes);
  mCursorCount = 0;
  const int32_t queues = changes ? changes->getParameterCount() : 0;
  for (int32_t q = 0; q < queues; ++q)
  {
    Vst3ParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    QueueCursor cursor = {queue, queue->getParameterId(), queue->getPointCount(), 0, 0, 0.0};
    // A queue without a readable point takes up no cursor.
    if (!ReadNextPoint(cursor))
      continue;
    if (mCursorCount < kMaxQueues)
      mCursors[mCursorCount++] = cursor;
    else
    {
      // No cursor is left for this queue, so only its final point counts and it applies before the
      // first frame: of 5 points, the one at index 4.
      cursor.next = cursor.count - 1;
      if (ReadNextPoint(cursor))
        ApplyParamValue(cursor.id, cursor.value);
    }
  }

  const int frames = data.numSamples > 0 ? data.numSamples : 0;
  Sample* outputs[kMaxChannels];
  Sample* inputs[kMaxChannels];
  const int hostOutputs = HostChannels(data.outputs, data.numOutputs, outputs, kMaxChannels);
  const int hostInputs = HostChannels(data.inputs, data.numInputs, inputs, kMaxChannels);
  // The outputs are declared as carrying sound, whatever flags the host left there.
  if (data.outputs && data.numOutputs > 0)
    data.outputs[0].silenceFlags = 0;
  Vst3Result result = kVst3ResultOk;
  // Missing inputs can be borne only if there are enough outputs to stand in for them: two inputs
  // missing with one output is refused. A broken bus, counted as -1, falls short of any channel
  // count.
  if (hostOutputs < mOutputChannels || (hostInputs < mInputChannels && hostOutputs < mInputChannels))
  {
    // Without the buffers the arrangement promised there is nothing sound to write into: what
    // there is stays silent, and the parameter changes still take effect.
    if (hostOutputs > 0)
      Silence(outputs, hostOutputs, frames);
    ProcessPieces<Sample>(data, nullptr, nullptr, 0);
    // A block without frames needs no buffers; hosts use it to pass on parameter changes alone.
    result = frames > 0 ? kVst3InvalidArgument : kVst3ResultOk;
  }
  else
  {
    Sample** source = inputs;
    if (hostInputs < mInputChannels)
    {
      // A missing input (a bus the host deactivated) is silence; the core reads every input
      // before it writes an output, so the cleared outputs can stand in for it.
      Silence(outputs, hostOutputs, frames);
      source = outputs;
    }
    ProcessPieces<Sample>(data, source, outputs, hostOutputs);
  }
  mContext = nullptr;
  return result;
}

// Writes the values a freshly loaded program brought into the host's output queues, so that its
// controls follow. Without output changes from the host nothing is reported.
void IEffectVST3::ReportProgramValues(Vst3ProcessData& data, int32_t offset)
{
  Vst3ParameterChanges* changes = data.outputParameterChanges;
  if (!changes)
    return;
  for (int i = 0, n = mProduct->ParamCount(); i < n; ++i)
  {
    // A program leaves the instance's settings as they are.
    if (!mProduct->IsProgramParam(i))
      continue;
    int32_t index = 0;
    const Vst3ParamId id = static_cast<Vst3ParamId>(i);
    // The host may decline to give a queue; that parameter is then left out.
    if (Vst3ParamValueQueue* queue = changes->addParameterData(id, index))
      queue->addPoint(offset < 0 ? 0 : offset, mProduct->Param(i)->ToNormalized(), index);
  }
}

// ---- Parameters ----

int IEffectVST3::ProgramForValue(Vst3ParamValue value) const
{
  const int n = ProgramCount();
  // With one program or none there is no step to divide by, and every value means program 0.
  if (n <= 1)
    return 0;
  // Rounds to the nearest program: of 8, the value 0.5 gives 0.5 * 7 + 0.5 = 4. ValueForProgram(4)
  // is 4/7, and the rounding brings it back to 4 even if the product falls slightly short.
  const int program = static_cast<int>(std::floor(value * (n - 1) + 0.5));
  return program < 0 ? 0 : program >= n ? n - 1 : program;
}

Vst3ParamValue IEffectVST3::ValueForProgram(int program) const
{
  const int n = ProgramCount();
  return n <= 1 ? 0.0 : static_cast<double>(program) / (n - 1);
}

// The one place where a value reaches the product, whether from a queue, a pending slot or the
// controller. The caller holds the plug-in lock. True means a program was loaded and many values
// changed at once; an unknown id is ignored.
bool IEffectVST3::ApplyParamValue(Vst3ParamId id, Vst3ParamValue value)
{
  double x;
  if (!UsableNormalized(value, x))
    return false;
  if (IsProductParam(id))
  {
    const int index = static_cast<int>(id);
    if (IEditorView* editor = mProduct->Editor())
      editor->ShowParamValue(index, x, true);
    mProduct->Param(index)->SetFromNormalized(x);
    mProduct->NoteValuesEdited();
    // After the parameter has its new value, since the product reacts to what is stored.
    mProduct->ParamChanged(index);
    return false;
  }
  if (id == kProgramParamId)
  {
    // Must precede the load, or edits made to the current program would be lost when leaving it.
    mProduct->KeepEditsInCurrentPreset();
    return mProduct->LoadPreset(ProgramForValue(x));
  }
  if (id == kBypassParamId)
    mProduct->SetBypassed(x >= 0.5);
  return false;
}

void IEffectVST3::LoadProgramFromController(int program)
{
  {
    IScopedLock lock(mProduct->Lock());
    mProduct->KeepEditsInCurrentPreset();
    if (!mProduct->LoadPreset(program))
      return;
    // Clears parameter values still waiting from before, which would otherwise override the new
    // program in the next block.
    DropPendingValues();
  }
  // The host learns the program's values as edits: a restart request from inside this call
  // would have it read them back while it is still setting the program, which some hosts do
  // not survive.
  for (int i = 0, n = mProduct->ParamCount(); i < n; ++i)
  {
    if (!mProduct->IsProgramParam(i))
      continue;
    // Each value is a complete gesture, and the lock is already released, since the handler runs
    // host code.
    BeginHostGesture(i);
    PerformEdit(i, mProduct->Param(i)->ToNormalized());
    EndHostGesture(i);
  }
}

// Component and controller are one object here, so the component's state is simply applied again.
Vst3Result VST3_CALL IEffectVST3::setComponentState(Vst3Stream* state) { return SetComponentState(state); }

// The controller has no state of its own; everything is in the component's, so this succeeds
// without reading.
Vst3Result IEffectVST3::SetControllerState(Vst3Stream*) { return kVst3ResultOk; }

Vst3Result IEffectVST3::GetControllerState(Vst3Stream*) { return kVst3ResultOk; }

// The product's parameters come first, then bypass, then the program selector: with 10 parameters,
// bypass is at index 10 and the program at 11.
int32_t VST3_CALL IEffectVST3::getParameterCount() { return mProduct->ParamCount() + 2; }

Vst3Result VST3_CALL IEffectVST3::getParameterInfo(int32_t paramIndex, Vst3ParameterInfo& info)
{
  const int count = mProduct->ParamCount();
  if (paramIndex < 0 || paramIndex > count + 1)
    return kVst3InvalidArgument;
  // Fields not set below stay zero, which makes bypass default to off.
  std::memset(&info, 0, sizeof info);
  info.unitId = kVst3RootUnitId;
  if (paramIndex == count)
  {
    info.id = kBypassParamId;
    CopyToUtf16(info.title, 128, kBypassParamName);
    CopyToUtf16(info.shortTitle, 128, kBypassParamName);
    info.stepCount = 1;
    info.flags = Vst3ParameterInfo::kIsBypass | Vst3ParameterInfo::kIsList | Vst3ParameterInfo::kCanAutomate;
    return kVst3ResultOk;
  }
  if (paramIndex == count + 1)
  {
    info.id = kProgramParamId;
    CopyToUtf16(info.title, 128, kProgramParamName);
    CopyToUtf16(info.shortTitle, 128, kProgramParamName);
    // Counts steps, not choices: 8 programs are 7 steps.
    info.stepCount = ProgramCount() > 1 ? ProgramCount() - 1 : 0;
    info.defaultNormalizedValue = 0.0;
    info.flags = Vst3ParameterInfo::kIsProgramChange | Vst3ParameterInfo::kIsList | Vst3ParameterInfo::kCanAutomate;
    return kVst3ResultOk;
  }
  const IParameter& param = *mProduct->Param(paramIndex);
  info.id = static_cast<Vst3ParamId>(paramIndex);
  CopyToUtf16(info.title, 128, param.NameText());
  CopyToUtf16(info.shortTitle, 128, param.NameText());
  CopyToUtf16(info.units, 128, param.UnitText());
  info.flags = mProduct->IsAutomatable(paramIndex) ? Vst3ParameterInfo::kCanAutomate : 0;
  if (param.Kind() == Enumerated)
  {
    // A range from 0 to 0.3 in steps of 0.1 divides to just under 3; adding a half before rounding
    // down still gives 3 steps, four choices.
    info.stepCount = static_cast<int32_t>(std::floor((param.Max() - param.Min()) / param.Step() + 0.5));
    info.flags |= Vst3ParameterInfo::kIsList;
  }
  info.defaultNormalizedValue = param.ToNormalized(param.DefaultValue());
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getParamStringByValue(Vst3ParamId id, Vst3ParamValue valueNormalized,
                                                        Vst3String128 string)
{
  double x;
  if (!string || !UsableNormalized(valueNormalized, x))
    return kVst3InvalidArgument;
  char text[IPresetSlot::kNameSize];
  if (IsProductParam(id))
  {
    // Formats the value asked about, not the current one, so the host can label any point of an
    // automation curve.
    const IParameter& param = *mProduct->Param(static_cast<int>(id));
    param.FormatValue(param.ValueForNormalized(x), false, text);
  }
  else if (id == kProgramParamId)
  {
    // Held until the name is copied, since presets can change under it.
    IScopedLock lock(mProduct->Lock());
    CopyBounded(text, sizeof text, mProduct->PresetName(ProgramForValue(x)));
  }
  else if (id == kBypassParamId)
    CopyBounded(text, sizeof text, kBypassTexts[x >= 0.5 ? 1 : 0]);
  else
    return kVst3InvalidArgument;
  CopyToUtf16(string, 128, text);
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getParamValueByString(Vst3ParamId id, Vst3Char* string,
                                                        Vst3ParamValue& valueNormalized)
{
  if (!string)
    return kVst3InvalidArgument;
  char text[IPresetSlot::kNameSize];
  CopyToUtf8(text, sizeof text, string, 128);
  if (id == kProgramParamId)
  {
    IScopedLock lock(mProduct->Lock());
    // If several programs share a name, the first one is taken.
    for (int p = 0, n = ProgramCount(); p < n; ++p)
      if (std::strcmp(mProduct->PresetName(p), text) == 0)
      {
        valueNormalized = ValueForProgram(p);
        return kVst3ResultOk;
      }
    return kVst3ResultFalse;
  }
  if (id == kBypassParamId)
  {
    for (int v = 0; v < 2; ++v)
      if (std::strcmp(kBypassTexts[v], text) == 0)
      {
        valueNormalized = v;
        return kVst3ResultOk;
      }
    return kVst3ResultFalse;
  }
  if (!IsProductParam(id))
    return kVst3InvalidArgument;
  const IParameter& param = *mProduct->Param(static_cast<int>(id));
  double plain = 0.0;
  // Text the parameter does not understand is refused and leaves the caller's value as it was.
  if (!param.ValueFromTypedText(text, plain))
    return kVst3ResultFalse;
  valueNormalized = param.ToNormalized(plain);
  return kVst3ResultOk;
}

Vst3ParamValue VST3_CALL IEffectVST3::normalizedParamToPlain(Vst3ParamId id, Vst3ParamValue valueNormalized)
{
  double x;
  if (!UsableNormalized(valueNormalized, x))
    return 0.0;
  if (IsProductParam(id))
    return mProduct->Param(static_cast<int>(id))->ValueForNormalized(x);
  // The plain value of the program is its index, and that of bypass 0 or 1; other ids give 0.
  if (id == kProgramParamId)
    return ProgramForValue(x);
  return id == kBypassParamId && x >= 0.5 ? 1.0 : 0.0;
}

Vst3ParamValue VST3_CALL IEffectVST3::plainParamToNormalized(Vst3ParamId id, Vst3ParamValue plainValue)
{
  if (std::isnan(plainValue))
    return 0.0;
  if (IsProductParam(id))
    return mProduct->Param(static_cast<int>(id))->ToNormalized(plainValue);
  // Goes through the index so that the result is a real program: of 8, a plain 2.6 becomes program
  // 3 and returns 3/7, and a plain 20 is held to program 7 and returns 1.0.
  if (id == kProgramParamId)
    return ValueForProgram(ProgramForValue(ProgramCount() > 1 ? plainValue / (ProgramCount() - 1) : 0.0));
  return id == kBypassParamId && plainValue >= 0.5 ? 1.0 : 0.0;
}

Vst3ParamValue VST3_CALL IEffectVST3::getParamNormalized(Vst3ParamId id)
{
  // A value still waiting wins over the product's, so a host that sets a value and reads it back
  // sees what it set even before a block has run.
  const int slot = PendingSlot(id);
  const double pending = slot >= 0 ? mPending[slot].load() : std::nan("");
  if (!std::isnan(pending))
    return pending;
  if (IsProductParam(id))
    return mProduct->Param(static_cast<int>(id))->ToNormalized();
  if (id == kProgramParamId)
    return ValueForProgram(mProduct->CurrentPreset());
  return id == kBypassParamId && mProduct->Bypassed() ? 1.0 : 0.0;
}

Vst3Result VST3_CALL IEffectVST3::setParamNormalized(Vst3ParamId id, Vst3ParamValue value)
{
  double x;
  if (!UsableNormalized(value, x))
    return kVst3InvalidArgument;
  const int slot = PendingSlot(id);
  // The program is loaded at once, even while blocks run. It takes the lock itself and calls the
  // host after releasing it, so none may be held here.
  if (id == kProgramParamId)
    LoadProgramFromController(ProgramForValue(x));
  else if (slot < 0)
    return kVst3InvalidArgument;
  else if (mProcessing && (id == kBypassParamId || mProduct->IsAutomatable(static_cast<int>(id))))
  {
    // The slot is filled before the flag is raised, and TakePendingValues clears the flag before
    // it empties the slots. A value arriving in between is thus either taken straight away or
    // announced again for the next block.
    mPending[slot] = x;
    mAnyPending = true;
    // Only the display needs the lock; the value is already deposited. Bypass has no slot in the
    // editor and is not shown.
    IScopedLock lock(mProduct->Lock());
    if (IEditorView* editor = IsProductParam(id) ? mProduct->Editor() : nullptr)
      editor->ShowParamValue(static_cast<int>(id), x, true);
  }
  else
  {
    IScopedLock lock(mProduct->Lock());
    ApplyParamValue(id, x);
  }
  FlushPendingRestart();
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::setComponentHandler(Vst3ComponentHandler* handler)
{
  if (handler == mHandler)
    return kVst3ResultOk;
  // Null is allowed and detaches the host.
  if (handler)
    handler->addRef();
  Vst3ComponentHandler* old = mHandler;
  // Replaced before the old handler is released, so anything its release sets off meets the new
  // one.
  mHandler = handler;
  if (old)
    old->release();
  // A latency change noted while no handler was set can go out now.
  FlushPendingRestart();
  return kVst3ResultOk;
}

Vst3View* VST3_CALL IEffectVST3::createView(Vst3IdString name)
{
  IEditorView* editor = mProduct->Editor();
  if (!name || std::strcmp(name, kVst3EditorViewType) != 0 || !editor || !editor->SupportsWindow())
    return nullptr;
  // The view's first reference goes to the caller, who must release it. It is not the attached
  // view until the host gives it a window.
  return IEditorVST3::Create(this);
}

void IEffectVST3::ViewRemoved(IEditorVST3* view)
{
  // Another view's removal must not clear the link of the one that is attached.
  if (mAttachedView == view)
    mAttachedView = nullptr;
}

int IEffectVST3::PendingSlot(Vst3ParamId id) const
{
  // PendingId is the inverse for valid slots. The program selector gets -1 like an unknown id, as
  // it does not wait for a block.
  if (IsProductParam(id))
    return static_cast<int>(id);
  return id == kBypassParamId ? mProduct->ParamCount() : -1;
}

Vst3ParamId IEffectVST3::PendingId(int slot) const
{
  return slot < mProduct->ParamCount() ? static_cast<Vst3ParamId>(slot) : kBypassParamId;
}

void IEffectVST3::TakePendingValues(Vst3ParameterChanges* changes)
{
  // Cheap way out for the usual block in which nothing waits.
  if (!mAnyPending.exchange(false))
    return;
  const int32_t queues = changes ? changes->getParameterCount() : 0;
  for (int slot = 0, n = mProduct->ParamCount() + 1; slot < n; ++slot)
  {
    // Reading and emptying the slot is one step, so a value set at the same moment is not wiped
    // unseen.
    const double value = mPending[slot].exchange(std::nan(""));
    if (std::isnan(value))
      continue;
    const Vst3ParamId id = PendingId(slot);
    bool queued = false;
    for (int32_t q = 0; q < queues && !queued; ++q)
    {
      Vst3ParamValueQueue* queue = changes->getParameterData(q);
      // If the host's own queues carry this parameter in the same block, the waiting value is
      // dropped in favour of their timed points.
      queued = queue && queue->getParameterId() == id && queue->getPointCount() > 0;
    }
    if (!queued)
      ApplyParamValue(id, value);
  }
}

void IEffectVST3::DropPendingValues()
{
  // Stops short of the last slot: a waiting bypass is kept, as it was not replaced by the load.
  // mAnyPending may stay raised; the next take then finds empty slots and passes over them.
  for (int slot = 0, n = mProduct->ParamCount(); slot < n; ++slot)
    mPending[slot] = std::nan("");
}

// ---- Vst3UnitInfo ----

int32_t VST3_CALL IEffectVST3::getUnitCount() { return 1; }

Vst3Result VST3_CALL IEffectVST3::getUnitInfo(int32_t unitIndex, Vst3UnitRecord& info)
{
  if (unitIndex != 0)
    return kVst3InvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kVst3RootUnitId;
  info.parentUnitId = kVst3NoParentUnitId;
  CopyToUtf16(info.name, 128, kRootUnitName);
  // Ties the program list to the single root unit, which every parameter also names as its own.
  info.programListId = kProgramListId;
  return kVst3ResultOk;
}

int32_t VST3_CALL IEffectVST3::getProgramListCount() { return 1; }

Vst3Result VST3_CALL IEffectVST3::getProgramListInfo(int32_t listIndex, Vst3ProgramListInfo& info)
{
  if (listIndex != 0)
    return kVst3InvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kProgramListId;
  CopyToUtf16(info.name, 128, kProgramListName);
  info.programCount = ProgramCount();
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getProgramName(Vst3ProgramListId listId, int32_t programIndex, Vst3String128 name)
{
  if (listId != kProgramListId || programIndex < 0 || programIndex >= ProgramCount() || !name)
    return kVst3InvalidArgument;
  // Covers the copy of the name out of the product.
  IScopedLock lock(mProduct->Lock());
  CopyToUtf16(name, 128, mProduct->PresetName(programIndex));
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::getProgramInfo(Vst3ProgramListId, int32_t, const char*, Vst3String128)
{
  return kVst3ResultFalse;
}

Vst3Result VST3_CALL IEffectVST3::hasProgramPitchNames(Vst3ProgramListId, int32_t) { return kVst3ResultFalse; }

Vst3Result VST3_CALL IEffectVST3::getProgramPitchName(Vst3ProgramListId, int32_t, int16_t, Vst3String128)
{
  return kVst3ResultFalse;
}

Vst3UnitId VST3_CALL IEffectVST3::getSelectedUnit() { return kVst3RootUnitId; }

Vst3Result VST3_CALL IEffectVST3::selectUnit(Vst3UnitId unitId)
{
  return unitId == kVst3RootUnitId ? kVst3ResultOk : kVst3InvalidArgument;
}

Vst3Result VST3_CALL IEffectVST3::getUnitByBus(Vst3MediaType, Vst3BusDirection, int32_t, int32_t, Vst3UnitId& unitId)
{
  // Every bus belongs to the only unit there is.
  unitId = kVst3RootUnitId;
  return kVst3ResultOk;
}

Vst3Result VST3_CALL IEffectVST3::setUnitProgramData(int32_t, int32_t, Vst3Stream*) { return kVst3NotImplemented; }

// ---- IEffectHost ----

void IEffectVST3::BeginHostGesture(int index)
{
  // Without a handler the editor still works; the host just does not hear of the gesture.
  if (mHandler)
    mHandler->beginEdit(static_cast<Vst3ParamId>(index));
}

void IEffectVST3::PerformEdit(int index, double normalised)
{
  if (mHandler)
    mHandler->performEdit(static_cast<Vst3ParamId>(index), normalised);
}

void IEffectVST3::ReportParamToHost(int index, double normalised)
{
  PerformEdit(index, normalised);
  // The core reports an editor's edit after it released the lock.
  FlushPendingRestart();
}

void IEffectVST3::EndHostGesture(int index)
{
  if (mHandler)
    mHandler->endEdit(static_cast<Vst3ParamId>(index));
}

int IEffectVST3::HostSamplePosition()
{
  if (!mContext || mContext->projectTimeSamples < 0)
    return 0;
  // Truncated to 32 bits as the VST 2 build's: positions past 2^31 samples wrap.
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(mContext->projectTimeSamples)));
}

double IEffectVST3::HostTempo()
{
  // Zero stands for an unknown tempo. The negated comparison catches NaN as well as negative
  // values, and the finite test catches infinity.
  if (!mContext || !(mContext->state & Vst3ProcessContext::kTempoValid) || !(mContext->tempo >= 0.0) ||
      !std::isfinite(mContext->tempo))
    return 0.0;
  return mContext->tempo;
}

void IEffectVST3::HostTimeSignature(int& numerator, int& denominator)
{
  // Set first, so the caller gets 0/0 when there is no context or its signature is marked invalid.
  numerator = 0;
  denominator = 0;
  if (mContext && (mContext->state & Vst3ProcessContext::kTimeSigValid) && mContext->timeSigNumerator >= 0 &&
      mContext->timeSigDenominator >= 0)
  {
    numerator = mContext->timeSigNumerator;
    denominator = mContext->timeSigDenominator;
  }
}

HostKind IEffectVST3::QueryHost()
{
  // Asked before initialize has named the host, the product settles on a kind from an empty name.
  if (mProduct->GetHostKind() == kHostNotAsked)
    mProduct->SetHost("", 0);
  return mProduct->GetHostKind();
}

void IEffectVST3::EditorAttached(IEditorView*) {}

void IEffectVST3::UpdateEditorRect(int width, int height)
{
  // With no view attached there is no window to resize; a later one learns the size from getSize.
  if (mAttachedView)
    mAttachedView->RequestSize(width, height);
}

// May arrive in the middle of a block with the lock held, so it only leaves a note. The number is
// not kept, since getLatencySamples reads it from the product.
void IEffectVST3::LatencyChanged(int) { mLatencyRestartPending = true; }

void IEffectVST3::FlushPendingRestart()
{
  // The flag is cleared last: inside a block or without a handler the request stays owed for a
  // later call. Several changes before that are merged into one restart.
  if (tInProcess || !mHandler || !mLatencyRestartPending.exchange(false))
    return;
  mHandler->restartComponent(kVst3LatencyChanged);
}

// No event bus is offered, so MIDI from the product is refused.
bool IEffectVST3::SendMidiToHost(const IMidiMessage&) { return false; }

bool IEffectVST3::SendMidiListToHost(const GrowBuffer&) { return false; }
