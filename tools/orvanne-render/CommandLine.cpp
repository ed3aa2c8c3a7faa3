/*
 * Turns the program's arguments into an Options record and refuses command lines that make no
 * sense. ParseCommandLine walks the arguments once, sorting them into inputs, flags and options
 * with a value, and checks each value's form and range as it meets it. Only after the last
 * argument does CheckCombination judge the options together, so their order on the command line
 * does not affect which combinations are allowed. Errors are reported through Fail at the point
 * where they are found, and the first one ends the parsing. SavedFiles gathers the three save
 * options in one list, which the combination checks use too.
 */
#include "CommandLine.h"

#include "Report.h"
#include "core/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <algorithm>

namespace
{
constexpr int kMaxBlockSize = 65536;
// One hour; the limit itself is accepted.
constexpr double kMaxTailSeconds = 3600.0;

// Plain decimal digits only: no sign, spaces or other bases. More digits than a long holds
// give LONG_MAX, which every range here refuses as too large.
bool ParseInt(const std::string& text, long& out)
{
  // Empty text needs its own test: it contains no wrong character either, and strtol would turn it
  // into 0.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // The explicit base 10 makes "010" ten; base 0 would read it as octal eight.
  out = strtol(text.c_str(), nullptr, 10);
  return true;
}

// A whole number from 1 to `max` for `option`; `unit` names what it counts in messages.
bool ParseCount(const std::string& option, const std::string& value, const char* unit, long max, int& out)
{
  long n = 0;
  if (!ParseInt(value, n))
    return Fail("%s needs a whole number of %s, got '%s'", option.c_str(), unit, value.c_str());
  // Compared while still a long, so a huge number is refused here rather than cut down to some
  // valid-looking int by the cast below.
  if (n < 1 || n > max)
    return Fail("%s %s is out of range (1 to %ld)", option.c_str(), value.c_str(), max);
  out = static_cast<int>(n);
  return true;
}

// The match is exact, case included: "float" is accepted, "Float" and "024" are not. On failure
// the caller's format stays as it was.
bool ParseBits(const std::string& text, SampleFormat& out)
{
  static const struct
  {
    const char* name;
    SampleFormat format;
  } kNames[] = {
    {"8", SampleFormat::Pcm8},       {"16", SampleFormat::Pcm16},    {"24", SampleFormat::Pcm24},
    {"32", SampleFormat::Pcm32},     {"float", SampleFormat::Float}, {"double", SampleFormat::Double},
  };
  for (const auto& entry : kNames)
    if (text == entry.name)
    {
      out = entry.format;
      return true;
    }
  return false;
}

// Splits "--name=value" into its two halves; plain "--name" leaves `value` empty.
void SplitInline(const std::string& arg, std::string& name, std::string& value, bool& hasValue)
{
  // Only the first equals sign splits, so "--set=Drive=0.7" gives the name "--set" and the value
  // "Drive=0.7". Short options have no inline form: "-o=x.wav" stays whole and is later refused as
  // unknown. For "--name=" the value is empty but hasValue is true, so the next argument is not
  // taken in its place.
  size_t eq = arg.find('=');
  hasValue = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
  name = hasValue ? arg.substr(0, eq) : arg;
  value = hasValue ? arg.substr(eq + 1) : std::string();
}

// sysconf gives -1 when it cannot tell, which becomes one job. The upper limit is the one --jobs
// has, so a machine with many CPUs does not exceed what a user could ask for.
int OnlineCpus()
{
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int>(std::min<long>(n, kMaxJobs));
}

// Tells the program's modes apart and checks each against the options that do not fit it. Help and
// version come first and skip every other check, then the snapshot, then the demo, then ordinary
// rendering. The snapshot and demo branches return early, because the rules about inputs and
// outputs at the end would refuse them.
bool CheckCombination(const Options& o)
{
  if (o.help || o.version)
    return true;
  if (o.about && o.snapshot.empty())
    return Fail("--about goes with --snapshot PNG");
  // Only a size other than 100 shows up here, so "--scale 1" passes even without --snapshot.
  if (o.scalePercent != 100 && o.snapshot.empty())
    return Fail("--scale goes with --snapshot PNG");
  if (!o.snapshot.empty())
  {
    if (!o.inputs.empty() || !o.output.empty() || !o.outDir.empty() || !o.demoDir.empty())
      return Fail("--snapshot writes only the picture; it takes no inputs, -o, --out-dir or --demo");
    // Options that choose the settings, such as --preset, --set, --state and --fxp, are not
    // refused, since the picture shows the panel with them applied.
    if (o.list || !SavedFiles(o).empty() || !o.pluginPath.empty())
      return Fail("--snapshot draws the plug-in built into this program; it takes no --list, "
                  "--save-state, --save-fxp, --save-fxb or --plugin");
    return true;
  }
  if (!o.demoDir.empty())
  {
    if (!o.inputs.empty() || !o.output.empty() || !o.outDir.empty())
      return Fail("--demo writes its own files; it takes no inputs, -o or --out-dir");
    // The demo brings its own presets, so everything that would change or save the settings is
    // refused. --plugin and the processing options, such as --block and --oversample, remain
    // allowed.
    if (!o.preset.empty() || !o.settings.empty() || !o.stateIn.empty() || !o.fxpIn.empty() || !o.fxbIn.empty() ||
        !SavedFiles(o).empty() || o.list)
      return Fail("--demo renders the Clean and Dirty presets; it takes no --preset, --set, --state, --fxp, "
                  "--fxb, --save-state, --save-fxp, --save-fxb or --list");
    return true;
  }
  if (!o.output.empty() && !o.outDir.empty())
    return Fail("give either -o FILE or --out-dir DIR, not both");
  if (!o.output.empty() && o.inputs.size() > 1)
    return Fail("-o names one output; use --out-dir DIR for several inputs");
  if (o.inputs.empty())
  {
    if (!o.output.empty() || !o.outDir.empty())
      return Fail("no input file given");
    // Without inputs there must be something else to do: listing the parameters or saving at least
    // one state, program or bank file.
    if (!o.list && SavedFiles(o).empty())
      return Fail("no input file given (try --help)");
    return true;
  }
  // Once an input is given, an output is required too, even when --list or a save option is also
  // present.
  if (o.output.empty() && o.outDir.empty())
    return Fail("no output given: use -o FILE or --out-dir DIR");
  return true;
}
} // namespace

