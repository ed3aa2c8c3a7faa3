// vsthost: a small VST 2.4 host for tests. It loads one plug-in library, creates an instance
// through the exported entry point and runs a list of commands against it, printing plain
// "key=value" lines that tests compare. Every text request goes to a buffer of exactly the size a
// VST host allocates, followed by a guard area, so a plug-in that writes too much is reported.

#include "HostAudio.h"
#include "HostCommand.h"
#include "HostFiles.h"
#include "HostRunOptions.h"
#include "HostText.h"
#include "core/NumberText.h"
#include "PluginModule.h"
#include "VstAbi.h"
#include "WavFile.h"

#ifdef ORV_VSTHOST_EDITOR
#include "EditorMode.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Adds to the shared run options what this host alone needs. The defaults hold when a flag is
// absent, and main fills the record before the plug-in is loaded, so the host callback can read it
// from the plug-in's first call on.
struct HostOptions : HostRunOptions
{
  std::string product = "vsthost";
  int version = 1000; // decimal major·10000 + minor·100 + patch
  bool open = true;
  const char* entryName = nullptr; // null: VSTPluginMain, else main, as hosts look them up
};

// These are globals because the VST 2 host callback has no user-data argument: HostCallback can
// reach the options and the time record no other way.
HostOptions gOptions;
// Needs static storage, since audioMasterGetTime hands its address to the plug-in, which reads it
// after the callback has returned.
VstTimeInfo gTime = {};
// Counts the text requests in which the plug-in wrote past the limit. An overrun does not stop the
// run; main turns a non-zero count into exit status 3.
int gOverruns = 0;

// A parameter change during the next process command, at a frame of the file; index -1 is the
// host's bypass switch (effSetBypass).
struct ScheduledChange
{
  // Counted from 0 in the input file. The change is applied before this frame is processed, so the
  // frame already hears it.
  long long frame;
  int index;
  float value;
};
// Parameter indexes count from 0, so -1 cannot collide with a real one.
constexpr int kBypassIndex = -1;
// Filled by "at" commands and used up by the next process command, which sorts it by frame and
// empties it when the audio is done.
std::vector<ScheduledChange> gSchedule;

// Adds the newline itself, so formats are passed without one. Text arguments are evaluated before
// the call, so an overrun line from Plugin::Text appears ahead of the line that shows the text.
void Emit(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fputc('\n', stdout);
}

// Prints what the plug-in asks of the host, marked with "callback " so that these lines stand
// apart from command results. They may fall between the lines of a command, because the plug-in
// calls back while that command is still running.
void LogCallback(const char* format, ...)
{
  if (!gOptions.logCallbacks)
    return;
  va_list args;
  va_start(args, format);
  printf("callback ");
  vprintf(format, args);
  va_end(args);
  fputc('\n', stdout);
}

