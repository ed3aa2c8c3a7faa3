// vst3host: a small VST3 host for tests. It loads one module (a bundle folder or the binary in
// it), creates an instance of an audio effect class from its factory and runs a list of commands
// against it, printing plain "key=value" lines that tests compare. Every text field the plug-in
// fills is checked for its terminating zero, so a plug-in that leaves one open is reported.

#include "HostAudio.h"
#include "HostCommand.h"
#include "HostFiles.h"
#include "HostObjects.h"
#include "HostRunOptions.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"
#include "WavFile.h"
#include "core/NumberText.h"
#include "vst3/Vst3Text.h"

#ifdef ORV_VST3HOST_EDITOR
#include "EditorX11.h"
#endif

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// ReadRunOption fills the inherited fields from the command line; main reads the two added here
// itself.
struct HostOptions : HostRunOptions
{
  int classIndex = -1;   // -1: the factory's first audio effect class
  double editorScale = 0.0; // above 0: the content scale the editor view is given
};

// Filled by main before the module is loaded and only read afterwards, so the commands and the
// callback lambda use it without having it passed in.
HostOptions gOptions;
// Counts text fields without a terminating zero over the whole run; a count above zero makes main
// return 3 even when the commands succeeded.
int gUnterminated = 0;

// The attribute lets the compiler check the arguments against the format, which matters with this
// many mixed %d, %u and %s calls. Results go through here to stdout, while error messages go to
// stderr and stay out of the compared output.
void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Emit(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fputc('\n', stdout);
}

// A text field of the plug-in's as UTF-8. The field is filled with a pattern first; one the
// plug-in left without its terminating zero is reported and counted.
template <class Fill>
std::string FieldText(const char* what, Fill fill)
{
  Vst3String128 field;
  for (Vst3Char& unit : field)
    unit = 0x7F7F;
  // With the first unit zero, a fill that writes nothing reads as an empty, terminated text. A
  // fill that writes "Gain" but no zero leaves 0x7F7F in the units after it, so the scan below
  // finds no zero and reports the field.
  field[0] = 0;
  fill(field);
  bool terminated = false;
  for (Vst3Char unit : field)
    terminated |= unit == 0;
  if (!terminated)
  {
    ++gUnterminated;
    Emit("unterminated %s", what);
  }
  // 128 UTF-16 units take at most 384 bytes of UTF-8, three for a unit outside a surrogate pair,
  // so 512 leaves room for the terminator. The length is passed because an unterminated field has
  // no other end.
  char text[512];
  CopyToUtf8(text, sizeof text, field, 128);
  return text;
}

// A fixed 8-bit field of a factory record, which may fill it to the last byte.
std::string ByteField(const char* field, size_t size)
{
  // strnlen stops at the first zero or at the array's size, so a name that fills its field
  // completely is read without running into the next one.
  return std::string(field, strnlen(field, size));
}

// A class ID as the four 32-bit words it is written as, whatever the platform's byte order of it
// (COM's GUID layout on Windows), so the same class reads the same everywhere.
std::string UidText(const char* id)
{
  const unsigned char* b = reinterpret_cast<const unsigned char*>(id);
#ifdef _WIN32
  // A GUID holds a 32-bit and two 16-bit little-endian numbers before eight plain bytes. Stored
  // bytes 78 56 34 12 therefore come out as 12345678, and the last eight keep their order.
  const unsigned char words[16] = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6],
                                   b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
  b = words;