// Writes into the caller's Options as it goes: options that are absent keep the values it came
// with, and after a failure it may be partly filled. A repeated option replaces its earlier value,
// except --set, which adds to a list. False means the command line was refused.
bool ParseCommandLine(int argc, char** argv, Options& o)
{
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i];
    // An empty argument and a lone "-" count as inputs, as does everything after "--", which lets
    // a file name start with a dash.
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-")
    {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--")
    {
      onlyFiles = true;
      continue;
    }

    std::string name, value;
    bool hasValue = false;
    SplitInline(arg, name, value, hasValue);

    // Options that take no value.
    if (name == "--help" || name == "-h" || name == "--list" || name == "--force" || name == "-f" ||
        name == "--about" || name == "--version")
    {
      // Catches "--list=x". Written as "--list x", the x is a separate argument and becomes an
      // input.
      if (hasValue)
        return Fail("option '%s' takes no value", name.c_str());
      if (name == "--help" || name == "-h")
        o.help = true;
      else if (name == "--list")
        o.list = true;
      else if (name == "--about")
        o.about = true;
      else if (name == "--version")
        o.version = true;
      else
        o.force = true;
      continue;
    }

    // Has to name every option handled by the chain of comparisons below. A name missing here is
    // refused as unknown before its branch is reached, and one listed without a branch would be
    // accepted and do nothing.
    static const char* const kWithValue[] = {"-o",      "--output", "--out-dir",    "--plugin", "--preset",
                                             "--set",   "--state",  "--save-state", "--demo",   "--block",
                                             "--precision", "--tail", "--bits", "--snapshot", "--scale", "--fxp", "--oversample", "--jobs",
                                             "--fxb",   "--save-fxp", "--save-fxb"};
    bool known = false;
    for (const char* candidate : kWithValue)
      known = known || name == candidate;
    if (!known)
      return Fail("unknown option '%s' (try --help)", name.c_str());
    if (!hasValue)
    {
      if (i + 1 >= argc)
        return Fail("option '%s' needs a value", name.c_str());
      // Takes the next argument whatever it looks like, so "-o --force" names a file called
      // "--force". Advancing i keeps the value from being read again as an input or option.
      value = argv[++i];
    }

    if (name == "-o" || name == "--output")
      o.output = value;
    else if (name == "--out-dir")
      o.outDir = value;
    else if (name == "--plugin")
      o.pluginPath = value;
    else if (name == "--preset")
      o.preset = value;
    else if (name == "--state")
      o.stateIn = value;
    else if (name == "--save-state")
      o.stateOut = value;
    else if (name == "--fxp")
      o.fxpIn = value;
    else if (name == "--fxb")
      o.fxbIn = value;
    else if (name == "--save-fxp")
      o.fxpOut = value;
    else if (name == "--save-fxb")
      o.fxbOut = value;
    else if (name == "--demo")
      o.demoDir = value;
    else if (name == "--snapshot")
    {
      // An empty name would look to CheckCombination as if --snapshot had not been given, because
      // it recognises the mode by the name not being empty.
      if (value.empty())
        return Fail("--snapshot needs a file name");
      o.snapshot = value;
    }
    else if (name == "--scale")
    {
      // Exactly the three sizes the panel has, written as the factor.
      if (value == "1")
        o.scalePercent = 100;
      else if (value == "1.5")
        o.scalePercent = 150;
      else if (value == "2")
        o.scalePercent = 200;
      else
        return Fail("--scale must be 1, 1.5 or 2, got '%s'", value.c_str());
    }
    else if (name == "--set")
    {
      ParamSetting setting;
      if (!ParseParamSetting(value, setting))
        return Fail("--set needs NAME=VALUE, got '%s'", value.c_str());
      // Kept in the order given, since settings are applied one after another and a later one can
      // override an earlier one.
      o.settings.push_back(setting);
    }
    else if (name == "--block")
    {
      if (!ParseCount(name, value, "frames", kMaxBlockSize, o.blockSize))
        return false;
    }
    else if (name == "--jobs")
    {
      if (!ParseCount(name, value, "renders", kMaxJobs, o.jobs))
        return false;
    }
    else if (name == "--oversample")
    {
      long n = 0;
      // The number is compared rather than the text, so "04" is accepted as 4, while 3 and 16 are
      // refused.
      if (!ParseInt(value, n) || (n != 1 && n != 2 && n != 4 && n != 8))
        return Fail("--oversample must be 1, 2, 4 or 8, got '%s'", value.c_str());
      o.oversample = static_cast<int>(n);
    }
    else if (name == "--precision")
    {
      long n = 0;
      if (!ParseInt(value, n) || (n != 32 && n != 64))
        return Fail("--precision must be 32 or 64, got '%s'", value.c_str());
      o.precision = static_cast<int>(n);
    }
    else if (name == "--tail")
    {
      double seconds = 0.0;
      if (!ParseDecimal(value.c_str(), seconds))
        return Fail("--tail needs a number of seconds, got '%s'", value.c_str());
      // Both ends are allowed: 0 adds no tail and 3600 is the longest.
      if (seconds < 0.0 || seconds > kMaxTailSeconds)
        return Fail("--tail %s is out of range (0 to %g seconds)", value.c_str(), kMaxTailSeconds);
      o.tailSeconds = seconds;
    }
    else if (name == "--bits")
    {
      if (!ParseBits(value, o.bits))
        return Fail("--bits must be 8, 16, 24, 32, float or double, got '%s'", value.c_str());
    }
  }
  // A zero can only be the value the record came with, since ParseCount refuses "--jobs 0"; it
  // means the number was left open.
  if (o.jobs == 0)
    o.jobs = OnlineCpus();
  return CheckCombination(o);
}