// Answers the plug-in's calls to the host. The plug-in may call before its entry point has
// returned, when main has no effect record yet, so every answer comes from globals and the
// arguments, and the effect pointer is ignored.
VstIntPtr VSTCALLBACK HostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                   void* ptr, float opt)
{
  switch (opcode)
  {
  case audioMasterAutomate:
    LogCallback("automate index=%d value=%s", index, FixedText(opt, 6).c_str());
    return 0;
  case audioMasterVersion:
    return kVstVersion;
  case audioMasterCurrentId:
    return 0;
  case audioMasterIdle:
    return 0;
  case audioMasterWantMidi:
    LogCallback("wantMidi");
    return 1;
  case audioMasterGetTime:
    gTime.sampleRate = gOptions.sampleRate;
    gTime.tempo = 120.0;
    gTime.timeSigNumerator = 4;
    gTime.timeSigDenominator = 4;
    // Declares tempo and time signature valid and nothing else. No transport flag is set, so a
    // plug-in that checks the flags sees a stopped host at 120 BPM in 4/4. The mask of wanted
    // fields that arrives in value is not consulted.
    gTime.flags = kVstTempoValid | kVstTimeSigValid;
    return reinterpret_cast<VstIntPtr>(&gTime);
  case audioMasterProcessEvents:
  {
    const VstEvents* events = static_cast<const VstEvents*>(ptr);
    // A null event list is logged as count=-1, which keeps it apart from an empty list with
    // count=0.
    LogCallback("processEvents count=%d", events ? events->numEvents : -1);
    return 1;
  }
  case audioMasterGetSampleRate:
    return static_cast<VstIntPtr>(gOptions.sampleRate);
  case audioMasterGetBlockSize:
    return gOptions.blockSize;
  case audioMasterGetCurrentProcessLevel:
    return 0;
  case audioMasterGetAutomationState:
    // In the VST 2.4 numbering 1 means automation is off, while 0 would mean the host does not
    // support the question.
    return 1;
  case audioMasterGetVendorString:
    CopyHostText(ptr, "Orvanne tests", kVstMaxVendorStrLen);
    return 1;
  case audioMasterGetProductString:
    LogCallback("getProductString");
    CopyHostText(ptr, gOptions.product.c_str(), kVstMaxProductStrLen);
    return 1;
  case audioMasterGetVendorVersion:
    LogCallback("getVendorVersion");
    return gOptions.version;
  case audioMasterCanDo:
    LogCallback("canDo %s", ptr ? static_cast<const char*>(ptr) : "(null)");
    // Denies every capability, whatever the text, so the plug-in has to take its fallback path.
    // The log line still shows what it asked for.
    return 0;
  case audioMasterBeginEdit:
    LogCallback("beginEdit index=%d", index);
    return 1;
  case audioMasterEndEdit:
    LogCallback("endEdit index=%d", index);
    return 1;
  case audioMasterSizeWindow:
    LogCallback("sizeWindow width=%d height=%lld", index, static_cast<long long>(value));
#ifdef ORV_VSTHOST_EDITOR
    // The width travels in index and the height in value. The answer is 1 only when a resize
    // handler is set and accepts the size; with no handler the plug-in is told that the window did
    // not change.
    return gSizeWindow && gSizeWindow(index, static_cast<int>(value)) ? 1 : 0;
#else
    return 0;
#endif
  case audioMasterIOChanged:
    LogCallback("ioChanged");
    return 1;
  default:
    LogCallback("opcode %d index=%d value=%lld", opcode, index, static_cast<long long>(value));
    return 0;
  }
}

// A thin wrapper that borrows the effect record. It has no destructor that closes the plug-in:
// main sends effClose itself, and after that the wrapper must not be used.
class Plugin
{
public:
  explicit Plugin(AEffect* effect) : mEffect(effect) {}

  // Most opcodes use one or two of the arguments, so the rest default to zero. EffcanDo, for
  // instance, needs nothing but ptr.
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f)
  {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  }

  // Asks for a text into a buffer of `limit` bytes followed by a guard area; reports writes past
  // the limit and a missing terminating zero.
  std::string Text(VstInt32 opcode, VstInt32 index, int limit, const char* what, VstIntPtr* result = nullptr)
  {
    const int guard = 256;
    // The filler lets later code tell untouched guard bytes from written ones.
    std::vector<char> buffer(limit + guard, '\x7f');
    // A plug-in that ignores the opcode then yields an empty text instead of a run of filler.
    buffer[0] = 0;
    VstIntPtr r = Dispatch(opcode, index, 0, buffer.data());
    if (result)
      *result = r;
    // The scan covers the guard too, so the reported length shows how far the text ran. With a
    // limit of 8, an eight-letter name puts its zero at offset 8: used becomes 8, which is not
    // below the limit, and the line says length=8. A seven-letter name fits.
    int used = 0;
    while (used < limit + guard && buffer[used] != 0)
      ++used;
    // Checked apart from the length, because a plug-in can write a short, properly ended text and
    // still clear more bytes than the buffer holds.
    bool guardTouched = false;
    for (int i = limit; i < limit + guard; ++i)
      guardTouched |= buffer[i] != '\x7f';
    if (used >= limit || guardTouched)
    {
      ++gOverruns;
      Emit("overrun %s index=%d limit=%d length=%d", what, index, limit, used);
    }
    // Cuts an overlong text at the limit, so the result holds no guard bytes even after an
    // overrun.
    return std::string(buffer.data(), used < limit ? used : limit);
  }

  AEffect* Effect() const { return mEffect; }

