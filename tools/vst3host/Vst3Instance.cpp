/*
 * Drives one plug-in instance through its life: Create makes and joins the component and
 * controller, Prepare sets the audio format and activates, Process plays audio in blocks, and
 * Release and Destroy undo these in reverse. Parameter values reach the processor from three
 * sources, namely values set by the host, edits performed by the controller and changes scheduled
 * by frame, which Process merges into each block's change list. Prepare has to succeed before
 * Process, because it fixes the channel count, sample format and rate that Process uses. Failures
 * leave their reason in mError.
 */
#include "Vst3Instance.h"

#include <algorithm>

namespace
{
// Asks an object for another of its interfaces, giving null when the object is null or refuses. A
// non-null result carries a reference that must be given back through Drop.
template <class Interface>
Interface* Query(Vst3Unknown* object)
{
  void* out = nullptr;
  if (!object || object->queryInterface(Interface::kIid.bytes, &out) != kVst3ResultOk)
    return nullptr;
  return static_cast<Interface*>(out);
}

// Takes the pointer by reference and clears it, so dropping the same member twice releases it
// once.
template <class Interface>
void Drop(Interface*& object)
{
  if (object)
    object->release();
  object = nullptr;
}
} // namespace

Vst3Instance::~Vst3Instance()
{
  Destroy();
}

bool Vst3Instance::Fail(const std::string& why)
{
  // Destroy tears down whatever Create had built so far, so a failed Create leaves no half-made
  // instance.
  mError = why;
  Destroy();
  return false;
}

bool Vst3Instance::Create(Vst3PluginFactory* factory, const char* cid)
{
  Destroy();
  void* made = nullptr;
  if (factory->createInstance(cid, Vst3Component::kIid.bytes, &made) != kVst3ResultOk || !made)
    return Fail("the factory made no component");
  mComponent = static_cast<Vst3Component*>(made);
  if (mComponent->initialize(&mHost) != kVst3ResultOk)
  {
    // Dropped here so that Destroy finds no component and does not call terminate on one that
    // never initialised.
    Drop(mComponent);
    return Fail("the component did not initialise");
  }
  mProcessor = Query<Vst3AudioProcessor>(mComponent);
  if (!mProcessor)
    return Fail("the component is no audio processor");

  // A plug-in may implement both halves in one object, so the component is asked first. Only if it
  // is no controller is a separate one made from the class id it names. Without either, Create
  // still succeeds and mController stays null.
  mController = Query<Vst3EditController>(mComponent);
  if (!mController)
  {
    Vst3Tuid controllerId = {};
    if (mComponent->getControllerClassId(controllerId) == kVst3ResultOk &&
        factory->createInstance(controllerId, Vst3EditController::kIid.bytes, &made) == kVst3ResultOk && made)
    {
      mController = static_cast<Vst3EditController*>(made);
      mSplit = true;
      // Remembered so that Destroy terminates a separate controller only after a successful
      // initialize.
      mControllerInitialized = mController->initialize(&mHost) == kVst3ResultOk;
      if (!mControllerInitialized)
        return Fail("the edit controller did not initialise");
      mComponentConnection = Query<Vst3ConnectionPoint>(mComponent);
      mControllerConnection = Query<Vst3ConnectionPoint>(mController);
      if (mComponentConnection && mControllerConnection)
      {
        // The halves are joined in both directions, and only when both offer a connection point.
        mComponentConnection->connect(mControllerConnection);
        mControllerConnection->connect(mComponentConnection);
      }
    }
  }
  if (mController)
  {
    mController->setComponentHandler(&mHandler);
    // As hosts do: the controller starts from what the component holds.
    std::vector<unsigned char> state;
    if (SaveState(state))
    {
      MemoryStream stream(state);
      mController->setComponentState(&stream);
    }
  }
  return true;
}

void Vst3Instance::Destroy()
{
  // Processing has to stop before the connections and interfaces it may use are taken away.
  Release();
  if (mComponentConnection && mControllerConnection)
  {
    mComponentConnection->disconnect(mControllerConnection);
    mControllerConnection->disconnect(mComponentConnection);
  }
  Drop(mComponentConnection);
  Drop(mControllerConnection);
  if (mController)
  {
    // The handler is detached before the controller goes, so the controller is told to stop
    // reporting to it.
    mController->setComponentHandler(nullptr);
    // A controller living in the component's own object is not terminated here, since the
    // component's terminate below covers that object; doing both would terminate it twice.
    if (Split() && mControllerInitialized)
      mController->terminate();
  }
  Drop(mController);
  Drop(mProcessor);
  if (mComponent)
    mComponent->terminate();
  Drop(mComponent);
  mSplit = mControllerInitialized = false;
  mPending.clear();
  mSchedule.clear();
}

