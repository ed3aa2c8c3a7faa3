#include "jack/IEffectJack.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{
void Quiet(const char*) {}

// Two channels are a stereo pair (in_l, in_r); any other count is numbered from 1.
std::string PortName(const char* stem, int index, int count)
{
  if (count == 2)
    return std::string(stem) + (index == 0 ? "_l" : "_r");
  return std::string(stem) + "_" + std::to_string(index + 1);
}

// The program a MIDI message selects, or -1 for any other message.
int ProgramChange(const jack_midi_event_t& event, int programs)
{
  if (event.size < 2 || (event.buffer[0] & 0xF0) != 0xC0)
    return -1;
  const int program = event.buffer[1];
  return program < programs ? program : -1;
}

// Connects `from` to `to`; an existing connection counts as made.
bool Connect(jack_client_t* client, const char* from, const char* to)
{
  const int result = jack_connect(client, from, to);
  return result == 0 || result == EEXIST;
}
} // namespace

IEffectJack::IEffectJack(IEffectBase* product, const char* clientName, bool connectPhysical)
  : mProduct(product), mParams(*product), mName(clientName), mConnectPhysical(connectPhysical),
    mInputs(product->InputCount(), nullptr), mOutputs(product->OutputCount(), nullptr),
    mInputBuffers(product->InputCount(), nullptr), mOutputBuffers(product->OutputCount(), nullptr),
    mSliceInputs(product->InputCount(), nullptr), mSliceOutputs(product->OutputCount(), nullptr)
{
  IEffectBase& p = *mProduct;
  // Nothing uses the product yet, so nothing holds its lock while it is waived.
  p.DeclareCallsSerialised();
  p.ConnectHost(this);
  p.SetHost("JACK", 0);
  p.SetInputConnections(0, p.InputCount(), true);
  p.SetOutputConnections(0, p.OutputCount(), true);
  p.ApplyBlockSize(kSliceFrames);
  // The same start as a plug-in host's: every parameter announced, then a rate.
  for (int i = 0, n = p.ParamCount(); i < n; ++i)
    p.ParamChanged(i);
  p.PrepareProcessing();
}

IEffectJack::~IEffectJack()
{
  Close();
  mProduct->ConnectHost(nullptr);
  delete mProduct;
}

IEffectJack::OpenStatus IEffectJack::Open()
{
  if (mClient)
    return OpenStatus::Opened;
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status = static_cast<jack_status_t>(0);
  const int options = JackNoStartServer | JackUseExactName;
  mClient = jack_client_open(mName.c_str(), static_cast<jack_options_t>(options), &status);
  if (!mClient)
  {
    if (status & JackServerFailed)
      return OpenStatus::NoServer;
    return (status & JackNameNotUnique) || NameTaken() ? OpenStatus::NameTaken : OpenStatus::Failed;
  }
  mServerGone.store(false, std::memory_order_relaxed);
  if (!RegisterPorts())
  {
    Close();
    return OpenStatus::Failed;
  }
  jack_set_process_callback(mClient, ProcessCallback, this);
  jack_set_sample_rate_callback(mClient, SampleRateCallback, this);
  jack_set_buffer_size_callback(mClient, BufferSizeCallback, this);
  jack_on_info_shutdown(mClient, ShutdownCallback, this);
  jack_set_port_connect_callback(mClient, PortConnectCallback, this);
  jack_set_port_registration_callback(mClient, PortRegistrationCallback, this);
  jack_set_latency_callback(mClient, LatencyCallback, this);
  mLatency.store(mProduct->Latency() > 0 ? mProduct->Latency() : 0, std::memory_order_relaxed);

  // Prepared here rather than in the first period, and a new server is a new stream: what the
  // last one left in the processing is not heard again.
  mServerRate.store(static_cast<double>(jack_get_sample_rate(mClient)), std::memory_order_relaxed);
  mPeriodFrames.store(static_cast<int>(jack_get_buffer_size(mClient)), std::memory_order_relaxed);
  FollowServerRate();
  mProduct->ClearSignalHistory();
  if (jack_activate(mClient) != 0)
  {
    Close();
    return OpenStatus::Failed;
  }

  if (mConnectPhysical)
  {
    if (!mEverOpened)
      ConnectPhysicalPorts();
    ConnectPending();
  }
  mEverOpened = true;
  return OpenStatus::Opened;
}

// jackd2 refuses a name in use with a bare server error, so the server is asked through a
// client of a name it picks itself.
bool IEffectJack::NameTaken() const
{
  jack_client_t* asker = jack_client_open(mName.c_str(), JackNoStartServer, nullptr);
  if (!asker)
    return false;
  char* uuid = jack_get_uuid_for_client_name(asker, mName.c_str());
  const bool taken = uuid != nullptr;
  jack_free(uuid);
  jack_client_close(asker);
  return taken;
}