#endif
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i)
  {
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

// Everything one run of the host owns. Members are destroyed in reverse order, so the instance
// goes first, while the handler and application it refers to and the library holding its code
// still exist. Moving module or the host objects below instance would break that on main's early
// returns.
struct Host
{
  Vst3Module module;
  HostApplication application{"vst3host"};
  ComponentHandler handler;
  Vst3Instance instance{application, handler};
  std::string cid;

  Vst3EditController* Controller() const { return instance.Controller(); }
};

// Prints the factory's record and its classes without creating an instance. The richer second
// factory interface is used where it answers; a class it cannot describe falls back to the basic
// record, and one that neither describes is printed as unreadable, so the indices still match the
// factory's.
void ListClasses(Vst3PluginFactory* factory)
{
  Vst3FactoryInfo info = {};
  if (factory->getFactoryInfo(&info) == kVst3ResultOk)
  {
    Emit("factory.vendor=%s", ByteField(info.vendor, sizeof info.vendor).c_str());
    Emit("factory.url=%s", ByteField(info.url, sizeof info.url).c_str());
    Emit("factory.email=%s", ByteField(info.email, sizeof info.email).c_str());
    Emit("factory.flags=%d", info.flags);
  }
  void* object = nullptr;
  Vst3PluginFactory2* factory2 = nullptr;
  // A successful queryInterface hands over a reference, which the release at the end gives back.
  // On failure factory2 stays null and the loop uses the basic records.
  if (factory->queryInterface(Vst3PluginFactory2::kIid.bytes, &object) == kVst3ResultOk)
    factory2 = static_cast<Vst3PluginFactory2*>(object);
  const int count = factory->countClasses();
  Emit("classes=%d", count);
  for (int i = 0; i < count; ++i)
  {
    Vst3ClassInfo2 info2 = {};
    Vst3ClassInfo basic = {};
    if (factory2 && factory2->getClassInfo2(i, &info2) == kVst3ResultOk)
    {
      Emit("class.%d.name=%s", i, ByteField(info2.name, sizeof info2.name).c_str());
      Emit("class.%d.category=%s", i, ByteField(info2.category, sizeof info2.category).c_str());
      Emit("class.%d.cid=%s", i, UidText(info2.cid).c_str());
      Emit("class.%d.cardinality=%d", i, info2.cardinality);
      Emit("class.%d.flags=%u", i, info2.classFlags);
      Emit("class.%d.subCategories=%s", i, ByteField(info2.subCategories, sizeof info2.subCategories).c_str());
      Emit("class.%d.vendor=%s", i, ByteField(info2.vendor, sizeof info2.vendor).c_str());
      Emit("class.%d.version=%s", i, ByteField(info2.version, sizeof info2.version).c_str());
      Emit("class.%d.sdkVersion=%s", i, ByteField(info2.sdkVersion, sizeof info2.sdkVersion).c_str());
    }
    else if (factory->getClassInfo(i, &basic) == kVst3ResultOk)
    {
      Emit("class.%d.name=%s", i, ByteField(basic.name, sizeof basic.name).c_str());
      Emit("class.%d.category=%s", i, ByteField(basic.category, sizeof basic.category).c_str());
      Emit("class.%d.cid=%s", i, UidText(basic.cid).c_str());
      Emit("class.%d.cardinality=%d", i, basic.cardinality);
    }
    else
      Emit("class.%d=unreadable", i);
  }
  if (factory2)
    factory2->release();
}

// The class to instantiate: the one asked for, or the first audio effect class.
bool PickClass(Vst3PluginFactory* factory, std::string& cid)
{
  const int count = factory->countClasses();
  for (int i = 0; i < count; ++i)
  {
    Vst3ClassInfo info = {};
    if (factory->getClassInfo(i, &info) != kVst3ResultOk)
      continue;
    // The category matters only when no index was given. With a controller class at 0 and an
    // effect at 1, the default picks 1, while --class 0 picks the controller whatever its
    // category. An index past the end, or one whose record cannot be read, matches nothing and the
    // function returns false.
    const bool effect = ByteField(info.category, sizeof info.category) == kVst3AudioEffectClass;
    if (gOptions.classIndex == i || (gOptions.classIndex < 0 && effect))
    {
      // The length is explicit because a class ID is 16 raw bytes that may include zeros, where a
      // C-string copy would stop.
      cid.assign(info.cid, 16);
      return true;
    }
  }
  return false;
}

// Needs a controller; DumpParameters ensures it by counting zero parameters when there is none.
void DumpParameter(Host& host, int index)
{
  Vst3EditController* c = host.Controller();
  Vst3ParameterInfo info = {};
  if (c->getParameterInfo(index, info) != kVst3ResultOk)
  {
    Emit("param.%d=unreadable", index);
    return;
  }
  // The record's whole array is copied over FieldText's pattern, so the terminator check judges
  // what the plug-in left in the record. The same goes for the short title and units.
  const std::string title = FieldText("title", [&](Vst3Char* f) { std::memcpy(f, info.title, sizeof info.title); });
  Emit("param.%d.id=%u", index, info.id);
  Emit("param.%d.title=%s", index, title.c_str());
  Emit("param.%d.shortTitle=%s", index,
       FieldText("shortTitle", [&](Vst3Char* f) { std::memcpy(f, info.shortTitle, sizeof info.shortTitle); }).c_str());
  Emit("param.%d.units=%s", index,
       FieldText("units", [&](Vst3Char* f) { std::memcpy(f, info.units, sizeof info.units); }).c_str());
  Emit("param.%d.stepCount=%d", index, info.stepCount);
  Emit("param.%d.default=%s", index, FixedText(info.defaultNormalizedValue, 6).c_str());
  Emit("param.%d.unit=%d", index, info.unitId);
  Emit("param.%d.flags=0x%x", index, static_cast<unsigned>(info.flags));
  // The value is read once and passed to the display call, so the two printed lines describe the
  // same number even if the plug-in's value moves in between.
  const Vst3ParamValue value = c->getParamNormalized(info.id);
  Emit("param.%d.value=%s", index, FixedText(value, 6).c_str());
  Emit("param.%d.display=%s", index,
       FieldText("display", [&](Vst3Char* f) { c->getParamStringByValue(info.id, value, f); }).c_str());
}

void DumpParameters(Host& host)
{
  Vst3EditController* c = host.Controller();
  const int count = c ? c->getParameterCount() : 0;
  Emit("params=%d", count);
  for (int i = 0; i < count; ++i)
    DumpParameter(host, i);
}

void DumpBuses(Vst3Component* component)
{
  // Visits audio in, audio out, event in, event out, an order the printed lines keep. A bus whose
  // info cannot be read is skipped, leaving a gap in the indices under the count already printed.
  for (Vst3MediaType type : {kVst3Audio, kVst3Event})
    for (Vst3BusDirection dir : {kVst3Input, kVst3Output})
    {
      const char* kind = type == kVst3Audio ? "audio" : "event";
      const char* way = dir == kVst3Input ? "in" : "out";
      const int count = component->getBusCount(type, dir);
      Emit("buses.%s.%s=%d", kind, way, count);
      for (int i = 0; i < count; ++i)
      {
        Vst3BusInfo bus = {};
        if (component->getBusInfo(type, dir, i, bus) != kVst3ResultOk)
          continue;
        const std::string name = FieldText("bus name", [&](Vst3Char* f) { std::memcpy(f, bus.name, sizeof bus.name); });
        Emit("bus.%s.%s.%d=%s channels=%d type=%d flags=%u", kind, way, i, name.c_str(), bus.channelCount, bus.busType,
             bus.flags);
      }
    }
}

void DumpPrograms(Host& host)
{
  void* object = nullptr;
  Vst3Unknown* controller = host.Controller();
  // Unit info is an optional interface of the controller. Without a controller or the interface
  // nothing has been acquired, so returning here leaks no reference; past this point units must be
  // released.
  if (!controller || controller->queryInterface(Vst3UnitInfo::kIid.bytes, &object) != kVst3ResultOk)
  {
    Emit("programLists=none");
    return;
  }
  Vst3UnitInfo* units = static_cast<Vst3UnitInfo*>(object);
  Emit("units=%d", units->getUnitCount());
  const int lists = units->getProgramListCount();
  Emit("programLists=%d", lists);
  for (int l = 0; l < lists; ++l)
  {
    Vst3ProgramListInfo list = {};
    if (units->getProgramListInfo(l, list) != kVst3ResultOk)
      continue;
    Emit("programList.%d=%s id=%d count=%d", l,
         FieldText("program list name", [&](Vst3Char* f) { std::memcpy(f, list.name, sizeof list.name); }).c_str(),
         list.id, list.programCount);
    // Program numbers restart at 0 in each list, so a program line belongs to the programList line
    // printed before it. Names are asked for by the list's ID, not by its index l.
    for (int p = 0; p < list.programCount; ++p)
      Emit("program.%d=%s", p,
           FieldText("program name", [&](Vst3Char* f) { units->getProgramName(list.id, p, f); }).c_str());
  }
  units->release();
}

void Dump(Host& host)
{
  // Component and processor are used unchecked: main creates the instance before it runs any
  // command that leads here.
  Vst3Component* component = host.instance.Component();
  Vst3AudioProcessor* processor = host.instance.Processor();
  Emit("cid=%s", UidText(host.cid.data()).c_str());
  Emit("split=%d", host.instance.Split() ? 1 : 0);
  DumpBuses(component);
  Emit("latency=%u", processor->getLatencySamples());
  Emit("tail=%u", processor->getTailSamples());
  Emit("sample32=%d", processor->canProcessSampleSize(kVst3Sample32) == kVst3ResultOk ? 1 : 0);
  Emit("sample64=%d", processor->canProcessSampleSize(kVst3Sample64) == kVst3ResultOk ? 1 : 0);
  DumpParameters(host);
  DumpPrograms(host);
}

// The parameter whose flags say it selects the program, or -1.
long long ProgramParameter(Host& host, int& stepCount)
{
  // The result is wider than a parameter ID, so -1 cannot be mistaken for a valid one. stepCount
  // is written only when a parameter is found; the caller sets it to 0 beforehand. If several
  // parameters carry the flag, the first readable one wins.
  Vst3EditController* c = host.Controller();
  for (int i = 0, n = c ? c->getParameterCount() : 0; i < n; ++i)
  {
    Vst3ParameterInfo info = {};
    if (c->getParameterInfo(i, info) == kVst3ResultOk && (info.flags & Vst3ParameterInfo::kIsProgramChange))
    {
      stepCount = info.stepCount;
      return info.id;
    }
  }
  return -1;
}

// Runs the whole file through the plug-in. The plug-in gets the file's channel count when it is
// 1 or 2 (a mono file stays mono), else stereo fed from the first two channels.
bool Process(Host& host, const std::string& inPath, const std::string& outPath)
{
  AudioData in;
  std::string error;
  if (!ReadWav(inPath, in, error))
  {
    fprintf(stderr, "vst3host: %s\n", error.c_str());
    return false;
  }
  const int channels = in.channels == 1 ? 1 : 2;
  const int frames = in.Frames();
  std::vector<std::vector<double>> planar(channels, std::vector<double>(frames)), out;
  for (int c = 0; c < channels; ++c)
    for (int s = 0; s < frames; ++s)
      planar[c][s] = in.samples[static_cast<size_t>(s) * in.channels + c % in.channels];
  // The largest block the plug-in may be sent has to be announced in Prepare. Varied lengths reach
  // twice the block size, so --block 512 with a seed needs 1024.
  const int room = gOptions.varySeed ? 2 * gOptions.blockSize : gOptions.blockSize;
  Vst3Instance& plug = host.instance;
  bool ok = plug.Prepare(in.sampleRate, room, gOptions.useDouble, channels) &&
            plug.Process(planar, out, gOptions.blockSize, gOptions.varySeed);
  // Runs after a refused Prepare or a failed Process as well, so the instance can be prepared
  // again by a later process command, perhaps with another rate or channel count.
  plug.Release();
  if (!ok)
  {
    fprintf(stderr, "vst3host: %s\n", plug.Error().c_str());
    return false;
  }
  AudioData result;
  result.channels = channels;
  result.sampleRate = in.sampleRate;
  result.samples.resize(static_cast<size_t>(frames) * channels);
  int nonFinite = 0;
  double peak = 0.0;
  for (int s = 0; s < frames; ++s)
    for (int c = 0; c < channels; ++c)
    {
      const double v = out[c][s];
      result.samples[static_cast<size_t>(s) * channels + c] = v;
      // NaN and infinity are counted apart and kept out of the peak, which an infinity would
      // otherwise take over. Samples 0.5, -0.75 and infinity give peak=0.75 nonfinite=1. They are
      // still written to the result, and the command does not fail because of them.
      if (!std::isfinite(v))
        ++nonFinite;
      else if (std::fabs(v) > peak)
        peak = std::fabs(v);
    }
  Emit("processed frames=%d channels=%d precision=%d block=%d peak=%s nonfinite=%d", frames, channels,
       gOptions.useDouble ? 64 : 32, gOptions.blockSize, GeneralText(peak, 9).c_str(), nonFinite);
  if (!WriteWav(outPath, result, gOptions.useDouble, error))
  {
    fprintf(stderr, "vst3host: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Writes the channels of several files side by side into one (Ardour keeps a stereo take as
// one file per channel).
bool Join(const std::string& outPath, const std::vector<std::string>& inPaths)
{
  // Needs at least one input, as parts[0] is read below; RunCommand guarantees it by asking for
  // three fields.
  std::vector<AudioData> parts(inPaths.size());
  AudioData joined;
  std::string error;
  for (size_t i = 0; i < inPaths.size(); ++i)
  {
    if (!ReadWav(inPaths[i], parts[i], error))
    {
      fprintf(stderr, "vst3host: %s\n", error.c_str());
      return false;
    }
    // Frames are paired by position, so a different length or sample rate is refused. The first
    // file is what the others are compared with.
    if (i > 0 && (parts[i].Frames() != parts[0].Frames() || parts[i].sampleRate != parts[0].sampleRate))
    {
      fprintf(stderr, "vst3host: %s does not match %s\n", inPaths[i].c_str(), inPaths[0].c_str());
      return false;
    }
    joined.channels += parts[i].channels;
  }
  joined.sampleRate = parts[0].sampleRate;
  // Goes frame by frame and, within a frame, through the files in the order given: mono files L
  // and R become L0 R0 L1 R1.
  for (int s = 0; s < parts[0].Frames(); ++s)
    for (const AudioData& part : parts)
      for (int c = 0; c < part.channels; ++c)
        joined.samples.push_back(part.samples[static_cast<size_t>(s) * part.channels + c]);
  if (!WriteWav(outPath, joined, false, error))
  {
    fprintf(stderr, "vst3host: %s\n", error.c_str());
    return false;
  }
  return true;
}

Vst3ParamId ParamId(const std::string& text)
{
  // strtoul stops at the first character that is not a digit, and text with no leading number
  // gives ID 0.
  return static_cast<Vst3ParamId>(strtoul(text.c_str(), nullptr, 10));
}

bool RunCommand(Host& host, const std::string& command)
{
  // The conditions below test the field count and, where one is used, the controller along with
  // the name. A known command with the wrong number of fields, or one that needs a controller the
  // plug-in lacks, therefore ends in the "unknown command" branch. A false result stops main's
  // loop, so later commands do not run.
  const std::vector<std::string> f = CommandFields(command);
  const std::string& name = f[0];
  Vst3EditController* c = host.Controller();
  if (name == "classes")
    ListClasses(host.module.Factory());
  else if (name == "dump")
    Dump(host);
  else if (name == "params")
    DumpParameters(host);
  else if (name == "programs")
    DumpPrograms(host);
  else if (name == "set" && f.size() == 3 && c)
    host.instance.SetParameter(ParamId(f[1]), ReadDecimal(f[2].c_str()));
  else if (name == "get" && f.size() == 2 && c)
  {
    const Vst3ParamId id = ParamId(f[1]);
    const Vst3ParamValue value = c->getParamNormalized(id);
    Emit("value.%u=%s", id, FixedText(value, 6).c_str());
    Emit("display.%u=%s", id,
         FieldText("display", [&](Vst3Char* t) { c->getParamStringByValue(id, value, t); }).c_str());
  }
  else if (name == "text" && f.size() == 3 && c)
  {
    const Vst3ParamId id = ParamId(f[1]);
    const Vst3ParamValue value = ReadDecimal(f[2].c_str());
    // The lambda stores the plug-in's result here while FieldText runs it, so the text has to be
    // fetched before the line is printed.
    Vst3Result r = kVst3ResultFalse;
    const std::string text = FieldText("display", [&](Vst3Char* t) { r = c->getParamStringByValue(id, value, t); });
    Emit("text.%u=%s result=%d", id, text.c_str(), r);
  }
  else if (name == "parse" && f.size() >= 3 && c)
  {
    // The text is the rest of the command, colons included.
    const Vst3ParamId id = ParamId(f[1]);
    // The two extra characters are the colons after the name and the ID. For "parse:7:1:30" the
    // offset is 5 + 1 + 2 = 8, which leaves "1:30".
    const std::string text = command.substr(name.size() + f[1].size() + 2);
    Vst3String128 field;
    CopyToUtf16(field, 128, text.c_str());
    // -1 lies outside the normalised range 0 to 1, so a plug-in that reports success without
    // storing a value shows up as -1.000000.
    Vst3ParamValue value = -1.0;
    const Vst3Result r = c->getParamValueByString(id, field, value);
    Emit("parse.%u=%s result=%d", id, r == kVst3ResultOk ? FixedText(value, 6).c_str() : "none", r);
  }
  else if (name == "program" && f.size() == 2 && c)
  {
    int steps = 0;
    const long long id = ProgramParameter(host, steps);
    // A step count of 0 means a continuous parameter, which has no numbered programs and would
    // make the division below divide by zero.
    if (id < 0 || steps <= 0)
    {
      fprintf(stderr, "vst3host: the plug-in has no program parameter\n");
      return false;
    }
    // Program N of a parameter with S steps sits at N / S. With 7 steps, which make 8 programs,
    // program 3 is 3 / 7 = 0.428571.
    host.instance.SetParameter(static_cast<Vst3ParamId>(id), atoi(f[1].c_str()) / double(steps));
    // Read back from the controller, so the line shows the program it settled on, which may differ
    // from the one asked for. Rounding is needed because 0.428571 * 7 is 2.999997 and a plain cast
    // would give 2.
    Emit("program=%d", static_cast<int>(std::lround(c->getParamNormalized(static_cast<Vst3ParamId>(id)) * steps)));
  }
  else if (name == "at" && f.size() == 4)
    host.instance.Schedule({atoll(f[1].c_str()), ParamId(f[2]), ReadDecimal(f[3].c_str())});
  else if (name == "save" && f.size() == 2)
  {
    std::vector<unsigned char> bytes;
    if (!host.instance.SaveState(bytes) || !SaveFile(f[1], bytes.data(), bytes.size()))
    {
      fprintf(stderr, "vst3host: no state saved\n");
      return false;
    }
    Emit("state.saved=%d", static_cast<int>(bytes.size()));
  }
  else if (name == "load" && f.size() == 2)
  {
    std::vector<unsigned char> bytes;
    if (!LoadFile(f[1], bytes))
    {
      fprintf(stderr, "vst3host: cannot read %s\n", f[1].c_str());
      return false;
    }
    // A refused state does not fail the command: the plug-in's result code is printed for the test
    // to compare and the run goes on. Only a file that cannot be read stops it.
    Vst3Result r = kVst3ResultFalse;
    host.instance.LoadState(bytes, r);
    Emit("state.loaded=%d", r);
  }
  else if (name == "process" && f.size() == 3)
    return Process(host, f[1], f[2]);
  else if (name == "tone" && f.size() == 4)
    return WriteTestTone(f[1], atoi(f[2].c_str()), atoi(f[3].c_str()), static_cast<int>(gOptions.sampleRate),
                         "vst3host");
  else if (name == "compare" && f.size() == 4)
    return CompareSoundFiles(f[1], f[2], ReadDecimal(f[3].c_str()), "vst3host");
  else if (name == "join" && f.size() >= 3)
    return Join(f[1], std::vector<std::string>(f.begin() + 2, f.end()));
  else if (name == "editor" && f.size() <= 2)
  {
#ifdef ORV_VST3HOST_EDITOR
    // RunEditor returns 0 on success, the reverse of the bool this function gives. Without a
    // script field it gets an empty path.
    return RunEditor(host.instance, f.size() == 2 ? HostPath(f[1]) : std::string(),
                     static_cast<float>(gOptions.editorScale)) == 0;
#else
    fprintf(stderr, "vst3host: editor: not supported in this build\n");
    return false;
#endif
  }
  else
  {
    fprintf(stderr, "vst3host: unknown command '%s'\n", command.c_str());
    return false;
  }
  fflush(stdout);
  return true;
}

void Usage()
{
  // Goes to stderr like the error messages. The text is itself a printf format, so a literal
  // percent sign has to be doubled.
  fprintf(stderr,
          "usage: vst3host [options] MODULE [commands...]\n"
          "MODULE is a bundle folder (Name.vst3) or the binary in it.\n"
          "options:\n"
          "  --rate HZ        sample rate of the test tone (processing takes the file's; default 44100)\n"
          "  --block N        block size in frames (default 512)\n"
          "  --double         process in 64-bit floating point\n"
          "  --vary SEED      vary block lengths from 1 to twice --block (seeded)\n"
          "  --class N        instantiate the factory's class N (default: its first audio effect)\n"
          "  --log            print what the controller reports to the host\n"
          "  --scale F        the editor view's content scale (1.5 = 150 %%)\n"
          "commands, run in order (parameters by their ID, values normalised):\n"
          "  classes | dump | params | programs | get:ID | set:ID:V | program:N\n"
          "  text:ID:V (the display of a value) | parse:ID:TEXT (the value of a text)\n"
          "  at:FRAME:ID:V (a change during the next process, at that frame of the file)\n"
          "  save:FILE | load:FILE (component state) | process:IN.wav:OUT.wav\n"
          "  editor[:SCRIPT] (show the editor in an X11 window, run the script)\n"
          "  compare:A.wav:B.wav:TOLERANCE (fails when a sample differs by more)\n"
          "  tone:OUT.wav:FRAMES:CHANNELS (writes a test signal)\n"
          "  join:OUT.wav:IN.wav:IN.wav... (the inputs' channels side by side)\n");
}
} // namespace

int main(int argc, char** argv)
{
  // Line by line, so a plug-in that crashes the host still leaves everything before in the log.
  setvbuf(stdout, nullptr, _IOLBF, 4096);
  int i = 1;
  // Options end at the first argument that does not begin with two dashes, and that argument is
  // taken as the module. ReadRunOption is tried first; an option that neither it nor the branches
  // below accept, or a --class or --scale left without a value, prints the usage and returns 2.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
  {
    const std::string opt = argv[i];
    const bool hasValue = i + 1 < argc;
    if (ReadRunOption(gOptions, argc, argv, i))
      continue;
    if (opt == "--class" && hasValue)
      gOptions.classIndex = atoi(argv[++i]);
    else if (opt == "--scale" && hasValue)
      gOptions.editorScale = ReadDecimal(argv[++i]);
    else
    {
      Usage();
      return 2;
    }
  }
  // Either no module was named or the block size could not divide a file into blocks; both are
  // refused before any plug-in code is loaded.
  if (i >= argc || gOptions.blockSize <= 0)
  {
    Usage();
    return 2;
  }

  Host host;
  if (!host.module.Load(argv[i]))
  {
    fprintf(stderr, "vst3host: %s\n", host.module.Error().c_str());
    return 1;
  }
  // Set before the instance exists, so reports the controller makes while it is being created are
  // logged too.
  host.handler.onReport = [](const std::string& line) {
    if (gOptions.logCallbacks)
      Emit("callback %s", line.c_str());
  };
  // Commands that need no instance run without one: listing a factory must work for any module.
  bool ok = true;
  bool created = false;
  // The increment steps from the module to the first command. Commands run in order on one
  // instance, so a value set or a change scheduled earlier affects a later process; the first
  // failure ends the loop.
  for (++i; i < argc && ok; ++i)
  {
    const std::string command = argv[i];
    // The instance is made at the first command that needs it and kept from then on. rfind with
    // position 0 tests for a prefix, so "tone:", "compare:" and "join:" work on files alone, even
    // with a module that has no effect class.
    if (!created && command != "classes" && command.rfind("tone:", 0) != 0 && command.rfind("compare:", 0) != 0 &&
        command.rfind("join:", 0) != 0)
    {
      if (!PickClass(host.module.Factory(), host.cid))
      {
        fprintf(stderr, "vst3host: the factory has no such audio effect class\n");
        return 1;
      }
      if (!host.instance.Create(host.module.Factory(), host.cid.data()))
      {
        fprintf(stderr, "vst3host: %s\n", host.instance.Error().c_str());
        return 1;
      }
      created = true;
    }
    ok = RunCommand(host, command);
  }
  // Must come before the counts are read, since the references the instance and plug-in give up
  // here would otherwise be counted as kept. It runs after a failed command too.
  host.instance.Destroy();
  // A plug-in that keeps a host object past its end would call into a host that may be gone.
  const uint32_t held = host.application.Held() + host.handler.Held();
  if (created)
    Emit("released application=%u handler=%u", host.application.Held(), host.handler.Held());
  // Comes after the instance is gone, because its objects run code from this library.
  host.module.Unload();
  fflush(stdout);
  // A failed command takes precedence over the findings below. The exit status is 0 for a good
  // run, 1 for a load, creation or command failure, 2 for bad usage, and 3 when the commands
  // worked but a text was unterminated or a host object was still held.
  if (!ok)
    return 1;
  return gUnterminated > 0 || held > 0 ? 3 : 0;
}
