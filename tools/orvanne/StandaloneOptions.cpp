/*
 * Turns argv into a StandaloneOptions in one left-to-right pass and prints the help text. Each
 * argument is split into a name and an optional value, then handled as a flag or as an option with
 * a value. The first fault prints its message and ends the pass, leaving the options read so far
 * in place.
 */
#include "StandaloneOptions.h"

#include <cstdio>
#include <cstring>

#include "Messages.h"

namespace
{
// JACK's limit on a client name, without the terminating zero.
constexpr size_t kMaxClientName = 63;
} // namespace

bool ParseStandaloneOptions(int argc, char** argv, StandaloneOptions& o)
{
  for (int i = 1; i < argc; ++i)
  {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits, so --set=Drive=0.7 gives the name --set and the value Drive=0.7.
    // Arguments without the leading "--" are left whole.
    const size_t eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos)
    {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }

    if (name == "--help" || name == "-h" || name == "--version" || name == "--headless" ||
        name == "--no-connect")
    {
      // Even an empty value, as in --headless=, is refused.
      if (hasValue)
        return Fail("option '%s' takes no value", name.c_str());
      // Help and version only set a flag here; parsing goes on, so a fault later on the line still
      // wins over showing the help.
      if (name == "--help" || name == "-h")
        o.help = true;
      else if (name == "--version")
        o.version = true;
      else if (name == "--headless")
        o.headless = true;
      else
        o.connect = false;
      continue;
    }
    if (name != "--name" && name != "--preset" && name != "--set" && name != "--state")
    {
      if (name.rfind("-", 0) == 0)
        return Fail("unknown option '%s' (try --help)", name.c_str());
      return Fail("unexpected argument '%s' (try --help)", name.c_str());
    }
    if (!hasValue)
    {
      if (i + 1 >= argc)
        return Fail("option '%s' needs a value", name.c_str());
      // The next argument is taken whatever it looks like, so --name --headless names the client
      // "--headless".
      value = argv[++i];
    }

    if (name == "--name")
    {
      if (value.empty() || value.size() > kMaxClientName)
        return Fail("--name needs a JACK client name of 1 to %zu characters", kMaxClientName);
      // A repeated option replaces the earlier value, except --set, which adds to the list.
      o.clientName = value;
    }
    else if (name == "--preset")
      o.preset = value;
    else if (name == "--state")
    {
      if (value.empty())
        return Fail("--state needs a file name");
      o.statePath = value;
    }
    else
    {
      // Only the NAME=VALUE form is checked here; whether the parameter exists is settled later
      // against a product.
      ParamSetting setting;
      if (!ParseParamSetting(value, setting))
        return Fail("--set needs NAME=VALUE, got '%s'", value.c_str());
      o.settings.push_back(setting);
    }
  }
  return true;
}

void PrintStandaloneHelp()
{
  // The text is itself the printf format, so a percent sign added to it must be written twice. It
  // goes to stdout, while error messages go to stderr.
  std::printf(
      "Usage: orvanne [OPTION]...\n"
      "Play through the Orvanne guitar amplifier live: a JACK client with the amp's panel.\n"
      "\n"
      "It needs a running JACK server (jackd, or PipeWire with 'pw-jack orvanne'); it never starts\n"
      "one. It connects the first two capture ports to its inputs (in_l, in_r) and its outputs\n"
      "(out_l, out_r) to the first two playback ports. MIDI program change n on midi_in selects\n"
      "preset n. When the server goes away the amp keeps its settings and comes back, with its\n"
      "connections, as soon as a server runs again.\n"
      "\n"
      "Options:\n"
      "  --name NAME           the JACK client's name (default Orvanne)\n"
      "  --no-connect          make no connections; leave them to the user\n"
      "  --headless            run without a window\n"
      "  --preset NAME|INDEX   start from a preset (orvanne-render --list shows them)\n"
      "  --set NAME=VALUE      set a parameter; VALUE is 0..1 for the continuous ones or a\n"
      "                        display text, e.g. --set Drive=0.7 --set Channel=Clean\n"
      "                        (applied in order, after the state and --preset)\n"
      "  --state FILE          read the settings from FILE at start, when it exists, and write\n"
      "                        them there at exit (default $XDG_CONFIG_HOME/orvanne/state, or\n"
      "                        ~/.config/orvanne/state)\n"
      "  -h, --help            show this help and exit\n"
      "  --version             show the version and exit\n"
      "\n"
      "Closing the window, Ctrl+C (SIGINT) or SIGTERM saves the settings and leaves JACK.\n"
      "orvanne-render --state FILE renders files with the same settings.\n"
      "\n"
      "Exit status: 0 when stopped, 1 for a failure (no JACK server, no display, a state file\n"
      "that cannot be written), 2 for a malformed command line or an unknown parameter, preset\n"
      "or value.\n");
}