bool IEffectJack::RegisterPorts()
{
  const int nIn = static_cast<int>(mInputs.size());
  const int nOut = static_cast<int>(mOutputs.size());
  for (int i = 0; i < nIn; ++i)
    if (!(mInputs[i] = jack_port_register(mClient, PortName("in", i, nIn).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput, 0)))
      return false;
  for (int i = 0; i < nOut; ++i)
    if (!(mOutputs[i] = jack_port_register(mClient, PortName("out", i, nOut).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0)))
      return false;
  mMidiIn = jack_port_register(mClient, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  return mMidiIn != nullptr;
}

void IEffectJack::Close()
{
  if (!mClient)
    return;
  if (!ServerGone())
    jack_deactivate(mClient);
  jack_client_close(mClient);
  // The notification thread has ended with the client: the list is this thread's again.
  for (const Connection& c : mConnections)
    if (std::find(mPending.begin(), mPending.end(), c) == mPending.end())
      mPending.push_back(c);
  mConnections.clear();
  mClient = nullptr;
  std::fill(mInputs.begin(), mInputs.end(), nullptr);
  std::fill(mOutputs.begin(), mOutputs.end(), nullptr);
  mMidiIn = nullptr;
}

void IEffectJack::Maintain()
{
  if (!mClient || ServerGone())
    return;
  if (mPortsAppeared.exchange(false, std::memory_order_acq_rel) && mConnectPhysical)
    ConnectPending();
  if (mLatencyChanged.exchange(false, std::memory_order_acq_rel))
    jack_recompute_total_latencies(mClient);
}

void IEffectJack::LatencyChanged(int samples)
{
  mLatency.store(samples > 0 ? samples : 0, std::memory_order_relaxed);
  mLatencyChanged.store(true, std::memory_order_release);
}

void IEffectJack::ConnectPhysicalPorts()
{
  const struct
  {
    unsigned long direction; // of the physical ports
    std::vector<jack_port_t*>& ours;
    bool oursAreInputs;
  } sides[] = {{JackPortIsOutput, mInputs, true}, {JackPortIsInput, mOutputs, false}};
  for (const auto& side : sides)
  {
    const char** physical =
        jack_get_ports(mClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | side.direction);
    for (size_t i = 0; physical && physical[i] && i < side.ours.size(); ++i)
    {
      const char* ours = jack_port_name(side.ours[i]);
      if (side.oursAreInputs)
        Connect(mClient, physical[i], ours);
      else
        Connect(mClient, ours, physical[i]);
    }
    jack_free(physical);
  }
}

void IEffectJack::ConnectPending()
{
  std::vector<Connection> still;
  for (const Connection& c : mPending)
  {
    jack_port_t* ours = PortNamed(c.ours);
    jack_port_t* peer = jack_port_by_name(mClient, c.peer.c_str());
    bool made = false;
    if (ours && peer)
    {
      const bool input = (jack_port_flags(ours) & JackPortIsInput) != 0;
      made = input ? Connect(mClient, c.peer.c_str(), jack_port_name(ours))
                   : Connect(mClient, jack_port_name(ours), c.peer.c_str());
    }
    if (!made && ours)
      still.push_back(c);
  }
  mPending.swap(still);
}

jack_port_t* IEffectJack::PortNamed(const std::string& shortName) const
{
  std::vector<jack_port_t*> ports(mInputs);
  ports.insert(ports.end(), mOutputs.begin(), mOutputs.end());
  ports.push_back(mMidiIn);
  for (jack_port_t* port : ports)
    if (port && shortName == jack_port_short_name(port))
      return port;
  return nullptr;
}

void IEffectJack::HostTimeSignature(int& numerator, int& denominator)
{
  numerator = 0;
  denominator = 0;
}

// ---- JACK's threads ----

int IEffectJack::ProcessCallback(jack_nframes_t frames, void* self)
{
  static_cast<IEffectJack*>(self)->Process(frames);
  return 0;
}

int IEffectJack::SampleRateCallback(jack_nframes_t rate, void* self)
{
  static_cast<IEffectJack*>(self)->mServerRate.store(static_cast<double>(rate), std::memory_order_relaxed);
  return 0;
}

int IEffectJack::BufferSizeCallback(jack_nframes_t frames, void* self)
{
  static_cast<IEffectJack*>(self)->mPeriodFrames.store(static_cast<int>(frames), std::memory_order_relaxed);
  return 0;
}

void IEffectJack::ShutdownCallback(jack_status_t, const char*, void* self)
{
  static_cast<IEffectJack*>(self)->mServerGone.store(true, std::memory_order_release);
}

// The connections are followed as they change, from the notification thread (never the process
// thread), so the last ones are known even when the server dies a moment later.
void IEffectJack::PortConnectCallback(jack_port_id_t a, jack_port_id_t b, int connected, void* self)
{
  IEffectJack& jack = *static_cast<IEffectJack*>(self);
  jack_port_t* first = jack_port_by_id(jack.mClient, a);
  jack_port_t* second = jack_port_by_id(jack.mClient, b);
  if (!first || !second)
    return;
  if (!jack_port_is_mine(jack.mClient, first))
    std::swap(first, second);
  if (!jack_port_is_mine(jack.mClient, first))
    return;
  const Connection c{jack_port_short_name(first), jack_port_name(second)};
  std::vector<Connection>& list = jack.mConnections;
  const auto known = std::find(list.begin(), list.end(), c);
  if (connected && known == list.end())
    list.push_back(c);
  else if (!connected && known != list.end())
    list.erase(known);
}

void IEffectJack::PortRegistrationCallback(jack_port_id_t, int registered, void* self)
{
  if (registered)
    static_cast<IEffectJack*>(self)->mPortsAppeared.store(true, std::memory_order_release);
}

// What reaches an output left an input the product's latency earlier, and the other way round.
void IEffectJack::LatencyCallback(jack_latency_callback_mode_t mode, void* self)
{
  IEffectJack& jack = *static_cast<IEffectJack*>(self);
  const jack_nframes_t own = static_cast<jack_nframes_t>(jack.mLatency.load(std::memory_order_relaxed));
  const bool capture = mode == JackCaptureLatency;
  const std::vector<jack_port_t*>& from = capture ? jack.mInputs : jack.mOutputs;
  const std::vector<jack_port_t*>& to = capture ? jack.mOutputs : jack.mInputs;
  jack_latency_range_t range = {UINT32_MAX, 0};
  for (jack_port_t* port : from)
  {
    jack_latency_range_t r;
    jack_port_get_latency_range(port, mode, &r);
    range.min = std::min(range.min, r.min);
    range.max = std::max(range.max, r.max);
  }
  if (range.min > range.max)
    range.min = 0;
  range.min += own;
  range.max += own;
  for (jack_port_t* port : to)
    jack_port_set_latency_range(port, mode, &range);
}

// A rate the product cannot run at leaves it as it was and silences the outputs until the server
// changes to one it can.
void IEffectJack::FollowServerRate()
{
  const double rate = mServerRate.load(std::memory_order_relaxed);
  if (rate == mFollowedRate)
    return;
  mFollowedRate = rate;
  mPlaying = mProduct->SupportsSampleRate(rate);
  if (mPlaying)
  {
    mProduct->StoreSampleRate(rate);
    mProduct->PrepareProcessing();
  }
}

// Program changes take effect at their own frame: the frames before one are processed with the
// program that was current until then.
void IEffectJack::Process(jack_nframes_t nframes)
{
  const int frames = static_cast<int>(std::min<jack_nframes_t>(nframes, INT32_MAX));
  for (size_t i = 0; i < mInputs.size(); ++i)
    mInputBuffers[i] = static_cast<float*>(jack_port_get_buffer(mInputs[i], nframes));
  for (size_t i = 0; i < mOutputs.size(); ++i)
    mOutputBuffers[i] = static_cast<float*>(jack_port_get_buffer(mOutputs[i], nframes));

  FollowServerRate();
  if (!mPlaying)
  {
    for (float* out : mOutputBuffers)
      std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
    return;
  }
  mParams.Deliver();

  void* midi = jack_port_get_buffer(mMidiIn, nframes);
  const uint32_t events = jack_midi_get_event_count(midi);
  int done = 0;
  for (uint32_t e = 0; e < events; ++e)
  {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, midi, e) != 0)
      continue;
    const int program = ProgramChange(event, mProduct->PresetCount());
    if (program < 0)
      continue;
    const int at = static_cast<int>(std::min<jack_nframes_t>(event.time, static_cast<jack_nframes_t>(frames)));
    RunFrames(done, at);
    done = std::max(done, at);
    // As a plug-in host's program change: edits stay with the program they were made in.
    mProduct->KeepEditsInCurrentPreset();
    mProduct->LoadPreset(program);
  }
  RunFrames(done, frames);
}

void IEffectJack::RunFrames(int from, int to)
{
  if (to <= from)
    return;
  for (size_t i = 0; i < mInputBuffers.size(); ++i)
    mSliceInputs[i] = mInputBuffers[i] + from;
  for (size_t i = 0; i < mOutputBuffers.size(); ++i)
    mSliceOutputs[i] = mOutputBuffers[i] + from;
  mProduct->ProcessFloat(mSliceInputs.data(), mSliceOutputs.data(), to - from, false);
}
