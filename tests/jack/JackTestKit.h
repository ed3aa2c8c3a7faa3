#pragma once
// What the JACK tests share: a private jackd (dummy backend, a name of its own, so tests never
// meet another server or each other), the orvanne program run as a user runs it, and a probe
// client that plays a signal into it, records what comes back and sends MIDI. Every wait is for
// a state, bounded by a generous deadline; nothing sleeps for a fixed time.

#include <jack/jack.h>
#include <sys/types.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Lv2TestHost.h"

namespace jacktest
{
// Far beyond any delay seen under full load; only a state that never comes runs into it.
constexpr std::chrono::milliseconds kPatience{30000};

// Polls `condition` every few milliseconds until it holds or `patience` ran out.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

// A server name no other test uses, in this process or another.
std::string UniqueServerName();

// jackd -d dummy under `name`; the test process's JACK_DEFAULT_SERVER points at it, so the
// probe and every program started afterwards use it. Stopped (or killed) when it goes.
class JackServer
{
public:
  explicit JackServer(std::string name = UniqueServerName(), int rate = 48000, int period = 256);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // Starts jackd and waits until a client can open on it.
  bool Start();
  void Stop(int signal = SIGTERM);
  const std::string& Name() const { return mName; }

private:
  std::string mName;
  int mRate;
  int mPeriod;
  pid_t mPid = -1;
};

// The built orvanne, started with `args`; its stderr is kept. Stopped if still running when it goes.
class Program
{
public:
  explicit Program(const std::vector<std::string>& args);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Signal(int signal);
  // The exit status once it exited within `patience`; -1 if it did not exit in time, -2 if it
  // ended by a signal.
  int Wait(std::chrono::milliseconds patience = kPatience);
  std::string Stderr() const;
  bool StderrHas(const std::string& text, std::chrono::milliseconds patience = kPatience) const;

private:
  std::string mErrPath;
  pid_t mPid = -1;
};

// A client named "probe" with outputs play_l/play_r, inputs rec_l/rec_r and a MIDI output.
class Probe
{
public:
  Probe();
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool Valid() const { return mClient != nullptr; }
  jack_client_t* Client() const { return mClient; }
  bool HasPort(const std::string& name) const;
  bool Connected(const std::string& from, const std::string& to) const;
  // Waits until `client` has its five ports.
  bool WaitForClient(const std::string& client) const;
  // play_l/play_r to the client's inputs, its outputs to rec_l/rec_r, the MIDI output to midi_in.
  bool ConnectTo(const std::string& client);

  // How the server's cycles follow each other while the probe plays: at the pace of the server's
  // clock, or freewheeling, back to back as fast as the clients finish them, with no deadline
  // that a loaded machine could make the server miss.
  enum class Pace
  {
    RealTime,
    Freewheel,
  };
  // Plays `signal` from the start of a coming period and records the inputs from that period on,
  // the signal's length and two periods more; answers the recording once it is complete and the
  // server is back in real time. `xruns` counts the xruns the server reported meanwhile.
  bool PlayAndRecord(const Stereo& signal, Stereo& recorded, Pace pace = Pace::RealTime, int* xruns = nullptr);
  // Sends `bytes` as one MIDI event at the start of a coming period and waits until it went out.
  bool SendMidi(const std::vector<unsigned char>& bytes);

private:
  static int ProcessCallback(jack_nframes_t frames, void* self);
  static int XrunCallback(void* self);
  static void FreewheelCallback(int starting, void* self);
  // Asks the server to start or stop freewheeling and waits until it has.
  bool Freewheel(bool on);
  void Process(jack_nframes_t frames);

  jack_client_t* mClient = nullptr;
  jack_port_t* mPlay[2] = {};
  jack_port_t* mRec[2] = {};
  jack_port_t* mMidiOut = nullptr;
  // Handed over by the test thread before it raises mPlaying; the process thread lowers it when
  // done. They are the probe's own, so a recording that a test gave up on goes on into buffers
  // that still exist.
  Stereo mSignal;
  Stereo mRecording;
  size_t mPosition = 0;
  std::atomic<bool> mPlaying{false};
  std::vector<unsigned char> mMidi;
  std::atomic<bool> mMidiWaiting{false};
  std::atomic<int> mXruns{0};
  std::atomic<bool> mFreewheeling{false};
};

// The built plug-in's 32-bit processing of `signal` in blocks of `block` frames at `rate`, with
// a program (-1: none) and then the values set as a host sets them.
struct Setting
{
  int index;
  float normalised;
};
Stereo PluginRender(const Stereo& signal, double rate, int block, int program, const std::vector<Setting>& values);

// The largest difference from frame `from` on between `expected` and `recorded` delayed by 0 to
// `maxDelay` frames, at the delay where it is smallest (`delay`); 0 when a delay gives `expected`
// sample for sample.
double Mismatch(const Stereo& expected, const Stereo& recorded, size_t from, int maxDelay, int& delay);
} // namespace jacktest
