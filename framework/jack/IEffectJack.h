#pragma once
// The JACK adaptor: owns one product and runs it as a client of a JACK server (jackd, or
// PipeWire's JACK), with an audio input port per product input, an audio output port per output
// and a MIDI input whose program changes select the product's programs. It never starts a server,
// and when its server goes away it can open the same client again on the next one: same name,
// same ports, and the connections it had.
//
// Threads. While the client is active, JACK's process thread is the only one that calls into the
// product, and only through allocation-free, lock-free paths; the window's edits reach it through
// IJackParams and the server's rate through an atomic the process callback reads. Before Open,
// and after Close or the server's end, the thread that owns the adaptor may use the product
// directly. No two threads ever use the product at once, so its lock is waived.

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/IEffectBase.h"
#include "jack/IJackParams.h"

class IEffectJack final : public IEffectHost
{
public:
  // The frames the product processes at once; longer periods are processed in slices, so no
  // buffer size the server picks ever needs a buffer of the product's to grow.
  static constexpr int kSliceFrames = 4096;

  enum class OpenStatus
  {
    Opened,
    NoServer,
    NameTaken,
    Failed,
  };

  // Takes ownership of `product` (not null). `connectPhysical`: the first open connects the first
  // capture ports to the inputs and the outputs to the first playback ports, and every later one
  // restores the connections the client had when its server went away.
  IEffectJack(IEffectBase* product, const char* clientName, bool connectPhysical);
  ~IEffectJack();
  IEffectJack(const IEffectJack&) = delete;
  IEffectJack& operator=(const IEffectJack&) = delete;

  // Opens the client under exactly its name, registers the ports and activates it. Silences
  // libjack's own messages: the caller reports the status.
  OpenStatus Open();
  // Leaves the server (or lets go of a client whose server is gone). The product belongs to the
  // caller's thread again.
  void Close();
  bool IsOpen() const { return mClient != nullptr; }
  // The server shut the client down; Close, then Open again when a server is back.
  bool ServerGone() const { return mServerGone.load(std::memory_order_acquire); }
  // The owner's periodic work while open: makes the connections still to be restored once their
  // ports exist, and has JACK recompute the latencies when the product's changed.
  void Maintain();

  // The server's rate and period as last announced (0 before the first Open), and whether the
  // product runs at that rate; at a rate it cannot run at the outputs are silent.
  double ServerRate() const { return mServerRate.load(std::memory_order_relaxed); }
  int PeriodFrames() const { return mPeriodFrames.load(std::memory_order_relaxed); }
  bool RateSupported() const { return mProduct->SupportsSampleRate(ServerRate()); }

  const std::string& ClientName() const { return mName; }
  IEffectBase& Product() { return *mProduct; }
  IJackParams& Params() { return mParams; }
  // The client while open, for a caller that inspects the graph; null otherwise.
  jack_client_t* Client() const { return mClient; }

  void BeginHostGesture(int) override {}
  void ReportParamToHost(int, double) override {}
  void EndHostGesture(int) override {}
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 0.0; }
  void HostTimeSignature(int& numerator, int& denominator) override;
  HostKind QueryHost() override { return mProduct->GetHostKind(); }
  void EditorAttached(IEditorView*) override {}
  void UpdateEditorRect(int width, int height) override { mParams.UpdateEditorRect(width, height); }
  // The product's delay becomes the ports' latency, which JACK is asked to recompute from the
  // owner's thread (Maintain).
  void LatencyChanged(int samples) override;
  bool SendMidiToHost(const IMidiMessage&) override { return false; }
  bool SendMidiListToHost(const GrowBuffer&) override { return false; }

private:
  struct Connection
  {
    std::string ours; // the port's short name
    std::string peer; // the other port's full name
    bool operator==(const Connection& other) const { return ours == other.ours && peer == other.peer; }
  };

  static int ProcessCallback(jack_nframes_t frames, void* self);
  static int SampleRateCallback(jack_nframes_t rate, void* self);
  static int BufferSizeCallback(jack_nframes_t frames, void* self);
  static void ShutdownCallback(jack_status_t code, const char* reason, void* self);
  static void PortConnectCallback(jack_port_id_t a, jack_port_id_t b, int connected, void* self);
  static void PortRegistrationCallback(jack_port_id_t port, int registered, void* self);
  static void LatencyCallback(jack_latency_callback_mode_t mode, void* self);

  void Process(jack_nframes_t frames);
  void FollowServerRate();
  void RunFrames(int from, int to);
  bool NameTaken() const;
  bool RegisterPorts();
  void ConnectPhysicalPorts();
  void ConnectPending();
  jack_port_t* PortNamed(const std::string& shortName) const;

  IEffectBase* mProduct;
  IJackParams mParams;
  const std::string mName;
  const bool mConnectPhysical;
  bool mEverOpened = false;
  jack_client_t* mClient = nullptr;
  std::vector<jack_port_t*> mInputs;
  std::vector<jack_port_t*> mOutputs;
  jack_port_t* mMidiIn = nullptr;
  // The process thread's buffer pointers, sized once so that a period allocates nothing.
  std::vector<float*> mInputBuffers;
  std::vector<float*> mOutputBuffers;
  std::vector<float*> mSliceInputs;
  std::vector<float*> mSliceOutputs;
  // The last server rate the process thread followed, and whether the product runs at it.
  double mFollowedRate = 0.0;
  bool mPlaying = true;

  std::atomic<bool> mServerGone{false};
  std::atomic<bool> mPortsAppeared{false};
  std::atomic<int> mLatency{0};
  std::atomic<bool> mLatencyChanged{false};
  std::atomic<double> mServerRate{0.0};
  std::atomic<int> mPeriodFrames{0};
  // The connections as JACK reported them; the notification thread's while the client is open.
  std::vector<Connection> mConnections;
  // Those to make again once their ports exist; the owner's thread's.
  std::vector<Connection> mPending;
};