void Vst3Instance::SetParameter(Vst3ParamId id, Vst3ParamValue value)
{
  if (mController)
    mController->setParamNormalized(id, value);
  // The controller shows the value at once, but the processor gets it only at the start of the
  // next block.
  mPending.emplace_back(id, value);
}

bool Vst3Instance::Prepare(double sampleRate, int maxBlock, bool useDouble, int channels)
{
  // Bus arrangements and setup may only change while the component is inactive, so an earlier
  // activation is undone first.
  Release();
  mSampleRate = sampleRate;
  mUseDouble = useDouble;
  mChannels = channels;
  Vst3SpeakerArrangement arrangement = channels == 1 ? kVst3ArrMono : kVst3ArrStereo;
  Vst3SpeakerArrangement inArrangement = arrangement, outArrangement = arrangement;
  if (mProcessor->setBusArrangements(&inArrangement, 1, &outArrangement, 1) != kVst3ResultOk)
  {
    mError = "the plug-in refuses " + std::to_string(channels) + " channels";
    return false;
  }
  const int32_t size = useDouble ? kVst3Sample64 : kVst3Sample32;
  if (mProcessor->canProcessSampleSize(size) != kVst3ResultOk)
  {
    mError = useDouble ? "the plug-in does not process 64-bit audio" : "the plug-in does not process 32-bit audio";
    return false;
  }
  mComponent->activateBus(kVst3Audio, kVst3Input, 0, 1);
  mComponent->activateBus(kVst3Audio, kVst3Output, 0, 1);
  // maxBlock is the promise made to the plug-in about block length. With a varied seed Process can
  // send up to twice its block argument, so maxBlock has to cover that.
  Vst3ProcessSetup setup = {kVst3Realtime, size, maxBlock, sampleRate};
  if (mProcessor->setupProcessing(setup) != kVst3ResultOk)
  {
    mError = "setupProcessing failed";
    return false;
  }
  if (mComponent->setActive(1) != kVst3ResultOk)
  {
    mError = "setActive failed";
    return false;
  }
  // Set only once activation succeeded, so Release never deactivates what was not activated.
  mActive = true;
  mProcessor->setProcessing(1);
  return true;
}

void Vst3Instance::Release()
{
  if (!mActive)
    return;
  // The reverse of Prepare: processing stops before the component is deactivated.
  mProcessor->setProcessing(0);
  mComponent->setActive(0);
  mActive = false;
}

