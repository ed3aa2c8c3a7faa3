// orvanne-render: re-amps audio files through the Orvanne plug-in, offline. It is a VST host:
// it loads the built plug-in library and talks to it only through its effect record. --snapshot
// draws the editor panel of the plug-in code linked into the program (Snapshot.h).

#include "Batch.h"
#include "CommandLine.h"
#include "DemoPhrase.h"
#include "OutputFile.h"
#include "Paths.h"
#include "PluginHost.h"
#include "PresetTransfer.h"
#include "Render.h"
#include "Report.h"
#include "Settings.h"
#include "Snapshot.h"

#include <OrvVersion.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
enum ExitStatus
{
  kExitOk = 0,
  kExitFailed = 1,
  kExitUsage = 2,
};

const char kPluginFileName[] = "Orvanne.so";

void OnSignal(int sig)
{
  OutputFile::RemovePendingFromSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool Exists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ExecutableDirectory()
{
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return std::string();
  path[n] = '\0';
  std::string exe(path);
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Where an installation puts the plug-in relative to this program: beside it (the build tree
// links it there), P/lib/vst for P/bin (cmake --install, the Debian package), and ~/.vst for
// ~/.local/bin (scripts/install). Only the program's own location decides, never the environment.
std::vector<std::string> InstalledPluginCandidates(const std::string& dir)
{
  std::vector<std::string> candidates = {JoinPath(dir, kPluginFileName)};
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos)
    return candidates;
  const std::string parent = dir.substr(0, slash);
  if (dir.compare(slash, std::string::npos, "/bin") == 0)
  {
    candidates.push_back(JoinPath(parent, std::string("lib/vst/") + kPluginFileName));
    const std::string local = "/.local";
    if (parent.size() > local.size() && parent.compare(parent.size() - local.size(), local.size(), local) == 0)
      candidates.push_back(JoinPath(parent.substr(0, parent.size() - local.size()),
                                    std::string(".vst/") + kPluginFileName));
  }
  return candidates;
}

// --plugin, else the copy an installation or the build tree placed where this program looks.
bool FindPlugin(const Options& options, std::string& path)
{
  if (!options.pluginPath.empty())
  {
    // A bare file name is the file in the working directory: the loader sees to that.
    path = options.pluginPath;
    if (!Exists(path))
      return Fail("cannot load the plug-in '%s': %s", path.c_str(), strerror(errno));
    return true;
  }
  std::string dir = ExecutableDirectory();
  if (!dir.empty())
    for (const std::string& candidate : InstalledPluginCandidates(dir))
      if (Exists(candidate))
      {
        path = candidate;
        return true;
      }
  return Fail("cannot find %s next to this program or where an installation puts it (give --plugin PATH)",
              kPluginFileName);
}

// Like mkdir -p (an existing directory is fine), naming the part of the path that failed.
bool MakeOutputDirectories(const std::string& dir)
{
  for (size_t at = 1; at <= dir.size(); ++at)
  {
    if (at < dir.size() && dir[at] != '/')
      continue;
    std::string prefix = dir.substr(0, at);
    struct stat st;
    if (stat(prefix.c_str(), &st) == 0)
    {
      if (!S_ISDIR(st.st_mode))
        return Fail("cannot write into '%s': '%s' is not a directory", dir.c_str(), prefix.c_str());
      continue;
    }
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return Fail("cannot create '%s': %s", prefix.c_str(), strerror(errno));
  }
  return true;
}

bool WriteDemoInput(const std::string& path)
{
  std::vector<double> samples = SynthesiseDemoPhrase(kDemoSampleRate);
  OutputFile file;
  if (!file.Create(path))
    return false;
  SF_INFO info = {};
  info.samplerate = kDemoSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* out = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (!out)
    return Fail("cannot write '%s': %s", path.c_str(), sf_strerror(nullptr));
  sf_count_t frames = static_cast<sf_count_t>(samples.size());
  bool written = sf_writef_double(out, samples.data(), frames) == frames;
  if (sf_close(out) != 0 || !written)
    return Fail("cannot write '%s'", path.c_str());
  return file.Commit();
}

int RunDemo(PluginLibrary& library, const Options& options)
{
  const std::string di = JoinPath(options.demoDir, "di.wav");
  const struct
  {
    const char* preset;
    std::string path;
  } renders[] = {{"Clean", JoinPath(options.demoDir, "clean.wav")},
                 {"Dirty", JoinPath(options.demoDir, "dirty.wav")}};

  if (!CheckOutputPath(di, {}, options.force))
    return kExitFailed;
  for (const auto& r : renders)
    if (!CheckOutputPath(r.path, {}, options.force))
      return kExitFailed;
  if (!MakeOutputDirectories(options.demoDir) || !WriteDemoInput(di))
    return kExitFailed;
  // The DI's level leaves both presets' peaks below full scale, so the renders take the DI's
  // 24-bit samples.
  ResolvedSettings settings[2];
  std::vector<Job> jobs;
  InputFacts facts;
  if (!CheckInput(di, facts))
    return kExitFailed;
  for (int i = 0; i < 2; ++i)
  {
    Options withPreset = options;
    withPreset.preset = renders[i].preset;
    if (ResolveSettings(library, withPreset, settings[i]) != kResolved)
      return kExitFailed;
    Job job;
    job.input = di;
    job.output = renders[i].path;
    job.settings = &settings[i];
    job.frames = facts.frames + TailFrames(options, facts.rate);
    job.usable = true;
    jobs.push_back(job);
  }
  if (!RenderJobs(library, options, jobs, options.jobs))
    return kExitFailed;
  return kExitOk;
}

// --save-state, --save-fxp and --save-fxb, each from a fresh instance with the settings applied:
// reading a bank out of a plug-in selects each of its programs in turn.
bool SaveFiles(PluginLibrary& library, const ResolvedSettings& settings, const Options& options)
{
  for (const SavedFile& saved : SavedFiles(options))
  {
    std::unique_ptr<PluginInstance> instance(library.NewInstance());
    if (!instance)
      return false;
    ApplySettings(*instance, settings);
    std::vector<uint8_t> bytes;
    PresetFile file;
    if (saved.kind == SavedFile::State)
    {
      if (!instance->GetState(bytes))
        return Fail("the plug-in did not hand over its state");
    }
    else if (CapturePresetFile(*instance, saved.kind == SavedFile::Bank, file))
      bytes = BuildPresetFile(file, TargetOf(*instance));
    else
      return false;
    if (!WriteWholeFile(saved.path, bytes))
      return false;
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
  {
    // A signal ignored from the start stays ignored: nohup, and a shell's background jobs,
    // rely on that to keep a long batch running.
    struct sigaction inherited;
    if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
      signal(sig, OnSignal);
  }

  Options options;
  if (!ParseCommandLine(argc, argv, options))
    return kExitUsage;
  if (options.help)
  {
    PrintHelp();
    return kExitOk;
  }
  if (options.version)
  {
    printf("orvanne-render %s\n", ORV_VERSION_STRING);
    return kExitOk;
  }
  if (!options.snapshot.empty())
    return RunSnapshot(options);

  std::string pluginPath;
  PluginLibrary library;
  if (!FindPlugin(options, pluginPath) || !library.Load(pluginPath))
    return kExitFailed;

  if (!options.demoDir.empty())
    return RunDemo(library, options);

  ResolvedSettings settings;
  ResolveStatus resolved = ResolveSettings(library, options, settings);
  if (resolved != kResolved)
    return resolved;

  std::vector<Job> jobs;
  if (!PlanJobs(options, settings, jobs))
    return kExitFailed;
  const bool anyUsable = std::any_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.usable; });
  if (anyUsable && !options.outDir.empty() && !MakeOutputDirectories(options.outDir))
    return kExitFailed;

  if (options.list && !ListPlugin(library, settings))
    return kExitFailed;
  if (!SaveFiles(library, settings, options))
    return kExitFailed;
  return RenderJobs(library, options, jobs, options.jobs) ? kExitOk : kExitFailed;
}