// Lists the save options that were given, in the fixed order state, program, bank, whatever their
// order on the command line. Each entry carries its option's name along with its path. An empty
// list means nothing is to be saved, which is how CheckCombination uses it.
std::vector<SavedFile> SavedFiles(const Options& o)
{
  std::vector<SavedFile> files;
  // A further kind of saved file needs an entry here, or the checks that go through this list will
  // not notice it.
  for (const SavedFile& f : {SavedFile{SavedFile::State, "--save-state", o.stateOut},
                             SavedFile{SavedFile::Program, "--save-fxp", o.fxpOut},
                             SavedFile{SavedFile::Bank, "--save-fxb", o.fxbOut}})
    if (!f.path.empty())
      files.push_back(f);
  return files;
}

// Defaults, choices and option names are typed out in this text, so a change to the parser has to
// be repeated here by hand.
void PrintHelp()
{
  // The text is written with fputs because it contains percent signs, as in "100 %", which printf
  // would take for conversions.
  fputs("Usage: orvanne-render [options] IN -o OUT\n"
        "   or: orvanne-render [options] IN... --out-dir DIR\n"
        "   or: orvanne-render --list [--preset P] [--set NAME=VALUE]...\n"
        "   or: orvanne-render --demo DIR\n"
        "   or: orvanne-render --snapshot PNG [--preset P] [--set NAME=VALUE]... [--about]\n"
        "                        [--scale 1|1.5|2]\n"
        "\n"
        "Runs audio files through the Orvanne amp plug-in. Mono files are rendered in mono,\n"
        "stereo files in stereo. Formats: WAV, FLAC, AIFF and Ogg Vorbis; the output format\n"
        "follows the output file name.\n"
        "\n"
        "Options:\n"
        "  -o, --output FILE     output file (one input)\n"
        "  --out-dir DIR         write each output into DIR under its input's name\n"
        "  --preset NAME|INDEX   start from a preset (names as --list shows them)\n"
        "  --set NAME=VALUE      set a parameter; VALUE is 0..1 for the continuous ones or a\n"
        "                        display text, e.g. --set Drive=0.7 --set Channel=Clean\n"
        "                        (repeatable, applied in order after --state, --fxb, --fxp\n"
        "                        and --preset)\n"
        "  --state FILE          load a saved plug-in state first\n"
        "  --fxb FILE            load a VST bank file (.fxb), after --state\n"
        "  --fxp FILE            load a VST program file (.fxp) into the current program,\n"
        "                        after --fxb\n"
        "  --save-state FILE     save the plug-in state after the settings above\n"
        "  --save-fxp FILE       save the current program as a VST program file (.fxp)\n"
        "  --save-fxb FILE       save all programs as a VST bank file (.fxb)\n"
        "  --list                show the parameters (ranges, current values) and presets\n"
        "  --block N             frames per processing call (default 512)\n"
        "  --precision 32|64     process in single or double precision (default 32)\n"
        "  --oversample N        run the amp at N times the file's rate, N = 1, 2, 4 or 8\n"
        "                        (default 1): less aliasing for about N times the work.\n"
        "                        It multiplies with the plug-in's own oversampling:\n"
        "                        with --set Quality=High the amp runs at 2N times the\n"
        "                        rate, with Quality=Best at 4N times\n"
        "  --tail SECONDS        keep rendering the amp's decay after the input ends (default 0)\n"
        "  --bits B              output samples: 8, 16, 24, 32, float or double (default: as\n"
        "                        the input where the output format holds that, else 24)\n"
        "  --jobs N              render N files at once, each in its own plug-in instance\n"
        "                        (default: the number of online CPUs; the outputs are the\n"
        "                        same for any N)\n"
        "  -f, --force           replace existing output files (never an input)\n"
        "  --plugin PATH         the plug-in library to load (default: Orvanne.so next to this\n"
        "                        program, else where an installation puts it: ../lib/vst\n"
        "                        from this program's directory, ~/.vst from ~/.local/bin)\n"
        "  --demo DIR            synthesise a short DI guitar phrase and write di.wav, clean.wav\n"
        "                        and dirty.wav into DIR\n"
        "  --snapshot PNG        draw the editor panel with the settings above into PNG\n"
        "  --about               with --snapshot: the information panel open, as after a click\n"
        "  --scale F             with --snapshot: the panel at 100 %, 150 % or 200 % (F = 1, 1.5, 2)\n"
        "                        on the logo\n"
        "  -h, --help            show this help\n"
        "  --version             show the program's version\n"
        "\n"
        "Exit status: 0 on success, 2 when the command line is wrong (unknown option,\n"
        "parameter, preset or value), 1 for any other failure. A file that cannot be read\n"
        "or written fails alone: the other inputs are still rendered, and the status is 1.\n",
        stdout);
}