bool Vst3Instance::Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                           int block, unsigned varySeed)
{
  // The first channel sets the length. The input needs mChannels channels, each at least this
  // long.
  const int frames = in.empty() ? 0 : static_cast<int>(in[0].size());
  const int room = varySeed ? 2 * block : block;
  // Buffers exist in both precisions, but the bus points at only one set, chosen by mUseDouble.
  std::vector<std::vector<float>> fIn(mChannels, std::vector<float>(room)), fOut(mChannels, std::vector<float>(room));
  std::vector<std::vector<double>> dIn(mChannels, std::vector<double>(room)),
    dOut(mChannels, std::vector<double>(room));
  std::vector<float*> fInPtr(mChannels), fOutPtr(mChannels);
  std::vector<double*> dInPtr(mChannels), dOutPtr(mChannels);
  for (int c = 0; c < mChannels; ++c)
  {
    fInPtr[c] = fIn[c].data();
    fOutPtr[c] = fOut[c].data();
    dInPtr[c] = dIn[c].data();
    dOutPtr[c] = dOut[c].data();
  }
  Vst3AudioBusBuffers inBus = {}, outBus = {};
  inBus.numChannels = outBus.numChannels = mChannels;
  if (mUseDouble)
  {
    inBus.channelBuffers64 = dInPtr.data();
    outBus.channelBuffers64 = dOutPtr.data();
  }
  else
  {
    inBus.channelBuffers32 = fInPtr.data();
    outBus.channelBuffers32 = fOutPtr.data();
  }
  Vst3ProcessContext context = {};
  context.state = Vst3ProcessContext::kPlaying | Vst3ProcessContext::kTempoValid | Vst3ProcessContext::kTimeSigValid;
  context.sampleRate = mSampleRate;
  context.tempo = 120.0;
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;
  Vst3ProcessData data = {};
  data.processMode = kVst3Realtime;
  data.symbolicSampleSize = mUseDouble ? kVst3Sample64 : kVst3Sample32;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = &mChanges;
  data.outputParameterChanges = &mOutputChanges;
  data.processContext = &context;

  // The block loop consumes the schedule front to back, so it must be in frame order. The stable
  // sort keeps changes at the same frame in the order they were scheduled, which lets the last one
  // win.
  std::stable_sort(mSchedule.begin(), mSchedule.end(),
                   [](const ScheduledChange& a, const ScheduledChange& b) { return a.frame < b.frame; });
  size_t nextChange = 0;
  unsigned lcg = varySeed;
  out.assign(mChannels, std::vector<double>(frames, 0.0));
  bool ok = true;
  for (int start = 0, n = 0; start < frames && ok; start += n)
  {
    n = block;
    if (varySeed)
    {
      lcg = lcg * 1664525u + 1013904223u;
      // Gives 1 to room frames: with a block of 64, anything from 1 to 128. The sequence depends
      // only on the seed, so a run can be repeated exactly.
      n = 1 + static_cast<int>((lcg >> 8) % static_cast<unsigned>(room));
    }
    // The last block is shortened to the frames left.
    n = std::min(n, frames - start);
    for (int c = 0; c < mChannels; ++c)
      for (int s = 0; s < n; ++s)
      {
        dIn[c][s] = in[c][start + s];
        fIn[c][s] = static_cast<float>(in[c][start + s]);
      }
    mChanges.Clear();
    // All at offset 0, where a later point replaces an earlier one for the same parameter. So a
    // performed edit wins over a pending value, and a change scheduled on the block's first frame
    // wins over both.
    for (const auto& [id, value] : mPending)
      mChanges.Add(id, 0, value);
    // Cleared inside the loop, so values stay queued if the input is empty and no block runs.
    mPending.clear();
    for (const auto& [id, value] : mHandler.performed)
      mChanges.Add(id, 0, value);
    mHandler.performed.clear();
    const size_t firstChange = nextChange;
    for (; nextChange < mSchedule.size() && mSchedule[nextChange].frame < start + n; ++nextChange)
    {
      const ScheduledChange& change = mSchedule[nextChange];
      // The song frame becomes an offset in this block: frame 150 in a block starting at 128 lands
      // at 22. A negative frame is played at offset 0.
      mChanges.Add(change.id, static_cast<int>(std::max<long long>(change.frame - start, 0)), change.value);
    }
    data.numSamples = n;
    // The position counts from the start of this call, so each Process call begins again at 0.
    context.projectTimeSamples = context.continousTimeSamples = start;
    mOutputChanges.Clear();
    ok = mProcessor->process(data) == kVst3ResultOk;
    // The controller shows what the block played, once it is played (as automation reaches a
    // host's editor after the processor).
    for (size_t i = firstChange; mController && i < nextChange; ++i)
      mController->setParamNormalized(mSchedule[i].id, mSchedule[i].value);
    // What the processor reports (meters, values it changed itself) reaches a split controller
    // only through the host.
    for (int32_t q = 0; Split() && q < mOutputChanges.getParameterCount(); ++q)
    {
      Vst3ParamValueQueue* queue = mOutputChanges.getParameterData(q);
      int32_t offset = 0;
      Vst3ParamValue value = 0.0;
      // Only the queue's last point is passed on, as the controller needs just the value the block
      // ended with.
      if (queue->getPointCount() > 0 && queue->getPoint(queue->getPointCount() - 1, offset, value) == kVst3ResultOk)
        mController->setParamNormalized(queue->getParameterId(), value);
    }
    for (int c = 0; c < mChannels; ++c)
      for (int s = 0; s < n; ++s)
        out[c][start + s] = mUseDouble ? dOut[c][s] : static_cast<double>(fOut[c][s]);
  }
  mChanges.Clear();
  // Changes at or beyond the end of the input were never played and are dropped too, not carried
  // into the next call.
  mSchedule.clear();
  if (!ok)
    mError = "process() failed";
  return ok;
}

bool Vst3Instance::SaveState(std::vector<unsigned char>& bytes)
{
  MemoryStream stream;
  // On failure the caller's bytes are left untouched, as they are assigned only after getState
  // succeeds.
  if (!mComponent || mComponent->getState(&stream) != kVst3ResultOk)
    return false;
  bytes = stream.Bytes();
  return true;
}

bool Vst3Instance::LoadState(const std::vector<unsigned char>& bytes, Vst3Result& componentResult)
{
  // Reading moves a stream's position, so each half gets its own stream starting at byte 0.
  MemoryStream forComponent(bytes), forController(bytes);
  componentResult = mComponent->setState(&forComponent);
  // A state the component refuses is not shown to the controller, which keeps the two from
  // disagreeing. The caller gets the exact code in componentResult either way.
  if (componentResult != kVst3ResultOk)
    return false;
  if (mController)
    mController->setComponentState(&forController);
  return true;
}
