/*
 * Runs the pieces a JACK test needs and compares what they produce. Child processes are forked
 * with their output redirected, then watched by polling, so every wait ends either with the
 * awaited state or at a deadline. A JackServer has to be constructed before any client opens or
 * program starts, because its constructor sets the environment variable that leads them to it. The
 * probe's test thread and JACK's process thread share plain buffers, and atomic flags decide which
 * of the two owns them at a given moment. A recording made that way can then be held against a
 * direct render of the plug-in, allowing for a delay.
 */
#include "JackTestKit.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "WaitUntil.h"

namespace jacktest
{
namespace
{
void Quiet(const char*) {}

// A child of the test dies with it, even when the test itself crashes.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath)
{
  // The pointers lead into `copy`, which must stay alive and unchanged until the exec. Building
  // the array before the fork also keeps allocation out of the child.
  std::vector<char*> argv;
  std::vector<std::string> copy(args);
  for (std::string& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0)
  {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between the fork and the prctl, no death signal would ever come; a
    // changed parent pid reveals that case.
    if (getppid() != parent)
      _exit(127);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(127);
    execvp(argv[0], argv.data());
    // Reached only when the exec failed. _exit skips the exit handlers and buffered output that
    // the child inherited from the test.
    _exit(127);
  }
  return pid;
}

// The status of `pid` once it exited within `patience` (see Program::Wait).
int WaitFor(pid_t pid, std::chrono::milliseconds patience)
{
  // waitpid answers 0 while the child runs, its pid once it has been reaped, and -1 on an error,
  // so a timeout and an error both end as -1 here. After any other result the pid is used up and
  // must not be signalled again.
  int status = 0;
  pid_t done = 0;
  if (!Eventually([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, patience) || done != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A new empty file of this test's own; the caller removes it.
std::string TempPath()
{
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char path[] = "/tmp/orvanne-jack-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0)
    close(fd);
  return path;
}

// Null when no server answers or the name is taken: the options forbid both launching a server and
// altering the name. The message functions are silenced first because callers poll this while
// failure is still normal.
jack_client_t* OpenClient(const char* name)
{
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
}
} // namespace

// Several callers pass conditions that act, such as waitpid or jack_connect, so a condition must
// bear being called again after it failed.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
  return WaitUntil(condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }, patience);
}

std::string UniqueServerName()
{
  // The pid separates processes and the counter separates calls within one: the first two calls in
  // process 1234 give orvanne-test-1234-1 and orvanne-test-1234-2.
  static int counter = 0;
  return "orvanne-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// ---- JackServer ----

JackServer::JackServer(std::string name, int rate, int period)
  : mName(std::move(name)), mRate(rate), mPeriod(period)
{
  // This is process-wide and is not undone by the destructor; the JackServer constructed last
  // decides where new clients go.
  setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
}

JackServer::~JackServer() { Stop(); }

bool JackServer::Start()
{
  if (mPid > 0)
    return true;
  // Synchronous, with a generous client timeout: on a loaded machine the server waits for a late
  // client rather than playing on without it, which a server without real-time priority would.
  const std::vector<std::string> command{"jackd", "--no-realtime", "--sync", "--timeout", "10000", "-n", mName,
                                         "-d", "dummy", "-r", std::to_string(mRate), "-p", std::to_string(mPeriod)};
  // jackd ends at once, without a word, while its shared registry holds as many servers as it
  // can (six here); it is started again until one of the others has gone.
  return Eventually([&] {
    // Reaping a jackd that has ended resets mPid, so the same pass spawns the next one.
    if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == mPid)
      mPid = -1;
    if (mPid <= 0)
      mPid = Spawn(command, "/dev/null", "/dev/null");
    // Being able to open a client is the proof that the server is ready; a running process alone
    // is not.
    jack_client_t* client = OpenClient("server-check");
    if (!client)
      return false;
    jack_client_close(client);
    return true;
  });
}

void JackServer::Stop(int signal)
{
  if (mPid <= 0)
    return;
  kill(mPid, signal);
  // Only -1 leads to SIGKILL; a server ended by the signal itself gives -2 and counts as stopped.
  // SIGKILL cannot be ignored, so the wait after it may block.
  if (WaitFor(mPid, kPatience) == -1)
  {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  mPid = -1;
}

// ---- Program ----

Program::Program(const std::vector<std::string>& args) : mErrPath(TempPath())
{
  std::vector<std::string> argv{ORVANNE_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  mPid = Spawn(argv, "/dev/null", mErrPath);
}

// Stopped as a user stops it, so its client has left the server when this returns; killed only
// when it does not stop.
Program::~Program()
{
  // Wait sets mPid to -1 once it has collected the exit, which keeps this from signalling a pid
  // the system may have given to another process.
  if (mPid > 0)
  {
    kill(mPid, SIGTERM);
    if (WaitFor(mPid, kPatience) == -1)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  std::remove(mErrPath.c_str());
}

void Program::Signal(int signal)
{
  if (mPid > 0)
    kill(mPid, signal);
}

int Program::Wait(std::chrono::milliseconds patience)
{
  if (mPid <= 0)
    return -1;
  const int status = WaitFor(mPid, patience);
  // After a timeout the pid is kept, so the caller can wait again and the destructor can still
  // stop the program.
  if (status != -1)
    mPid = -1;
  return status;
}

std::string Program::Stderr() const
{
  std::ifstream in(mErrPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Program::StderrHas(const std::string& text, std::chrono::milliseconds patience) const
{
  // The whole file is read again at each poll, so text printed before the call matches too.
  return Eventually([&] { return Stderr().find(text) != std::string::npos; }, patience);
}

// ---- Probe ----

Probe::Probe() : mClient(OpenClient("probe"))
{
  if (!mClient)
    return;
  const char* play[2] = {"play_l", "play_r"};
  const char* rec[2] = {"rec_l", "rec_r"};
  for (int i = 0; i < 2; ++i)
  {
    mPlay[i] = jack_port_register(mClient, play[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    mRec[i] = jack_port_register(mClient, rec[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  mMidiOut = jack_port_register(mClient, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  mMidi.reserve(16);
  // The callbacks are set before activation, as JACK requires. Any failure closes the client, so a
  // probe is either complete or not Valid.
  if (!mPlay[0] || !mPlay[1] || !mRec[0] || !mRec[1] || !mMidiOut ||
      jack_set_process_callback(mClient, ProcessCallback, this) != 0 ||
      jack_set_xrun_callback(mClient, XrunCallback, this) != 0 ||
      jack_set_freewheel_callback(mClient, FreewheelCallback, this) != 0 || jack_activate(mClient) != 0)
  {
    jack_client_close(mClient);
    mClient = nullptr;
  }
}

Probe::~Probe()
{
  if (mClient)
    jack_client_close(mClient);
}

bool Probe::HasPort(const std::string& name) const
{
  return jack_port_by_name(mClient, name.c_str()) != nullptr;
}

bool Probe::Connected(const std::string& from, const std::string& to) const
{
  jack_port_t* port = jack_port_by_name(mClient, from.c_str());
  return port && jack_port_connected_to(port, to.c_str());
}

bool Probe::WaitForClient(const std::string& client) const
{
  return Eventually([&] {
    for (const char* port : {"in_l", "in_r", "out_l", "out_r", "midi_in"})
      if (!HasPort(client + ":" + port))
        return false;
    return true;
  });
}

bool Probe::ConnectTo(const std::string& client)
{
  const std::pair<std::string, std::string> links[] = {
    {"probe:play_l", client + ":in_l"}, {"probe:play_r", client + ":in_r"},
    {client + ":out_l", "probe:rec_l"}, {client + ":out_r", "probe:rec_r"},
    {"probe:midi_out", client + ":midi_in"}};
  // A client's ports exist before it is active, and JACK connects only those of active ones.
  for (const auto& link : links)
    if (!Eventually([&] {
          // EEXIST means the link is already there, which is as good as making it.
          const int result = jack_connect(mClient, link.first.c_str(), link.second.c_str());
          return result == 0 || result == EEXIST;
        }))
      return false;
  return true;
}

bool Probe::PlayAndRecord(const Stereo& signal, Stereo& recorded, Pace pace, int* xruns)
{
  // A recording that never completed still belongs to the process thread.
  if (mPlaying.load(std::memory_order_acquire))
    return false;
  const bool freewheel = pace == Pace::Freewheel;
  // The pace changes before mPlaying is raised, so the whole signal plays at one pace.
  if (freewheel && !Freewheel(true))
    return false;
  const int xrunsBefore = mXruns.load();
  // The extra frames leave room for the delay through the client: 24000 frames at a period of 256
  // give 24000 + 512 + 64 = 24576.
  const size_t frames = signal.left.size() + 2 * jack_get_buffer_size(mClient) + 64;
  mSignal = signal;
  mRecording = {std::vector<float>(frames), std::vector<float>(frames)};
  mPosition = 0;
  // The release store publishes the buffers and position set above; from here until the flag drops
  // they belong to the process thread.
  mPlaying.store(true, std::memory_order_release);
  const bool done = Eventually([&] { return !mPlaying.load(std::memory_order_acquire); });
  // Without completion the process thread may still be writing, so nothing is copied.
  if (done)
    recorded = mRecording;
  if (xruns)
    *xruns = mXruns.load() - xrunsBefore;
  const bool backInRealTime = !freewheel || Freewheel(false);
  return done && backInRealTime;
}

bool Probe::Freewheel(bool on)
{
  // The request alone does not show that the pace has changed; FreewheelCallback reports the
  // actual switch.
  return jack_set_freewheel(mClient, on ? 1 : 0) == 0 &&
         Eventually([&] { return mFreewheeling.load(std::memory_order_acquire) == on; });
}

int Probe::XrunCallback(void* self)
{
  ++static_cast<Probe*>(self)->mXruns;
  return 0;
}

void Probe::FreewheelCallback(int starting, void* self)
{
  static_cast<Probe*>(self)->mFreewheeling.store(starting != 0, std::memory_order_release);
}

bool Probe::SendMidi(const std::vector<unsigned char>& bytes)
{
  // An event that never went out is still the process thread's.
  if (mMidiWaiting.load(std::memory_order_acquire))
    return false;
  // The event is filled before the flag is raised. Process looks at the flag once per period, so
  // consecutive calls land in different periods.
  mMidi = bytes;
  mMidiWaiting.store(true, std::memory_order_release);
  return Eventually([&] { return !mMidiWaiting.load(std::memory_order_acquire); });
}

int Probe::ProcessCallback(jack_nframes_t frames, void* self)
{
  static_cast<Probe*>(self)->Process(frames);
  return 0;
}

void Probe::Process(jack_nframes_t frames)
{
  float* play[2];
  const float* rec[2];
  for (int i = 0; i < 2; ++i)
  {
    play[i] = static_cast<float*>(jack_port_get_buffer(mPlay[i], frames));
    rec[i] = static_cast<const float*>(jack_port_get_buffer(mRec[i], frames));
    // JACK does not clear output buffers; this provides the silence before, between and after
    // signals.
    std::memset(play[i], 0, sizeof(float) * frames);
  }
  void* midi = jack_port_get_buffer(mMidiOut, frames);
  // A MIDI output buffer must be cleared in every cycle, or old events could go out again.
  jack_midi_clear_buffer(midi);
  if (mMidiWaiting.load(std::memory_order_acquire))
  {
    jack_midi_event_write(midi, 0, mMidi.data(), mMidi.size());
    mMidiWaiting.store(false, std::memory_order_release);
  }
  if (!mPlaying.load(std::memory_order_acquire))
    return;
  const std::vector<float>* source[2] = {&mSignal.left, &mSignal.right};
  std::vector<float>* target[2] = {&mRecording.left, &mRecording.right};
  // mPosition carries on across periods and indexes both signal and recording, so the delay
  // through the client appears as an offset in the recording. Past the signal's end the output
  // stays silent while recording continues.
  for (jack_nframes_t n = 0; n < frames && mPosition < target[0]->size(); ++n, ++mPosition)
    for (int i = 0; i < 2; ++i)
    {
      if (mPosition < source[i]->size())
        play[i][n] = (*source[i])[mPosition];
      (*target[i])[mPosition] = rec[i][n];
    }
  // Hands the finished recording back; later periods leave the buffers alone until the flag is
  // raised again.
  if (mPosition >= target[0]->size())
    mPlaying.store(false, std::memory_order_release);
}

// ---- Comparing ----

Stereo PluginRender(const Stereo& signal, double rate, int block, int program, const std::vector<Setting>& values)
{
  VstInstance vst(rate, block);
  if (program >= 0)
    vst.SetProgram(program);
  // Applied after the program, so that they override its values.
  for (const Setting& v : values)
    vst.SetParameter(v.index, v.normalised);
  Stereo in = signal;
  Stereo out{std::vector<float>(signal.left.size()), std::vector<float>(signal.left.size())};
  const int frames = static_cast<int>(signal.left.size());
  // The last block may be shorter: 72000 frames in blocks of 1024 end with one of 320.
  for (int at = 0; at < frames; at += block)
    vst.Run(in, out, at, std::min(block, frames - at));
  return out;
}

double Mismatch(const Stereo& expected, const Stereo& recorded, size_t from, int maxDelay, int& delay)
{
  const size_t n = expected.left.size();
  double best = std::numeric_limits<double>::infinity();
  delay = -1;
  // A delay is tried only if the recording still covers all n frames after it. If none fits, the
  // result is infinity and `delay` stays -1.
  for (int d = 0; d <= maxDelay && recorded.left.size() >= n + static_cast<size_t>(d); ++d)
  {
    double worst = 0.0;
    // Stops as soon as this delay can no longer beat the best. With 0, 1, 0 expected and 0, 0, 1,
    // 0 recorded on both sides, delay 0 gives 1 and delay 1 gives 0.
    for (size_t i = from; i < n && worst < best; ++i)
      worst = std::max({worst, std::fabs(static_cast<double>(expected.left[i]) - recorded.left[i + d]),
                        std::fabs(static_cast<double>(expected.right[i]) - recorded.right[i + d])});
    // The strict comparison keeps the smallest delay among equals.
    if (worst < best)
    {
      best = worst;
      delay = d;
    }
  }
  return best;
}
} // namespace jacktest
