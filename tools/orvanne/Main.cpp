// orvanne: the Orvanne amp as a program of its own, on a JACK server, with the plug-in's panel.
// The JACK adaptor (framework/jack) owns the amp; this program reads the command line and the
// state file, shows the window and keeps the client alive across the server's comings and goings.

#include <OrvVersion.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Messages.h"
#include "PanelWindow.h"
#include "ProductProbe.h"
#include "ProductState.h"
#include "StandaloneOptions.h"
#include "StateFile.h"
#include "core/ProductFactory.h"
#include "jack/IEffectJack.h"

namespace
{
enum ExitStatus
{
  kExitOk = 0,
  kExitFailed = 1,
  kExitUsage = 2,
};

// How often the main loop wakes: the panel's redraw rate with a window, otherwise only to watch
// the server.
constexpr int kWindowWakeMs = 16;
constexpr int kHeadlessWakeMs = 100;
// How often a server that went away is looked for again.
constexpr std::chrono::milliseconds kReconnectInterval{1000};

constexpr char kHowToStartJack[] =
    "start one first: 'jackd -d alsa' (or QjackCtl), or on PipeWire run 'pw-jack orvanne'";

// A signal only writes a byte here; the main loop sees it and stops in order.
int gStopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
  const int saved = errno;
  const char byte = 1;
  // The pipe is non-blocking: a full pipe already holds a stop request.
  if (write(gStopPipe[1], &byte, 1) < 0)
  {
  }
  errno = saved;
}

bool InstallStopSignals()
{
  if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// Waits up to `ms` for a stop request; answers whether one came.
bool WaitForStop(int ms)
{
  pollfd fd = {gStopPipe[0], POLLIN, 0};
  return poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN);
}

struct Resolved
{
  int program = -1;
  std::vector<ResolvedValue> values;
};

bool Resolve(IEffectBase& scratch, const StandaloneOptions& options, Resolved& out)
{
  ProductProbe probe(scratch);
  std::string error;
  if (!options.preset.empty() &&
      !ResolvePreset(probe, options.preset, "orvanne-render --list shows them", out.program, error))
    return Fail("%s", error.c_str());
  for (const ParamSetting& setting : options.settings)
  {
    ResolvedValue value = {};
    if (!ResolveValue(probe, setting, value, error))
      return Fail("%s", error.c_str());
    out.values.push_back(value);
  }
  return true;
}

// The state file first, then --preset, then each --set: the order orvanne-render applies them in.
void ApplySettings(IEffectBase& product, const std::string& statePath, const Resolved& resolved)
{
  std::vector<uint8_t> state;
  if (!statePath.empty() && ReadStateFile(statePath, state) == StateRead::Read &&
      !LoadProductState(product, state))
    Say("ignoring the state file '%s': it is not an Orvanne state", statePath.c_str());
  if (resolved.program >= 0)
  {
    product.KeepEditsInCurrentPreset();
    product.LoadPreset(resolved.program);
  }
  for (const ResolvedValue& v : resolved.values)
    product.SetParameterFromGUI(v.index, v.normalised);
}

std::string Title(const std::string& clientName, bool serverGone)
{
  std::string title = "Orvanne";
  if (clientName != "Orvanne")
    title += " (" + clientName + ")";
  if (serverGone)
    title += " - no JACK server";
  return title;
}

int ReportOpenFailure(IEffectJack::OpenStatus status, const std::string& clientName)
{
  switch (status)
  {
  case IEffectJack::OpenStatus::NoServer:
    Fail("no JACK server is running; %s", kHowToStartJack);
    break;
  case IEffectJack::OpenStatus::NameTaken:
    Fail("the JACK server already has a client named '%s' (choose another with --name)", clientName.c_str());
    break;
  default:
    Fail("the JACK server refused the client '%s'", clientName.c_str());
    break;
  }
  return kExitFailed;
}