private:
  AEffect* mEffect;
};

std::string FourCC(VstInt32 code)
{
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8)
  {
    char c = static_cast<char>((code >> shift) & 0xFF);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

void DumpParameter(Plugin& plug, int i)
{
  AEffect* e = plug.Effect();
  Emit("param.%d.name=%s", i, plug.Text(effGetParamName, i, kVstMaxParamStrLen, "paramName").c_str());
  Emit("param.%d.label=%s", i, plug.Text(effGetParamLabel, i, kVstMaxParamStrLen, "paramLabel").c_str());
  Emit("param.%d.display=%s", i, plug.Text(effGetParamDisplay, i, kVstMaxParamStrLen, "paramDisplay").c_str());
  Emit("param.%d.value=%s", i, FixedText(e->getParameter(e, i), 6).c_str());
  // The result has the size of a pointer, so it is widened to match %lld on both 32-bit and 64-bit
  // builds.
  Emit("param.%d.automatable=%lld", i, static_cast<long long>(plug.Dispatch(effCanBeAutomated, i)));
}

void DumpPins(Plugin& plug, VstInt32 opcode, int count, const char* kind)
{
  for (int i = 0; i < count; ++i)
  {
    VstPinProperties pin;
    // Zeroed so that a plug-in which does not answer prints an empty label and flags=0 rather than
    // stack contents.
    memset(&pin, 0, sizeof(pin));
    VstIntPtr r = plug.Dispatch(opcode, i, 0, &pin);
    // Forces an end on a label that fills the whole array, since %s below would otherwise read on
    // into the next fields.
    pin.label[sizeof(pin.label) - 1] = 0;
    Emit("%s.%d=%s flags=%d result=%lld", kind, i, pin.label, pin.flags, static_cast<long long>(r));
  }
}

// Prints the fields of the effect record first, then what the dispatcher answers, then parameters,
// programs, capabilities and pins. The order is fixed, so two dumps can be compared line by line.
// The editor is left out.
void Dump(Plugin& plug)
{
  AEffect* e = plug.Effect();
  Emit("magic=0x%08x", static_cast<unsigned>(e->magic));
  Emit("numPrograms=%d", e->numPrograms);
  Emit("numParams=%d", e->numParams);
  Emit("numInputs=%d", e->numInputs);
  Emit("numOutputs=%d", e->numOutputs);
  Emit("flags=0x%x", static_cast<unsigned>(e->flags));
  Emit("initialDelay=%d", e->initialDelay);
  Emit("ioRatio=%s", GeneralText(e->ioRatio, 6).c_str());
  Emit("uniqueID=%s", FourCC(e->uniqueID).c_str());
  Emit("version=%d", e->version);
  // One digit per function pointer, 1 when it is set, in the order of the arguments. A plug-in
  // that has everything but 64-bit processing prints 111110.
  Emit("callbacks=%d%d%d%d%d%d", e->dispatcher != nullptr, e->process != nullptr, e->setParameter != nullptr,
       e->getParameter != nullptr, e->processReplacing != nullptr, e->processDoubleReplacing != nullptr);
  Emit("effectName=%s", plug.Text(effGetEffectName, 0, kVstMaxEffectNameLen, "effectName").c_str());
  Emit("vendor=%s", plug.Text(effGetVendorString, 0, kVstMaxVendorStrLen, "vendor").c_str());
  Emit("product=%s", plug.Text(effGetProductString, 0, kVstMaxProductStrLen, "product").c_str());
  Emit("vendorVersion=%lld", static_cast<long long>(plug.Dispatch(effGetVendorVersion)));
  Emit("vstVersion=%lld", static_cast<long long>(plug.Dispatch(effGetVstVersion)));
  Emit("category=%lld", static_cast<long long>(plug.Dispatch(effGetPlugCategory)));
  Emit("program=%lld", static_cast<long long>(plug.Dispatch(effGetProgram)));
  Emit("programName=%s", plug.Text(effGetProgramName, 0, kVstMaxProgNameLen, "programName").c_str());
  for (int i = 0; i < e->numParams; ++i)
    DumpParameter(plug, i);
  for (int i = 0; i < e->numPrograms; ++i)
    Emit("programs.%d=%s", i, plug.Text(effGetProgramNameIndexed, i, kVstMaxProgNameLen, "programNameIndexed").c_str());
  const char* canDos[] = {"receiveVstTimeInfo", "sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                          "receiveVstMidiEvent", "bypass"};
  for (const char* c : canDos)
    Emit("canDo.%s=%lld", c,
         static_cast<long long>(plug.Dispatch(effCanDo, 0, 0, const_cast<char*>(c))));
  DumpPins(plug, effGetInputProperties, e->numInputs, "input");
  DumpPins(plug, effGetOutputProperties, e->numOutputs, "output");
}

// Runs the whole file through the plug-in block by block. Inputs take the file's channels in
// order (a mono file feeds every input); the output file has the plug-in's output count.
bool Process(Plugin& plug, const std::string& inPath, const std::string& outPath)
{
  AEffect* e = plug.Effect();
  AudioData in;
  std::string error;
  // The file and the precision are both checked before the plug-in is switched on, so these early
  // returns need no matching stop calls.
  if (!ReadWav(inPath, in, error))
  {
    fprintf(stderr, "vsthost: %s\n", error.c_str());
    return false;
  }
  if (gOptions.useDouble && !(e->flags & effFlagsCanDoubleReplacing))
  {
    fprintf(stderr, "vsthost: plug-in does not process 64-bit audio\n");
    return false;
  }
  const int nIn = e->numInputs, nOut = e->numOutputs, block = gOptions.blockSize;
  // Room for the longest block sent, which with --vary exceeds the announced size as some hosts do.
  const int room = gOptions.varySeed ? 2 * block : block;
  // Starts again from the seed on each process command, so the same seed, block size and file give
  // the same block lengths every time.
  unsigned lcg = gOptions.varySeed;
  const int frames = in.Frames();
  AudioData out;
  out.channels = nOut;
  out.sampleRate = in.sampleRate;
  // Samples are interleaved: channel c of frame f sits at f * channels + c, so in stereo the right
  // sample of frame 3 is number 7. The cast comes before the multiplication so that long files do
  // not overflow int.
  out.samples.assign(static_cast<size_t>(frames) * nOut, 0.0);

  // Takes the rate from the file, not from --rate. Rate and block size are sent before
  // effMainsChanged turns processing on, because VST 2 plug-ins expect to set up their buffers
  // while suspended.
  plug.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(in.sampleRate));
  plug.Dispatch(effSetBlockSize, 0, block);
  plug.Dispatch(effMainsChanged, 0, 1);
  plug.Dispatch(effStartProcess);

  std::vector<std::vector<float>> fIn(nIn, std::vector<float>(room)), fOut(nOut, std::vector<float>(room));
  std::vector<std::vector<double>> dIn(nIn, std::vector<double>(room)), dOut(nOut, std::vector<double>(room));
  // One entry more than there are channels, left null. It also gives a plug-in without inputs or
  // outputs a real pointer array rather than an empty vector's data().
  std::vector<float*> fInPtr(nIn + 1), fOutPtr(nOut + 1);
  std::vector<double*> dInPtr(nIn + 1), dOutPtr(nOut + 1);
  for (int c = 0; c < nIn; ++c)
  {
    fInPtr[c] = fIn[c].data();
    dInPtr[c] = dIn[c].data();
  }
  for (int c = 0; c < nOut; ++c)
  {
    fOutPtr[c] = fOut[c].data();
    dOutPtr[c] = dOut[c].data();
  }
  // A VST 2 host changes parameters between process calls: blocks end where a change falls.
  std::stable_sort(gSchedule.begin(), gSchedule.end(),
                   [](const ScheduledChange& a, const ScheduledChange& b) { return a.frame < b.frame; });
  size_t nextChange = 0;
  // Each pass applies the changes that are due, picks a length, and processes that many frames.
  // The length is at least 1, which is what makes the loop end.
  for (int start = 0, n = 0; start < frames; start += n)
  {
    // Takes every change at or before this frame, in sorted order. The stable sort keeps changes
    // at the same frame in command order, so the last one given wins. This also leaves the next
    // pending change strictly after start, so the cut below cannot produce an empty block.
    for (; nextChange < gSchedule.size() && gSchedule[nextChange].frame <= start; ++nextChange)
    {
      const ScheduledChange& change = gSchedule[nextChange];
      if (change.index == kBypassIndex)
        plug.Dispatch(effSetBypass, 0, change.value >= 0.5f ? 1 : 0);
      else
        e->setParameter(e, change.index, change.value);
    }
    n = block;
    if (gOptions.varySeed)
    {
      lcg = lcg * 1664525u + 1013904223u;
      // Gives 1 to room frames: with --block 512, room is 1024 and lengths run from 1 to 1024. The
      // shift drops the lowest bits, which repeat after short cycles in a generator of this kind.
      n = 1 + static_cast<int>((lcg >> 8) % static_cast<unsigned>(room));
    }
    // Must come before the check on the schedule: once n is clipped to the file, start + n cannot
    // pass frames and so stays within int.
    if (n > frames - start)
      n = frames - start;
    // Ends the block just before the next change. With blocks of 64 and a change at frame 100, the
    // blocks cover 0 to 63 and 64 to 99, and the change is applied when start reaches 100.
    if (nextChange < gSchedule.size() && gSchedule[nextChange].frame < start + n)
      n = static_cast<int>(gSchedule[nextChange].frame - start);
    for (int c = 0; c < nIn; ++c)
    {
      // Wraps around when the plug-in has more inputs than the file has channels: a stereo file
      // feeds four inputs as left, right, left, right. Surplus file channels are not read.
      int src = in.channels > 0 ? c % in.channels : 0;
      for (int s = 0; s < n; ++s)
      {
        double v = in.samples[static_cast<size_t>(start + s) * in.channels + src];
        dIn[c][s] = v;
        fIn[c][s] = static_cast<float>(v);
      }
    }
    // With --double the 64-bit call is used, which the flag check above has already required.
    // Otherwise processReplacing is preferred, and the accumulating call is the last resort.
    if (gOptions.useDouble)
      e->processDoubleReplacing(e, dInPtr.data(), dOutPtr.data(), n);
    else if (e->processReplacing)
      e->processReplacing(e, fInPtr.data(), fOutPtr.data(), n);
    else
    {
      // Plug-ins from before processReplacing only accumulate into what the host clears.
      for (auto& channel : fOut)
        std::fill(channel.begin(), channel.end(), 0.0f);
      e->process(e, fInPtr.data(), fOutPtr.data(), n);
    }
    for (int c = 0; c < nOut; ++c)
      for (int s = 0; s < n; ++s)
        out.samples[static_cast<size_t>(start + s) * nOut + c] =
          gOptions.useDouble ? dOut[c][s] : static_cast<double>(fOut[c][s]);
  }

  // Drops changes at or beyond the end of the file too, so they cannot leak into a later process
  // command.
  gSchedule.clear();
  // Undoes the start in reverse order, which leaves the plug-in suspended; a later command that
  // needs it running has to send resume.
  plug.Dispatch(effStopProcess);
  plug.Dispatch(effMainsChanged, 0, 0);

  // Non-finite samples are counted apart and kept out of the peak, which therefore stays a usable
  // number. Output of 0.5, -0.8 and NaN reports peak=0.8 and nonfinite=1.
  int nonFinite = 0;
  double peak = 0.0;
  for (double v : out.samples)
  {
    if (!std::isfinite(v))
      ++nonFinite;
    else if (std::fabs(v) > peak)
      peak = std::fabs(v);
  }
  Emit("processed frames=%d channels=%d precision=%d block=%d peak=%s nonfinite=%d", frames, nOut,
       gOptions.useDouble ? 64 : 32, block, GeneralText(peak, 9).c_str(), nonFinite);
  // Written after the summary line, so the figures are still printed when the file cannot be
  // saved.
  if (!WriteWav(outPath, out, gOptions.useDouble, error))
  {
    fprintf(stderr, "vsthost: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Splits the command into fields and picks a branch by name and, for most commands, by field
// count. A known name with the wrong count falls through to the last branch and is reported as
// unknown: "set:3" has two fields and needs three. False makes main skip the remaining commands.
bool RunCommand(Plugin& plug, const std::string& command)
{
  AEffect* e = plug.Effect();
  std::vector<std::string> f = CommandFields(command);
  const std::string& name = f[0];
  if (name == "dump")
    Dump(plug);
  else if (name == "params")
  {
    for (int i = 0; i < e->numParams; ++i)
      DumpParameter(plug, i);
  }
  else if (name == "set" && f.size() == 3)
  {
    e->setParameter(e, atoi(f[1].c_str()), static_cast<float>(ReadDecimal(f[2].c_str())));
  }
  else if (name == "get" && f.size() == 2)
  {
    int i = atoi(f[1].c_str());
    Emit("param.%d.value=%s", i, FixedText(e->getParameter(e, i), 6).c_str());
  }
  else if (name == "program" && f.size() == 2)
  {
    plug.Dispatch(effSetProgram, 0, atoi(f[1].c_str()));
    // Asks the plug-in again instead of echoing the argument, so the line shows which program it
    // really selected.
    Emit("program=%lld", static_cast<long long>(plug.Dispatch(effGetProgram)));
  }
  else if (name == "programName" && f.size() == 2)
  {
    // The host side of effSetProgramName: a buffer of the standard size.
    char text[kVstMaxProgNameLen];
    CopyHostText(text, f[1].c_str(), sizeof(text));
    plug.Dispatch(effSetProgramName, 0, 0, text);
    Emit("programName=%s", plug.Text(effGetProgramName, 0, kVstMaxProgNameLen, "programName").c_str());
  }
  else if ((name == "save" || name == "load") && (f.size() == 2 || f.size() == 3))
  {
    // VST 2 uses index 1 for the current program and 0 for the whole bank. Any third field other
    // than "program" selects the bank.
    int index = (f.size() == 3 && f[2] == "program") ? 1 : 0;
    if (name == "save")
    {
      // The plug-in sets this pointer to memory of its own. The host copies the bytes to the file
      // and must not free them.
      void* data = nullptr;
      VstIntPtr size = plug.Dispatch(effGetChunk, index, 0, &data);
      // Printed before the check, so a failed save still shows the size the plug-in returned.
      Emit("chunk.saved=%lld", static_cast<long long>(size));
      if (size <= 0 || !data || !SaveFile(f[1], data, static_cast<size_t>(size)))
      {
        fprintf(stderr, "vsthost: no chunk saved\n");
        return false;
      }
    }
    else
    {
      std::vector<unsigned char> bytes;
      if (!LoadFile(f[1], bytes))
      {
        fprintf(stderr, "vsthost: cannot read %s\n", f[1].c_str());
        return false;
      }
      // The bytes go away when this branch ends, so the plug-in has to copy what it keeps. Its
      // reply is printed but does not decide whether the command succeeds.
      VstIntPtr r = plug.Dispatch(effSetChunk, index, static_cast<VstIntPtr>(bytes.size()), bytes.data());
      Emit("chunk.loaded=%lld", static_cast<long long>(r));
    }
  }
  else if (name == "at" && f.size() == 4)
    gSchedule.push_back({atoll(f[1].c_str()), f[2] == "bypass" ? kBypassIndex : atoi(f[2].c_str()),
                         static_cast<float>(ReadDecimal(f[3].c_str()))});
  else if (name == "process" && f.size() == 3)
    return Process(plug, f[1], f[2]);
  else if (name == "tone" && f.size() == 4)
    return WriteTestTone(f[1], atoi(f[2].c_str()), atoi(f[3].c_str()), static_cast<int>(gOptions.sampleRate),
                         "vsthost");
  else if (name == "compare" && f.size() == 4)
    return CompareSoundFiles(f[1], f[2], ReadDecimal(f[3].c_str()), "vsthost");
  else if (name == "scale" && f.size() == 2)
  {
    double factor = 0.0;
    // Text that is not a number is refused here, so it does not reach the plug-in as a factor of
    // 0.
    if (!ParseDecimal(f[1].c_str(), factor))
    {
      fprintf(stderr, "vsthost: scale needs a number, got '%s'\n", f[1].c_str());
      return false;
    }
    // The scale hint some hosts send: effVendorSpecific 'PreS' 'AeCs' with the factor in opt.
    Emit("scale=%lld", static_cast<long long>(plug.Dispatch(effVendorSpecific, 0x50726553, 0x41654373,
                                                             nullptr, static_cast<float>(factor))));
  }
  else if (name == "canDo" && f.size() == 2)
    Emit("canDo.%s=%lld", f[1].c_str(),
         static_cast<long long>(plug.Dispatch(effCanDo, 0, 0, const_cast<char*>(f[1].c_str()))));
  else if (name == "rect")
  {
    // Some plug-ins build their editor here, which needs a display: not part of "dump".
    ERect* rect = nullptr;
    // The plug-in points rect at a record it owns. Both the reply and the pointer are tested,
    // because either may be zero when there is no editor. The printed order is top, left, bottom,
    // right, so an editor 400 wide and 300 high at the origin gives 0,0,300,400.
    VstIntPtr r = plug.Dispatch(effEditGetRect, 0, 0, &rect);
    if (r && rect)
      Emit("editRect=%d,%d,%d,%d", rect->top, rect->left, rect->bottom, rect->right);
    else
      Emit("editRect=none");
  }
  else if (name == "editor" && f.size() <= 3)
  {
#ifdef ORV_VSTHOST_EDITOR
    EditorModeOptions options;
    if (f.size() >= 2 && !f[1].empty())
      options.script = HostPath(f[1]);
    if (f.size() == 3)
      options.idleHz = atoi(f[2].c_str());
    return RunEditorMode(e, options) == 0;
#else
    fprintf(stderr, "vsthost: editor: not supported in this build\n");
    return false;
#endif
  }
  else if (name == "suspend")
    plug.Dispatch(effMainsChanged, 0, 0);
  else if (name == "resume")
    plug.Dispatch(effMainsChanged, 0, 1);
  else if (name == "rate" && f.size() == 2)
  {
    // Stored before the dispatch, so a plug-in that asks the host for its sample rate while
    // handling the change gets the new value.
    gOptions.sampleRate = ReadDecimal(f[1].c_str());
    plug.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(gOptions.sampleRate));
  }
  else
  {
    fprintf(stderr, "vsthost: unknown command '%s'\n", command.c_str());
    return false;
  }
  // Pushes out this command's lines before the next one starts. The Windows C runtime treats line
  // buffering as full buffering, so there a newline alone does not do it.
  fflush(stdout);
  return true;
}

void Usage()
{
  fprintf(stderr,
          "usage: vsthost [options] PLUGIN [commands...]\n"
          "options:\n"
          "  --product TEXT   host product string (default vsthost)\n"
          "  --version N      host vendor version, decimal (default 1000)\n"
          "  --rate HZ        sample rate (default 44100)\n"
          "  --block N        block size in frames (default 512)\n"
          "  --double         process in 64-bit floating point\n"
          "  --vary SEED      vary block lengths from 1 to twice --block (seeded)\n"
          "  --log            print the host callbacks the plug-in makes\n"
          "  --entry NAME     entry point to call (default VSTPluginMain, else main)\n"
          "  --no-open        do not send effOpen\n"
          "commands, run in order:\n"
          "  dump | params | get:I | set:I:V | program:N | programName:TEXT\n"
          "  save:FILE[:program] | load:FILE[:program] | process:IN.wav:OUT.wav\n"
          "  at:FRAME:I:V (setParameter during the next process, before that frame of the file;\n"
          "                I = bypass: effSetBypass, V 1 or 0)\n"
          "  canDo:TEXT | rect | suspend | resume | rate:HZ\n"
          "  scale:F (the host's editor scale hint, effVendorSpecific 'PreS' 'AeCs' F)\n"
          "  editor[:SCRIPT[:HZ]] (host the editor in a window, run the script; natively idle\n"
          "                   it HZ times a second, default 50, 0 never)\n"
          "  compare:A.wav:B.wav:TOLERANCE (fails when a sample differs by more)\n"
          "  tone:OUT.wav:FRAMES:CHANNELS (writes a test signal)\n");
}
} // namespace

// Reads the options, loads the plug-in, runs the commands in order and closes down. The exit
// status is 0 for success, 1 for a failed load or command, 2 for wrong usage and 3 when every
// command worked but a text overran its buffer.
int main(int argc, char** argv)
{
  // Line by line, so a plug-in that crashes the host still leaves everything before in the log.
  setvbuf(stdout, nullptr, _IOLBF, 4096);
  int i = 1;
  // Options end at the first argument that does not begin with two dashes; that one is the
  // plug-in's path, and everything after it is a command.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
  {
    std::string opt = argv[i];
    // An option that needs a value but stands last matches no branch below and ends in the usage
    // text.
    bool hasValue = i + 1 < argc;
    if (ReadRunOption(gOptions, argc, argv, i))
      continue;
    if (opt == "--product" && hasValue)
      gOptions.product = argv[++i];
    else if (opt == "--version" && hasValue)
      gOptions.version = atoi(argv[++i]);
    else if (opt == "--entry" && hasValue)
      gOptions.entryName = argv[++i];
    else if (opt == "--log-callbacks")
      gOptions.logCallbacks = true;
    else if (opt == "--no-open")
      gOptions.open = false;
    else
    {
      Usage();
      return 2;
    }
  }
  // A block size of zero has to be refused here: the processing loop advances by the block length
  // and would not move forward.
  if (i >= argc || gOptions.blockSize <= 0)
  {
    Usage();
    return 2;
  }

  PluginModule library;
  if (!library.Load(argv[i]))
  {
    fprintf(stderr, "vsthost: cannot load %s: %s\n", argv[i], library.Error().c_str());
    return 1;
  }
  VstPluginMainProc entry = nullptr;
  if (gOptions.entryName)
    entry = library.Entry(gOptions.entryName);
  else
    entry = library.MainEntry();
  if (!entry)
  {
    fprintf(stderr, "vsthost: no entry point\n");
    return 1;
  }
  // Plug-in code runs from here on and may already use HostCallback, so the options must be
  // complete by this point.
  AEffect* effect = entry(HostCallback);
  // The magic number is checked before any other field is used, because a library can export a
  // matching name without returning a VST effect.
  if (!effect || effect->magic != kEffectMagic)
  {
    fprintf(stderr, "vsthost: entry point returned no valid effect record\n");
    return 1;
  }
  Plugin plug(effect);
  if (gOptions.open)
    plug.Dispatch(effOpen);
  plug.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(gOptions.sampleRate));
  plug.Dispatch(effSetBlockSize, 0, gOptions.blockSize);

  bool ok = true;
  // The first increment steps over the plug-in's path. The loop stops at the first failing
  // command, yet the plug-in is still closed below.
  for (++i; i < argc && ok; ++i)
    ok = RunCommand(plug, argv[i]);

  // Has to precede Unload, since the dispatcher's code lives in the library. It is sent after a
  // failed command and with --no-open as well.
  plug.Dispatch(effClose);
  library.Unload();
  fflush(stdout);
  if (!ok)
    return 1;
  // Reached only when all commands succeeded, so a failed command's status 1 takes precedence over
  // the overrun status 3.
  return gOverruns > 0 ? 3 : 0;
}