class RateReport
{
public:
  void Check(const IEffectJack& jack)
  {
    const double rate = jack.ServerRate();
    if (rate == mRate)
      return;
    const bool supported = jack.RateSupported();
    if (!supported)
      Say("the JACK server runs at %.0f Hz, a rate the amp cannot run at: the outputs stay silent", rate);
    else if (!mSupported)
      Say("the JACK server runs at %.0f Hz: the amp plays again", rate);
    mRate = rate;
    mSupported = supported;
  }

private:
  double mRate = 0.0;
  bool mSupported = true;
};

int Run(const StandaloneOptions& options)
{
  std::unique_ptr<IEffectBase> scratch(CreateProduct());
  IEffectBase* product = CreateProduct();
  if (!scratch || !product)
  {
    delete product;
    Fail("out of memory");
    return kExitFailed;
  }
  Resolved resolved;
  if (!Resolve(*scratch, options, resolved))
  {
    delete product;
    return kExitUsage;
  }
  const bool defaultState = options.statePath.empty();
  const std::string statePath = defaultState ? DefaultStatePath() : options.statePath;
  if (statePath.empty())
    Say("neither XDG_CONFIG_HOME nor HOME names a directory: the settings will not be kept");

  IEffectJack jack(product, options.clientName.c_str(), options.connect);
  ApplySettings(*product, statePath, resolved);

  if (!InstallStopSignals())
  {
    Fail("cannot install the signal handlers");
    return kExitFailed;
  }
  const IEffectJack::OpenStatus opened = jack.Open();
  if (opened != IEffectJack::OpenStatus::Opened)
    return ReportOpenFailure(opened, options.clientName);
  RateReport rates;
  rates.Check(jack);

  PanelWindow window;
  if (!options.headless)
  {
    // The panel reads the values the product holds and sends its edits through the adaptor's
    // mailboxes.
    if (!window.Open(*product, jack.Params(), Title(options.clientName, false).c_str()))
    {
      jack.Close();
      Fail("cannot open a window (is DISPLAY set?); --headless runs without one");
      return kExitFailed;
    }
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point nextAttempt = Clock::now();
  const int wakeMs = options.headless ? kHeadlessWakeMs : kWindowWakeMs;
  while (!WaitForStop(wakeMs))
  {
    if (!options.headless && !window.Idle())
      break;
    if (jack.IsOpen() && jack.ServerGone())
    {
      jack.Close();
      Say("the JACK server went away; waiting for one to return (the settings are kept)");
      window.SetTitle(Title(options.clientName, true).c_str());
      nextAttempt = Clock::now() + kReconnectInterval;
    }
    if (!jack.IsOpen())
    {
      // Without a client the product is this thread's: the panel's edits take effect at once.
      jack.Params().Deliver();
      if (Clock::now() >= nextAttempt)
      {
        const IEffectJack::OpenStatus status = jack.Open();
        if (status == IEffectJack::OpenStatus::Opened)
        {
          Say("connected to the JACK server again as '%s'", options.clientName.c_str());
          window.SetTitle(Title(options.clientName, false).c_str());
        }
        nextAttempt = Clock::now() + kReconnectInterval;
      }
    }
    if (jack.IsOpen())
    {
      jack.Maintain();
      rates.Check(jack);
    }
  }

  jack.Close();
  window.Close();
  // Edits made after the last period still count.
  jack.Params().Deliver();
  std::vector<uint8_t> state;
  if (statePath.empty())
    return kExitOk;
  if (!SaveProductState(*product, state))
  {
    Fail("cannot save the state: the amp did not write one");
    return kExitFailed;
  }
  return WriteStateFile(statePath, state, defaultState) ? kExitOk : kExitFailed;
}
} // namespace

int main(int argc, char** argv)
{
  StandaloneOptions options;
  if (!ParseStandaloneOptions(argc, argv, options))
    return kExitUsage;
  if (options.help)
  {
    PrintStandaloneHelp();
    return kExitOk;
  }
  if (options.version)
  {
    std::printf("orvanne %s\n", ORV_VERSION_STRING);
    return kExitOk;
  }
  return Run(options);
}
