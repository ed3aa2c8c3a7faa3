// Runs the orvanne-render executable on the built plug-in, as a user would, and checks the
// files it writes and the errors it reports.

#include "CliRun.h"
#include "SoundFile.h"
#include "WaitUntil.h"
#include "vst/VstAbi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using testsupport::Audio;
using testsupport::ReadAudio;
using testsupport::WriteAudio;

// A plucked-note-like test signal: a few partials under a decaying envelope, about -10 dBFS.
std::vector<double> TestTone(int frames, int rate, double frequency = 196.0)
{
  std::vector<double> out(frames);
  for (int i = 0; i < frames; ++i)
  {
    double t = static_cast<double>(i) / rate;
    // The attack is a 5 ms ramp: t * 200 reaches 1 at t = 0.005, which is frame 240 at 48 kHz. The
    // first sample is therefore exactly zero and the tone starts without a click.
    double env = std::exp(-3.0 * t) * std::min(1.0, t * 200.0);
    out[i] = 0.3 * env *
             (std::sin(2 * M_PI * frequency * t) + 0.5 * std::sin(2 * M_PI * 2 * frequency * t) +
              0.25 * std::sin(2 * M_PI * 3 * frequency * t));
  }
  return out;
}

// The length comes from `left`, so `right` must hold at least as many samples. Frames come out as
// left, right, left, right, the order in which sound files store stereo.
std::vector<double> Interleave(const std::vector<double>& left, const std::vector<double>& right)
{
  std::vector<double> out;
  for (size_t i = 0; i < left.size(); ++i)
  {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

std::vector<double> Channel(const Audio& audio, int channel)
{
  std::vector<double> out;
  for (size_t i = 0; i < audio.Frames(); ++i)
    out.push_back(audio.samples[i * audio.channels + channel]);
  return out;
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  // Different lengths count as infinitely far apart, so a check for equality or for a small
  // difference also fails when a render has lost or gained frames.
  if (a.size() != b.size())
    return INFINITY;
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

double Peak(const std::vector<double>& samples)
{
  double peak = 0.0;
  for (double s : samples)
    peak = std::max(peak, std::fabs(s));
  return peak;
}

// The host callback given to the plug-in when a test loads it directly. It answers the version
// question, which plug-ins commonly ask before they agree to start, and returns 0 to every other
// request.
VstIntPtr VSTCALLBACK SilentHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The plug-in driven directly through its effect record, mono, in double precision: what the
// program must reproduce.
std::vector<double> ReferenceRender(const std::vector<double>& input, int rate, int program)
{
  std::vector<double> output;
  void* library = dlopen(ORVANNE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  // A failure to load, or a missing entry point, gives an empty result. The caller compares the
  // size with the input's before it looks at samples, so such a failure cannot pass for a match.
  if (!library)
    return output;
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  AEffect* effect = entry ? entry(SilentHost) : nullptr;
  if (effect)
  {
    // Rate, block size, speaker layout and program are all set while the plug-in is switched off.
    // effMainsChanged with value 1 then starts processing, so the first sample is already rendered
    // with the final settings.
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    // Deliberately different from the 512-frame blocks of the program under test, so an exact
    // match between the two also shows that the result does not hang on where blocks begin.
    const int block = 256;
    effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
    VstSpeakerArrangement in = {}, out = {};
    in.numChannels = out.numChannels = 1;
    // The VST call takes the input arrangement through the integer argument and the output
    // arrangement through the pointer argument, hence the cast on only one of them.
    effect->dispatcher(effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out, 0.0f);
    effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<double> zeros(block, 0.0), sink(block, 0.0), result(block, 0.0);
    for (size_t at = 0; at < input.size(); at += block)
    {
      // The last block may be short. With 1613 input frames there are six full blocks of 256,
      // which make 1536, and a final call with 77.
      int frames = static_cast<int>(std::min<size_t>(block, input.size() - at));
      std::vector<double> chunk(input.begin() + at, input.begin() + at + frames);
      // The buffers come in pairs even though the layout is mono. The second input is silence,
      // which adds nothing where the amp sums its inputs, and the second output goes to a sink
      // that is never read.
      double* ins[2] = {chunk.data(), zeros.data()};
      double* outs[2] = {result.data(), sink.data()};
      effect->processDoubleReplacing(effect, ins, outs, frames);
      // Only the frames just processed are taken, because after a short last block the rest of
      // `result` still holds samples of the block before.
      output.insert(output.end(), result.begin(), result.begin() + frames);
    }
    // Processing stops before the plug-in is closed, and the plug-in is closed before dlclose,
    // since its dispatcher is code inside the library being unloaded.
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  dlclose(library);
  return output;
}

constexpr int kRate = 48000;
constexpr int kFrames = 12000; // a quarter second
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// Gives each test its own temporary directory with a quarter-second mono.wav in it. Run starts the
// program there, so the tests can use short relative names and judge side effects by listing the
// directory. Render adds the checks for a successful run on top of Run.
class RenderCli : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place with a unique suffix, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/orvanne-render-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    // Stored as float, so other float files made from the same tone hold identical samples and can
    // be compared exactly.
    ASSERT_TRUE(WriteAudio(mDir / "mono.wav", 1, kRate, kFloatWav, TestTone(kFrames, kRate)));
  }
  // GoogleTest calls this even after a fatal assertion has ended the test body, so a failed test
  // does not leave its directory behind.
  void TearDown() override { fs::remove_all(mDir); }

  fs::path Path(const std::string& name) const { return mDir / name; }

  // Runs the program in the test directory with the built plug-in; `withPlugin` false leaves
  // finding the plug-in to the program.
  RunResult Run(std::vector<std::string> args, bool withPlugin = true) const
  {
    if (withPlugin)
    {
      // Each insertion goes to the front, so the pieces are added in reverse. The final order is
      // the executable, --plugin, the plug-in path, and then the arguments of the test.
      args.insert(args.begin(), ORVANNE_PLUGIN_PATH);
      args.insert(args.begin(), "--plugin");
    }
    args.insert(args.begin(), ORVANNE_RENDER_EXE);
    return RunProgram(args, mDir, mDir);
  }

  // Renders `input` to `output` (float WAV unless the name says otherwise) and reads it back.
  Audio Render(const std::string& input, const std::string& output, std::vector<std::string> extra = {}) const
  {
    // --force lets a test render to the same name several times, as the loops below do. The extra
    // options come last.
    std::vector<std::string> args = {input, "-o", output, "--force"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = Run(args);
    // These are EXPECT checks because an ASSERT returns without a value and cannot be used in a
    // function that returns Audio. A failed run is reported here and the caller goes on with
    // whatever could be read.
    EXPECT_EQ(r.status, 0) << r.err;
    // Warnings count as failures too. A render that is meant to clip an integer file prints one,
    // so such a test has to call Run itself.
    EXPECT_EQ(r.err, "");
    return ReadAudio(Path(output));
  }

  std::set<std::string> Listing() const { return EntryNames(mDir); }

  fs::path mDir;
};

TEST_F(RenderCli, BadInputsFailWithOneLineAndWriteNothing)
{
  ASSERT_TRUE(WriteAudio(Path("three.wav"), 3, kRate, kFloatWav, std::vector<double>(3 * 100, 0.0)));
  std::ofstream(Path("text.wav")) << "this is not audio\n";
  std::ofstream(Path("taken.wav")) << "keep me";
  std::ofstream(Path("marker.state"), std::ios::binary) << "tffp";
  fs::create_directory(Path("takes"));
  const std::set<std::string> before = Listing();

  const struct
  {
    int status; // 2: the command line itself is wrong; 1: anything else
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
    {1, {"missing.wav", "-o", "o.wav"}, "cannot read 'missing.wav': No such file or directory"},
    {1, {"text.wav", "-o", "o.wav"}, "cannot read 'text.wav'"},
    {1, {"three.wav", "-o", "o.wav"}, "3 channels"},
    {2, {"mono.wav", "-o", "o.wav", "--gain", "2"}, "unknown option '--gain'"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Gain=0.5"},
     "unknown parameter 'Gain' (parameters: Level, Drive, Low, High, Channel, Quality)"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Channel=Crunch"},
     "unknown value 'Crunch' for Channel (values: Clean, Dirty)"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Drive=loud"}, "invalid value for Drive: 'loud'"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Level=1.5"}, "value out of range: Level=1.5"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Level=-0.01"}, "value out of range: Level=-0.01"},
    {2, {"mono.wav", "-o", "o.wav", "--set", "Level"}, "--set needs NAME=VALUE"},
    {2, {"mono.wav", "-o", "o.wav", "--preset", "Lead"}, "unknown preset 'Lead'"},
    {2, {"mono.wav", "-o", "o.wav", "--preset", "16"}, "unknown preset 16 (presets are numbered 0 to 15)"},
    {2, {"mono.wav", "-o", "o.wav", "--block", "0"}, "--block 0 is out of range"},
    {2, {"mono.wav", "-o", "o.wav", "--jobs", "0"}, "--jobs 0 is out of range (1 to 256)"},
    {2, {"mono.wav", "-o", "o.wav", "--block", "1000000000"}, "--block 1000000000 is out of range (1 to 65536)"},
    {2, {"mono.wav", "-o", "o.wav", "--jobs", "99999999999999999999"}, "--jobs 99999999999999999999 is out of range"},
    {2, {"mono.wav", "-o", "o.wav", "--jobs", "two"}, "--jobs needs a whole number of renders, got 'two'"},
    {2, {"mono.wav", "-o", "o.wav", "--oversample", "3"}, "--oversample must be 1, 2, 4 or 8, got '3'"},
    {2, {"mono.wav", "-o", "o.wav", "--block", "+64"}, "--block needs a whole number of frames, got '+64'"},
    {2, {"mono.wav", "-o", "o.wav", "--precision", "48"}, "--precision must be 32 or 64"},
    {2, {"mono.wav", "-o", "o.wav", "--tail", "-1"}, "--tail -1 is out of range"},
    {1, {"mono.wav", "-o", "o.mp3"}, "unsupported output format 'o.mp3'"},
    {1, {"mono.wav", "-o", "o"}, "unsupported output format 'o'"},
    {1, {"mono.wav", "-o", "takes"}, "'takes' is a directory (use --out-dir to write into it)"},
    {1, {"mono.wav", "-o", "takes/"}, "'takes/' is a directory"},
    {1, {"mono.wav", "-o", "o.flac", "--bits", "32"}, "unsupported format: FLAC cannot hold 32-bit samples"},
    {1, {"mono.wav", "-o", "o.ogg", "--bits", "16"}, "unsupported format: Ogg Vorbis"},
    {1, {"mono.wav", "-o", "taken.wav"}, "'taken.wav' already exists (use --force to replace it)"},
    {1, {"mono.wav", "-o", "mono.wav", "--force"}, "refusing to overwrite the input 'mono.wav'"},
    {1, {"mono.wav", "mono.wav", "--out-dir", "."}, "refusing to overwrite the input 'mono.wav'"},
    {2, {"mono.wav", "text.wav", "-o", "o.wav"}, "-o names one output"},
    {2, {"mono.wav"}, "no output given"},
    {2, {}, "no input file given"},
    {1, {"mono.wav", "-o", "o.wav", "--state", "none.state"}, "cannot read the state file 'none.state'"},
    {1, {"mono.wav", "-o", "o.wav", "--state", "marker.state"}, "the plug-in does not accept 'marker.state'"},
    {1, {"mono.wav", "-o", "o.wav", "--save-state", "taken.wav"}, "'taken.wav' already exists"},
    {1, {"--save-fxp", "s.fxp", "--save-fxb", "s.fxp"}, "'s.fxp' is given both for --save-fxp and for --save-fxb"},
    {1, {"mono.wav", "-o", "o.wav", "--save-fxb", "o.wav"}, "'o.wav' is given both as an output and for --save-fxb"},
    {2, {"--demo", "d", "--preset", "Clean"}, "--demo renders the Clean and Dirty presets"},
    {2, {"mono.wav", "--snapshot", "panel.png"}, "--snapshot writes only the picture"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(Shown(c.args));
    ExpectOneLineError(Run(c.args), "orvanne-render", c.status, c.message);
    EXPECT_EQ(Listing(), before);
  }
  EXPECT_EQ(Slurp(Path("taken.wav")), "keep me");

  // A plug-in path that is not a plug-in.
  RunResult r = Run({"--plugin", Path("text.wav"), "mono.wav", "-o", "o.wav"}, false);
  EXPECT_EQ(r.status, 1);
  const std::string notPlugin = Path("text.wav").string();
  ExpectOneLineError(r, "orvanne-render", 1, ("cannot load the plug-in '" + notPlugin + "': ").c_str());
  EXPECT_EQ(r.err.find(notPlugin), r.err.rfind(notPlugin)) << "the path is shown once: " << r.err;
}

TEST_F(RenderCli, MonoAndStereoInputsGiveTheSameSoundInTheirOwnLayout)
{
  const std::vector<double> tone = TestTone(kFrames, kRate);
  const std::vector<double> silence(kFrames, 0.0);
  ASSERT_TRUE(WriteAudio(Path("left.wav"), 2, kRate, kFloatWav, Interleave(tone, silence)));
  // The tone sits on one side only in each file. As the amp sums its inputs, both files must lead
  // to the same signal as the mono file, whichever side carries it.
  ASSERT_TRUE(WriteAudio(Path("right.wav"), 2, kRate, kFloatWav, Interleave(silence, tone)));

  Audio mono = Render("mono.wav", "mono-out.wav");
  ASSERT_EQ(mono.channels, 1);
  ASSERT_EQ(mono.Frames(), static_cast<size_t>(kFrames));
  EXPECT_EQ(mono.rate, kRate);
  EXPECT_GT(Peak(mono.samples), 0.01);
  // A program that copied its input to the output would pass the length, rate and level checks
  // above, but not this one.
  EXPECT_GT(MaxDifference(mono.samples, tone), 0.01) << "the amp must change the sound";

  // The amp sums its inputs to one chain and writes the result to both outputs.
  for (const char* name : {"left.wav", "right.wav"})
  {
    SCOPED_TRACE(name);
    Audio stereo = Render(name, std::string("out-") + name);
    ASSERT_EQ(stereo.channels, 2);
    // Zero difference is a fair demand, because tone plus silence is exactly the tone and all
    // three renders run the same arithmetic.
    EXPECT_EQ(MaxDifference(Channel(stereo, 0), mono.samples), 0.0);
    EXPECT_EQ(MaxDifference(Channel(stereo, 1), mono.samples), 0.0);
  }
}

TEST_F(RenderCli, PrecisionAndBlockSizeDoNotChangeTheSound)
{
  ASSERT_TRUE(WriteAudio(Path("double.wav"), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, TestTone(kFrames, kRate)));
  // The output is written as double here so that any difference from `wide` comes from the
  // processing precision and not from rounding in the file. `wide` needs no such option, as its
  // format follows the double input.
  Audio single = Render("double.wav", "single.wav", {"--bits", "double", "--tail", "0.1"});
  Audio wide = Render("double.wav", "wide.wav", {"--precision", "64", "--tail", "0.1"});
  // 12000 input frames plus a tail of 0.1 s, which is 4800 frames at 48 kHz, make 16800.
  ASSERT_EQ(single.Frames(), static_cast<size_t>(kFrames + kRate / 10));
  ASSERT_EQ(wide.Frames(), single.Frames());
  EXPECT_EQ(wide.format & SF_FORMAT_SUBMASK, SF_FORMAT_DOUBLE);
  // The 32-bit path differs only by rounding input and output to float.
  double peak = Peak(wide.samples);
  EXPECT_LT(MaxDifference(single.samples, wide.samples), peak * 1e-6);
  EXPECT_GT(MaxDifference(single.samples, wide.samples), 0.0) << "the two paths should not both be 32-bit";

  // Blocks of any size, including ones that do not divide the file and a tail that starts
  // inside a block, render the same samples.
  for (const char* block : {"1", "37", "4096"})
  {
    SCOPED_TRACE(block);
    Audio other = Render("double.wav", std::string("block") + block + ".wav",
                         {"--precision", "64", "--tail", "0.1", "--block", block});
    EXPECT_EQ(MaxDifference(other.samples, wide.samples), 0.0);
  }
}

TEST_F(RenderCli, RendersWhatThePluginMakesOfTheInput)
{
  // Three of the program's 512-frame blocks and a part of one, so the last call is short.
  const std::vector<double> tone = TestTone(3 * 512 + 77, kRate);
  ASSERT_TRUE(WriteAudio(Path("tone.wav"), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, tone));
  for (int program : {0, 1})
  {
    SCOPED_TRACE(program);
    std::vector<double> expected = ReferenceRender(tone, kRate, program);
    // Also the guard against a plug-in that did not load, for which ReferenceRender returns
    // nothing.
    ASSERT_EQ(expected.size(), tone.size());
    Audio rendered = Render("tone.wav", "tone-out.wav", {"--precision", "64", "--preset", std::to_string(program)});
    // Exact equality is possible because both sides process in double and the file keeps double
    // too, so no rounding comes in between.
    EXPECT_EQ(MaxDifference(rendered.samples, expected), 0.0);
  }
}

#ifdef ORV_GOLDEN_DIR
// The stereo phrase of the amp's golden renders (tests/dsp/GoldenRender.cpp), sample for sample.
double GoldenPhrase(int channel, int i)
{
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kGoldenRate = 44100.0;
  const double t = i / kGoldenRate;
  // A gap of 300 silent frames separates two bursts. It lets the sound ring out in the amp before
  // the second burst starts at full level.
  if (i >= 1800 && i < 2100)
    return 0.0;
  const int onset = i < 1800 ? 0 : 2100;
  // Only the envelope starts again at frame 2100, where `age` is 0 and `env` is 1. The sines keep
  // running on `t`, so the second burst begins in mid-phase and with a jump.
  const double age = (i - onset) / kGoldenRate;
  const double env = std::exp(-age * 9.0);
  if (channel == 0)
    return 0.6 * env * (std::sin(2 * kPi * 196.0 * t) + 0.4 * std::sin(2 * kPi * 588.0 * t));
  // The right channel differs in pitch, level and starting phase. At frame 0 it is already about
  // 0.074, which is 0.25 times sin(0.3), while the left one starts at zero.
  return 0.25 * env * std::sin(2 * kPi * 246.94 * t + 0.3);
}

std::vector<double> ReadGolden(const std::string& file)
{
  const std::string bytes = Slurp(fs::path(ORV_GOLDEN_DIR) / file);
  // Eight bytes per sample with no header, so 3000 frames take 24000 bytes. A remainder of fewer
  // than eight bytes would be dropped.
  std::vector<double> samples(bytes.size() / 8);
  for (size_t i = 0; i < samples.size(); ++i)
  {
    // The bytes are put together by value, lowest first, so the little-endian files read the same
    // on a machine of either byte order. memcpy then turns the bit pattern into a double without
    // breaking the aliasing rules.
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k)
      bits |= uint64_t(static_cast<unsigned char>(bytes[i * 8 + k])) << (8 * k);
    memcpy(&samples[i], &bits, sizeof bits);
  }
  return samples;
}

TEST_F(RenderCli, ReproducesTheGoldenRenders)
{
  // Long enough for the whole first burst, the gap and 900 frames of the second. The golden files
  // must have the same length, which is asserted for each case.
  const int frames = 3000;
  std::vector<double> left(frames), right(frames);
  for (int i = 0; i < frames; ++i)
  {
    left[i] = GoldenPhrase(0, i);
    right[i] = GoldenPhrase(1, i);
  }
  ASSERT_TRUE(WriteAudio(Path("phrase.wav"), 2, 44100, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, Interleave(left, right)));

  // The presets are reached by name and by number, and the two extreme cases set all five
  // parameters, so those two do not depend on what the default preset holds.
  const struct
  {
    const char* file;
    std::vector<std::string> settings;
  } cases[] = {
    {"preset0-dirty.f64", {"--preset", "Dirty"}},
    {"preset1-clean.f64", {"--preset", "Clean"}},
    {"preset2-init.f64", {"--preset", "2"}},
    {"dirty-extremes.f64",
     {"--set", "Level=1", "--set", "Drive=1", "--set", "Low=0", "--set", "High=1", "--set", "Channel=Dirty"}},
    {"clean-extremes.f64",
     {"--set", "Level=1", "--set", "Drive=1", "--set", "Low=1", "--set", "High=0", "--set", "Channel=Clean"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::vector<double> expected = ReadGolden(c.file);
    ASSERT_EQ(expected.size(), static_cast<size_t>(frames));
    std::vector<std::string> args = c.settings;
    // The 64-bit path is needed here, because rounding to float alone would exceed the allowance
    // of 1e-12 of the peak.
    args.insert(args.end(), {"--precision", "64"});
    Audio rendered = Render("phrase.wav", "golden.wav", args);
    ASSERT_EQ(rendered.channels, 2);
    const double allowed = 1e-12 * Peak(expected);
    // A golden file holds a single channel. The amp writes the same signal to both outputs, so
    // each of them is compared with it.
    EXPECT_LE(MaxDifference(Channel(rendered, 0), expected), allowed);
    EXPECT_LE(MaxDifference(Channel(rendered, 1), expected), allowed);
  }
}
#endif

TEST_F(RenderCli, OutputFormatFollowsTheNameAndKeepsTheInputDepth)
{
  ASSERT_TRUE(WriteAudio(Path("pcm16.wav"), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16, TestTone(kFrames, kRate)));
  ASSERT_TRUE(WriteAudio(Path("pcm24.flac"), 1, kRate, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, TestTone(kFrames, kRate)));
  // The float render of mono.wav serves as the yardstick for all cases, including those whose
  // input was first rounded to 16 or 24 bits.
  Audio reference = Render("mono.wav", "reference.wav");

  const struct
  {
    const char* input;
    const char* output;
    // Null leaves the depth to the program, which then takes it from the input where the output
    // format can hold it.
    const char* bits;
    int format;
    // One 16-bit step is about 3e-5. Rounding only the output stays within 1e-4, while a rounded
    // input passes through the amp's gain and needs 1e-3. Vorbis is lossy, so its limit only shows
    // that the sound is roughly the same.
    double tolerance; // against the float rendering; a 16-bit input's rounding is amplified
  } cases[] = {
    {"pcm16.wav", "a.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1e-3},
    {"pcm16.wav", "b.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1e-3},
    {"pcm24.flac", "c.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1e-5},
    {"mono.wav", "d.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1e-5},  // float does not fit FLAC
    {"mono.wav", "e.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1e-4},
    {"pcm16.wav", "f.AIF", "float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1e-3},
    {"mono.wav", "g.ogg", nullptr, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.2},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.output);
    std::vector<std::string> extra;
    if (c.bits)
      extra = {"--bits", c.bits};
    Audio out = Render(c.input, c.output, extra);
    // libsndfile reports the container and the sample type in one number, so this checks both the
    // choice by file name and the depth.
    EXPECT_EQ(out.format, c.format);
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.Frames(), static_cast<size_t>(kFrames));
    EXPECT_LT(MaxDifference(out.samples, reference.samples), c.tolerance);
  }
}

TEST_F(RenderCli, IntegerOutputsClipAtFullScaleAndSaySo)
{
  const std::vector<std::string> loud = {"--preset", "Clean", "--set", "Level=1"};
  std::vector<std::string> args = {"mono.wav", "-o", "loud.wav"};
  args.insert(args.end(), loud.begin(), loud.end());
  // The same settings into a float file show the samples before clipping. Render accepts no
  // warning, so this also checks that float output goes beyond full scale silently.
  Audio reference = Render("mono.wav", "loud-float.wav", loud);
  // Without peaks clearly above 1.0 nothing would clip, and the checks on the warning and the
  // samples below would say nothing about clipping.
  ASSERT_GT(Peak(reference.samples), 1.2) << "the fixture must go beyond full scale";

  args.insert(args.end(), {"--bits", "16"});
  RunResult r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the very start, so this tests that the message begins
  // with the prefix.
  EXPECT_EQ(r.err.rfind("orvanne-render: warning: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("samples beyond full scale were clipped in 'loud.wav' (--bits float keeps them)"),
            std::string::npos)
      << r.err;
  Audio clipped = ReadAudio(Path("loud.wav"));
  ASSERT_EQ(clipped.Frames(), reference.Frames());
  for (size_t i = 0; i < clipped.samples.size(); ++i)
  {
    // 16-bit samples run from -32768 to 32767, so the positive limit is one step below 1.0. A
    // reference sample of 1.2 must read back as about 0.99997, whereas wrapping round would give a
    // negative number. One step of tolerance covers the rounding.
    const double want = std::clamp(reference.samples[i], -1.0, 32767.0 / 32768.0);
    ASSERT_NEAR(clipped.samples[i], want, 1.0 / 32768) << "sample " << i;
  }

  // FLAC holds no float samples, so the remedy named is a different one.
  RunResult flac = Run({"mono.wav", "-o", "loud.flac", "--preset", "Clean", "--set", "Level=1"});
  EXPECT_EQ(flac.status, 0) << flac.err;
  EXPECT_NE(flac.err.find("clipped in 'loud.flac' (a lower Level avoids it)"), std::string::npos) << flac.err;
}

TEST_F(RenderCli, StateRoundTripsThroughAFile)
{
  RunResult saved = Run({"--preset", "Clean", "--set", "Level=0.25", "--set", "Channel=dirty", "--set",
                         "Drive=0.75", "--set", "Quality=High", "--save-state", "amp.state"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err, "");

  // The plug-in's own chunk: marker, version, the count of values, then the five values, then
  // the settings: Quality.
  const std::string bytes = Slurp(Path("amp.state"));
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x74\x66\x66\x70\x00\x01\x01\x00\x05\x00\x00\x00", 12));
  double values[5];
  memcpy(values, bytes.data() + 12, sizeof values);
  EXPECT_EQ(values[0], 0.25);
  EXPECT_EQ(values[1], 0.75);
  EXPECT_EQ(values[2], 0.5);
  EXPECT_EQ(values[4], 1.0);

  RunResult listed = Run({"--state", "amp.state", "--list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const char* line : {"Level    0.250", "Drive    0.750", "Low      0.500", "Channel  Dirty", "Quality  High"})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;

  Audio fromState = Render("mono.wav", "state.wav", {"--state", "amp.state"});
  Audio fromSettings =
    Render("mono.wav", "settings.wav", {"--preset", "1", "--set", "Level=0.25", "--set", "Channel=Dirty",
                                        "--set", "Drive=0.75", "--set", "Quality=High"});
  Audio plain = Render("mono.wav", "plain.wav");
  EXPECT_EQ(MaxDifference(fromState.samples, fromSettings.samples), 0.0);
  EXPECT_GT(MaxDifference(fromState.samples, plain.samples), 0.01);
}

TEST_F(RenderCli, ListShowsParametersRangesAndPresets)
{
  RunResult r = Run({"--preset", "Clean", "--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Orvanne: 6 parameters, 16 presets"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Drive    0.100   0 .. 1.000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Channel  Clean   Clean | Dirty"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Quality  Normal  Normal | High | Best"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   0  Dirty\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   1  Clean  (current)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  15  Init\n"), std::string::npos) << r.out;

  // A plug-in named without a directory is the file in the working directory, as for every other
  // path on the command line (dlopen alone would search the library path for it).
  fs::copy_file(ORVANNE_PLUGIN_PATH, Path("amp.so"));
  RunResult here = Run({"--plugin", "amp.so", "--list"}, false);
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.out, Run({"--list"}).out);
}

TEST_F(RenderCli, ReplacesAnOutputOnlyWithForceAndLeavesNoTemporaryFiles)
{
  std::ofstream(Path("out.wav")) << "old";
  RunResult refused = Run({"mono.wav", "-o", "out.wav"});
  // The refusal has to leave the old bytes alone, so both the exit status and the content are
  // checked.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(Slurp(Path("out.wav")), "old");

  RunResult forced = Run({"mono.wav", "-o", "out.wav", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadAudio(Path("out.wav")).Frames(), static_cast<size_t>(kFrames));

  // An output that cannot be created fails cleanly and leaves nothing behind.
  fs::create_directory(Path("locked"));
  // Read and search permission without write permission: the directory can be entered and listed,
  // but no file can be created in it.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  RunResult denied = Run({"mono.wav", "-o", "locked/out.wav"});
  // Write permission is given back at once, before any check, so that the cleanup is not hindered
  // by a locked directory.
  fs::permissions(Path("locked"), fs::perms::owner_all);
  // Root is not bound by permission bits, so when the tests run as root the render may succeed and
  // no refusal can be expected.
  if (geteuid() != 0)
  {
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("cannot write 'locked/out.wav'"), std::string::npos) << denied.err;
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"locked", "mono.wav", "out.wav"}));
}

TEST_F(RenderCli, SeveralInputsGoIntoTheOutputDirectory)
{
  fs::create_directory(Path("b"));
  // Differs from mono.wav in rate, channel count, container and depth, so settings carried over
  // from the first file to the second would show.
  ASSERT_TRUE(WriteAudio(Path("b/second.flac"), 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                         Interleave(TestTone(4410, 44100), TestTone(4410, 44100, 330.0))));
  // Neither `rendered` nor `amp` exists yet, so the program has to create both levels.
  RunResult r = Run({"mono.wav", "b/second.flac", "--out-dir", "rendered/amp"});
  ASSERT_EQ(r.status, 0) << r.err;
  Audio first = ReadAudio(Path("rendered/amp/mono.wav"));
  Audio second = ReadAudio(Path("rendered/amp/second.flac"));
  EXPECT_EQ(first.Frames(), static_cast<size_t>(kFrames));
  EXPECT_EQ(second.channels, 2);
  EXPECT_EQ(second.rate, 44100);
  EXPECT_EQ(second.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

  // Two inputs with the same name would overwrite each other's output.
  fs::copy_file(Path("mono.wav"), Path("b/mono.wav"));
  RunResult clash = Run({"mono.wav", "b/mono.wav", "--out-dir", "elsewhere"});
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.err.find("would both be written to 'elsewhere/mono.wav'"), std::string::npos) << clash.err;
  // The clash must be found before anything is made, so not even the output directory may exist.
  EXPECT_FALSE(fs::exists(Path("elsewhere")));
}

TEST_F(RenderCli, DemoWritesTheSameThreeFilesEveryTime)
{
  // Without --plugin: the program finds the plug-in it was built with.
  RunResult first = Run({"--demo", "demo"}, false);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  RunResult second = Run({"--demo", "again"}, false);
  ASSERT_EQ(second.status, 0) << second.err;

  Audio di = ReadAudio(Path("demo/di.wav"));
  Audio clean = ReadAudio(Path("demo/clean.wav"));
  Audio dirty = ReadAudio(Path("demo/dirty.wav"));
  EXPECT_EQ(di.rate, 48000);
  EXPECT_EQ(di.channels, 1);
  // Between 8 and 10 seconds, which is 384000 to 480000 frames at 48 kHz.
  EXPECT_GE(di.Frames(), 8u * 48000);
  EXPECT_LE(di.Frames(), 10u * 48000);
  // A peak of -12 dBFS is about 0.251 of full scale.
  EXPECT_NEAR(20 * std::log10(Peak(di.samples)), -12.0, 0.1);
  for (const Audio* out : {&di, &clean, &dirty})
  {
    // A DI at a typical level keeps both presets' peaks clear of full scale, in 24-bit files
    // that any player plays without clipping.
    EXPECT_EQ(out->format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(out->channels, 1);
    EXPECT_EQ(out->Frames(), di.Frames());
    EXPECT_GT(Peak(out->samples), 0.05);
    EXPECT_LT(20 * std::log10(Peak(out->samples)), -1.0);
  }
  // Both files pass the same format and level checks, so this makes sure that they really come
  // from different presets.
  EXPECT_GT(MaxDifference(clean.samples, dirty.samples), 0.05);
  // Whole files are compared, so headers count too: a time stamp or random noise in the output
  // would make the second run differ.
  for (const char* name : {"di.wav", "clean.wav", "dirty.wav"})
    EXPECT_TRUE(Slurp(Path("demo") / name) == Slurp(Path("again") / name)) << name;

  // The directory from the first run is still full, so a third run has to stop at the first file
  // and not replace it.
  RunResult refused = Run({"--demo", "demo"}, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("'demo/di.wav' already exists"), std::string::npos) << refused.err;
}

// VST program and bank files, written here from the published layout field by field, as a host
// writes them: big-endian words, 28-byte names.
class FxWriter
{
public:
  FxWriter& Word(uint32_t v)
  {
    // Shifts by 24, 16, 8 and 0, keeping the low byte each time, so 52 becomes 00 00 00 34 on any
    // machine.
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<char>(v >> shift));
    return *this;
  }
  // Reads exactly four characters. The casts to uint8_t keep a character with its top bit set from
  // being sign-extended over the others.
  FxWriter& Text(const char* fourcc) { return Word(uint32_t(uint8_t(fourcc[0])) << 24 | uint32_t(uint8_t(fourcc[1])) << 16 |
                                                   uint32_t(uint8_t(fourcc[2])) << 8 | uint8_t(fourcc[3])); }
  FxWriter& Float(float f)
  {
    // Copies the bit pattern and does not convert the number: 0.25 becomes 3E800000 and is then
    // written like any other word.
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return Word(bits);
  }
  FxWriter& Name(const std::string& name)
  {
    std::string field = name;
    // Short names are filled up with zero bytes, so Crunch gets 22 of them. A name longer than 28
    // characters is cut and has no terminator.
    field.resize(28, '\0');
    bytes += field;
    return *this;
  }
  FxWriter& Raw(const std::string& more)
  {
    bytes += more;
    return *this;
  }
  std::string bytes;
};

constexpr int kParams = 5;
constexpr int kPrograms = 16;

// The version the plug-in reports in its effect record, which its files carry.
int32_t PluginVersion()
{
  // Stays -1 if the plug-in cannot be loaded or does not start, so the records built with it would
  // not match what the program writes.
  int32_t version = -1;
  void* library = dlopen(ORVANNE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain")) : nullptr;
  if (AEffect* effect = entry ? entry(SilentHost) : nullptr)
  {
    version = effect->version;
    EXPECT_EQ(effect->uniqueID, 0x62776f76); // 'bwov'
    // This decides which layout the tests below use. A plug-in with this flag keeps its programs
    // as opaque chunks and not as lists of parameter values.
    EXPECT_EQ(effect->flags & effFlagsProgramChunks, 0) << "the plug-in's programs are parameter records";
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  if (library)
    dlclose(library);
  return version;
}

// One program as the tests describe it, with values in the order Level, Drive, Low, High, Channel.
// The number of values is left open so that records with a wrong count can be made as well.
struct FxProgram
{
  std::string name;
  std::vector<float> values;
};

// 'FxCk': magic, byte size of the rest, type, format version 1, ID, plug-in version, count,
// name, values.
std::string ProgramRecord(const FxProgram& p, int32_t version, const char* id = "bwov")
{
  // With five values the body has 68 bytes: five words, the 28-byte name and five floats. The
  // count is taken from the vector and so always agrees with the values that follow.
  FxWriter body;
  body.Text("FxCk").Word(1).Text(id).Word(version).Word(static_cast<uint32_t>(p.values.size())).Name(p.name);
  for (float v : p.values)
    body.Float(v);
  // The size word covers what comes after itself, so it says 68 while the whole record takes 76
  // bytes.
  return FxWriter().Text("CcnK").Word(static_cast<uint32_t>(body.bytes.size())).Raw(body.bytes).bytes;
}

// 'FxBk' version 2: the current program in the first of 128 reserved bytes, then the programs.
std::string BankRecord(const std::vector<FxProgram>& programs, int current, int32_t version, int formatVersion = 2)
{
  FxWriter body;
  body.Text("FxBk").Word(formatVersion).Text("bwov").Word(version).Word(static_cast<uint32_t>(programs.size()));
  // One word and 124 zero bytes make up the 128 reserved bytes. Together with five words before
  // them and the eight bytes in front, the first program starts at byte 156.
  body.Word(formatVersion >= 2 ? current : 0).Raw(std::string(124, '\0'));
  for (const FxProgram& p : programs)
    body.Raw(ProgramRecord(p, version));
  return FxWriter().Text("CcnK").Word(static_cast<uint32_t>(body.bytes.size())).Raw(body.bytes).bytes;
}

std::vector<FxProgram> TestBank()
{
  std::vector<FxProgram> bank;
  // All values are multiples of 1/16 and so exact as floats, which lets a saved bank be compared
  // byte for byte. Program 3, for example, has Level 0.1875, Drive 0.8125 and, being odd, the
  // Dirty channel.
  for (int p = 0; p < kPrograms; ++p)
    bank.push_back({"Bank tone " + std::to_string(p),
                    {p / 16.0f, 1.0f - p / 16.0f, 0.25f, 0.75f, p % 2 ? 1.0f : 0.0f}});
  return bank;
}

TEST_F(RenderCli, ProgramAndBankFilesLoadAndSaveInTheHostsLayout)
{
  const int32_t version = PluginVersion();
  const FxProgram tone = {"Crunch", {0.25f, 0.75f, 0.5f, 0.625f, 1.0f}};
  std::ofstream(Path("crunch.fxp"), std::ios::binary) << ProgramRecord(tone, version);

  // A host's program file goes into the current program, name and all.
  RunResult listed = Run({"--fxp", "crunch.fxp", "--list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const char* line : {"Level    0.250", "Drive    0.750", "High     0.625", "Channel  Dirty", "   0  Crunch  (current)"})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;
  Audio fromFile = Render("mono.wav", "fxp.wav", {"--fxp", "crunch.fxp"});
  Audio fromSettings = Render("mono.wav", "set.wav", {"--set", "Level=0.25", "--set", "Drive=0.75", "--set",
                                                      "High=0.625", "--set", "Channel=Dirty"});
  EXPECT_EQ(MaxDifference(fromFile.samples, fromSettings.samples), 0.0);

  // What the program writes is the same layout byte for byte; --set comes after the file.
  RunResult saved = Run({"--fxp", "crunch.fxp", "--set", "Low=0.125", "--save-fxp", "saved.fxp"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  FxProgram edited = tone;
  edited.values[2] = 0.125f;
  EXPECT_TRUE(Slurp(Path("saved.fxp")) == ProgramRecord(edited, version));

  // A bank sets every program and selects the one it names; saved again, it is the same file.
  const std::vector<FxProgram> bank = TestBank();
  std::ofstream(Path("tones.fxb"), std::ios::binary) << BankRecord(bank, 3, version);
  RunResult banked = Run({"--fxb", "tones.fxb", "--list"});
  ASSERT_EQ(banked.status, 0) << banked.err;
  for (const char* line : {"Level    0.188", "Drive    0.812", "Channel  Dirty", "   3  Bank tone 3  (current)",
                           "  15  Bank tone 15\n"})
    EXPECT_NE(banked.out.find(line), std::string::npos) << line << "\n" << banked.out;
  ASSERT_EQ(Run({"--fxb", "tones.fxb", "--save-fxb", "again.fxb"}).status, 0);
  EXPECT_TRUE(Slurp(Path("again.fxb")) == BankRecord(bank, 3, version));

  // Where a record ends follows from its counts, so a byte size that disagrees, as some writers'
  // do, is no reason to refuse the file.
  std::string offSize = ProgramRecord(tone, version);
  offSize[7] = static_cast<char>(offSize[7] + 8);
  std::ofstream(Path("off.fxp"), std::ios::binary) << offSize;
  RunResult off = Run({"--fxp", "off.fxp", "--list"});
  EXPECT_NE(off.out.find("   0  Crunch  (current)"), std::string::npos) << off.out << off.err;

  // Version 1 banks name no current program: the first one is selected.
  std::ofstream(Path("old.fxb"), std::ios::binary) << BankRecord(bank, 0, version, 1);
  RunResult old = Run({"--fxb", "old.fxb", "--list"});
  EXPECT_NE(old.out.find("   0  Bank tone 0  (current)"), std::string::npos) << old.out;

  // A file of a release with fewer parameters sets those it holds; the others keep their values.
  std::ofstream(Path("four.fxp"), std::ios::binary) << ProgramRecord({"Four", {0.1f, 0.2f, 0.3f, 0.4f}}, version);
  ASSERT_EQ(Run({"--set", "Channel=Clean", "--save-state", "clean.state"}).status, 0);
  RunResult four = Run({"--state", "clean.state", "--fxp", "four.fxp", "--list"});
  ASSERT_EQ(four.status, 0) << four.err;
  for (const char* line : {"Level    0.100", "High     0.400", "Channel  Clean", "   0  Four  (current)"})
    EXPECT_NE(four.out.find(line), std::string::npos) << line << "\n" << four.out;

  // Quality is the instance's, not the program's: the files written leave it out (they are the
  // layout above, which 1.0 reads), and a file a host saved with every parameter, Quality too,
  // sets the program's values and leaves the instance's Quality.
  RunResult best = Run({"--fxp", "crunch.fxp", "--set", "Quality=Best", "--save-fxp", "best.fxp"});
  ASSERT_EQ(best.status, 0) << best.err;
  EXPECT_TRUE(Slurp(Path("best.fxp")) == ProgramRecord(tone, version));
  std::ofstream(Path("every.fxp"), std::ios::binary)
      << ProgramRecord({"Every", {0.25f, 0.75f, 0.5f, 0.625f, 1.0f, 1.0f}}, version);
  ASSERT_EQ(Run({"--set", "Quality=High", "--save-state", "high.state"}).status, 0);
  RunResult every = Run({"--state", "high.state", "--fxp", "every.fxp", "--list"});
  ASSERT_EQ(every.status, 0) << every.err;
  for (const char* line : {"Level    0.250", "High     0.625", "Quality  High", "   0  Every  (current)"})
    EXPECT_NE(every.out.find(line), std::string::npos) << line << "\n" << every.out;

  // A program file after a bank goes into the bank's current program.
  RunResult both = Run({"--fxb", "tones.fxb", "--fxp", "crunch.fxp", "--list"});
  EXPECT_NE(both.out.find("   3  Crunch  (current)"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("   4  Bank tone 4\n"), std::string::npos) << both.out;
}

// Values set on the command line belong to the current program, so a bank saved after them
// reloads to the same sound, with or without a program chosen first; the other programs stay.
TEST_F(RenderCli, SavedBanksHoldTheValuesSetBeforeSaving)
{
  const std::vector<std::string> settings[] = {
    {"--set", "Level=0.4", "--set", "Channel=Clean"},
    {"--preset", "Init", "--set", "Drive=0.9", "--set", "Low=0.2"},
  };
  for (const std::vector<std::string>& set : settings)
  {
    SCOPED_TRACE(set[1]);
    std::vector<std::string> save = set;
    save.insert(save.end(), {"--save-fxb", "user.fxb", "--force"});
    ASSERT_EQ(Run(save).status, 0);
    Audio fromBank = Render("mono.wav", "bank.wav", {"--fxb", "user.fxb"});
    Audio fromSettings = Render("mono.wav", "set.wav", set);
    EXPECT_EQ(MaxDifference(fromBank.samples, fromSettings.samples), 0.0);
    RunResult listed = Run({"--fxb", "user.fxb", "--preset", "Clean", "--list"});
    EXPECT_NE(listed.out.find("Drive    0.100"), std::string::npos) << listed.out;
  }
}

// Program names are whatever bytes a bank's writer put there: --list shows them with every
// control character replaced, so a hostile file cannot drive the terminal, while UTF-8 names
// read as written.
TEST_F(RenderCli, ListShowsNamesFromFilesWithoutControlCharacters)
{
  std::vector<FxProgram> bank = TestBank();
  const struct
  {
    std::string name, shown;
  } names[] = {
    {"\x1b]2;owned\x07", "?]2;owned?"},
    {"\x1b[2J\x1b[H", "?[2J?[H"},
    {"C1 \xc2\x9b" "31m \x9b" "1m", "C1 ?31m ?1m"},
    {"del\x7f tab\t cr\r", "del? tab? cr?"},
    {"Crème brûlée", "Crème brûlée"},
    {"bad \xff\xc3 \xed\xa0\x80", "bad ?? ???"},
  };
  for (size_t i = 0; i < std::size(names); ++i)
    bank[i].name = names[i].name;
  std::ofstream(Path("hostile.fxb"), std::ios::binary) << BankRecord(bank, 0, PluginVersion());
  RunResult listed = Run({"--fxb", "hostile.fxb", "--list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (char c : listed.out)
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << int(c);
  for (size_t i = 0; i < std::size(names); ++i)
  {
    const std::string line = (i < 10 ? "   " : "  ") + std::to_string(i) + "  " + names[i].shown;
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\n" << listed.out;
  }
  EXPECT_EQ(listed.out.find("\xc2\x9b"), std::string::npos);
}

TEST_F(RenderCli, BadProgramAndBankFilesChangeNothing)
{
  const int32_t version = PluginVersion();
  const FxProgram tone = {"Crunch", {0.25f, 0.75f, 0.5f, 0.625f, 1.0f}};
  const std::string good = ProgramRecord(tone, version);
  const std::string goodBank = BankRecord(TestBank(), 3, version);
  std::vector<FxProgram> shortBank = TestBank();
  shortBank.pop_back();
  std::vector<FxProgram> infiniteBank = TestBank();
  infiniteBank[2].values[1] = INFINITY;
  std::string chunk = FxWriter().Text("CcnK").Word(52).Text("FPCh").Word(1).Text("bwov").Word(version).Word(kParams)
                        .Name("Chunk").Word(0).bytes;
  // Records cut short whose byte sizes (zero, four) say they end even before their headers do.
  std::string cutProgram = good.substr(0, 28), cutBank = goodBank.substr(0, 32);
  cutProgram[7] = 0;
  cutBank[7] = 4;
  std::string nestedBank = goodBank;
  nestedBank.replace(156 + 2 * good.size() + 8, 4, "FxBk"); // program 2 claims to be a bank

  const struct
  {
    const char* option;
    std::string bytes;
    const char* message;
  } cases[] = {
    {"--fxp", "", "the program file 'bad' is empty"},
    {"--fxp", "CcnX" + good.substr(4), "'bad' is not a VST program file"},
    {"--fxp", good.substr(0, 8) + "FxQk" + good.substr(12), "'bad' is not a VST program file"},
    {"--fxp", goodBank, "'bad' is a VST bank file, not a program file (use --fxb)"},
    {"--fxb", good, "'bad' is a VST program file, not a bank file (use --fxp)"},
    {"--fxb", nestedBank, "'bad' is not a VST bank file (program 2 is not a parameter record)"},
    {"--fxp", ProgramRecord(tone, version, "abcd"), "'bad' is for another plug-in (ID 'abcd'; this one is 'bwov')"},
    {"--fxp", good.substr(0, good.size() - 3), "'bad' is truncated"},
    {"--fxp", good.substr(0, 20), "'bad' is truncated"},
    {"--fxp", cutProgram, "'bad' is truncated"},
    {"--fxb", cutBank, "'bad' is truncated"},
    {"--fxb", goodBank.substr(0, goodBank.size() - 40), "'bad' is truncated"},
    {"--fxp", good + "xx", "'bad' is oversized: 2 bytes"},
    // Six would be the program parameters and Quality, as a host that saves every parameter
    // writes them.
    {"--fxp", ProgramRecord({"Seven", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}}, version),
     "'bad' holds 7 parameters; the plug-in has 5"},
    {"--fxp", ProgramRecord({"None", {}}, version), "'bad' holds 0 parameters; the plug-in has 5"},
    {"--fxb", BankRecord(shortBank, 0, version), "'bad' holds 15 programs; the plug-in has 16"},
    {"--fxb", BankRecord(TestBank(), 16, version), "'bad' names program 16 as current"},
    {"--fxp", ProgramRecord({"Nan", {0.1f, NAN, 0.3f, 0.4f, 0.5f}}, version),
     "'bad' holds a value that is not a finite number (parameter 1)"},
    {"--fxb", BankRecord(infiniteBank, 0, version), "not a finite number (program 2, parameter 1)"},
    {"--fxp", chunk, "'bad' holds an opaque chunk, and the plug-in keeps no chunks"},
    {"--fxp", std::string(17 << 20, 'x'), "'bad' is too large for a program file"},
  };
  const std::set<std::string> before = Listing();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.message);
    std::ofstream(Path("bad"), std::ios::binary) << c.bytes;
    ExpectOneLineError(Run({"mono.wav", "-o", "o.wav", c.option, "bad", "--save-fxb", "o.fxb"}), "orvanne-render",
                       1, c.message);
    fs::remove(Path("bad"));
    EXPECT_EQ(Listing(), before);
  }
}

// Energy in `y[start, start + length)` that lies off the harmonics of `frequency`, relative to
// the harmonics, in dB. The window holds a whole number of the tone's periods, so each harmonic
// sits on one DFT bin and whatever else there is, aliases folded back from above half the rate,
// is the rest of the window's energy (Parseval).
double AliasLevel(const std::vector<double>& y, int rate, double frequency, size_t start, size_t length)
{
  double total = 0.0, mean = 0.0;
  for (size_t i = start; i < start + length; ++i)
  {
    total += y[i] * y[i];
    mean += y[i];
  }
  mean /= length;
  double harmonics = 0.0;
  // Goes through the multiples of the tone below half the rate. Higher ones cannot exist in the
  // file and have already folded back to other frequencies.
  for (double f = frequency; f < rate / 2.0; f += frequency)
  {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
      // Phase is counted from the start of the window. That is enough, as only the magnitude of
      // the bin is used.
      const double phase = 2 * M_PI * f * static_cast<double>(i) / rate;
      re += y[start + i] * std::cos(phase);
      im -= y[start + i] * std::sin(phase);
    }
    // A real sine puts equal energy into the bins at plus and minus its frequency, hence the
    // factor 2. For amplitude A the magnitude is A * length / 2, which gives A * A * length / 2,
    // the same as its sum of squares.
    harmonics += 2.0 * (re * re + im * im) / length;
  }
  // The constant offset is not an alias, so its energy, length times the squared mean, is taken
  // out along with the harmonics. If one hundredth of the harmonics' energy is left, the result is
  // -20 dB.
  const double aliases = total - length * mean * mean - harmonics;
  return 10 * std::log10(aliases / harmonics);
}

TEST_F(RenderCli, OversamplingCutsTheAliasesOfTheDirtyChannel)
{
  const int rate = 44100;
  // The first 11025 frames are left out of the measurement so that the amp has settled. The window
  // of 22050 frames lasts half a second, so 1500 Hz fits into it exactly 750 times.
  const size_t settle = rate / 4, window = rate / 2; // 2 Hz bins: every tone below is on one
  const int factors[] = {1, 2, 4, 8};
  // The folded harmonics must miss the true ones to be counted. For 3500 Hz the seventh harmonic,
  // 24500 Hz, folds to 19600 Hz, which is not a multiple of 3500.
  for (double frequency : {1500.0, 2500.0, 3500.0})
  {
    SCOPED_TRACE(frequency);
    std::vector<double> sine(settle + window);
    for (size_t i = 0; i < sine.size(); ++i)
      sine[i] = 0.5011872336 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate); // -6 dBFS
    ASSERT_TRUE(WriteAudio(Path("sine.wav"), 1, rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sine));
    double level[4];
    for (int k = 0; k < 4; ++k)
    {
      Audio out = Render("sine.wav", "dirty.wav", {"--preset", "Dirty", "--set", "Drive=1", "--precision", "64",
                                                   "--bits", "double", "--oversample", std::to_string(factors[k])});
      ASSERT_EQ(out.Frames(), sine.size());
      level[k] = AliasLevel(out.samples, rate, frequency, settle, window);
    }
    // Every doubling of the factor has to lower the aliases by more than 1 dB, so a factor that is
    // accepted but has no effect fails.
    for (int k = 1; k < 4; ++k)
      EXPECT_LT(level[k], level[k - 1] - 1.0) << "N = " << factors[k];
    // Index 2 is the factor 4, which must be more than 8 dB better than no oversampling at all.
    EXPECT_LT(level[2], level[0] - 8.0);
  }
}

// The index of the largest magnitude.
size_t PeakAt(const std::vector<double>& samples)
{
  size_t at = 0;
  // The comparison is strict, so the first of several equal peaks is returned. An empty vector
  // gives 0.
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i]) > std::fabs(samples[at]))
      at = i;
  return at;
}

double Rms(const std::vector<double>& samples)
{
  double sum = 0.0;
  for (double s : samples)
    sum += s * s;
  return std::sqrt(sum / samples.size());
}

// The lag within ±`range` at which `b` matches `a` best.
int BestLag(const std::vector<double>& a, const std::vector<double>& b, int range)
{
  int best = 0;
  // Starts below any possible sum, so a lag is chosen even if all the sums are negative.
  double bestSum = -INFINITY;
  for (int lag = -range; lag <= range; ++lag)
  {
    double sum = 0.0;
    // Leaving out `range` samples at both ends keeps i + lag inside the data for every lag, and
    // gives each sum the same number of terms so that they can be compared. `b` must be at least
    // as long as `a`. A positive result means that `b` is late.
    for (size_t i = range; i + range < a.size(); ++i)
      sum += a[i] * b[i + lag];
    if (sum > bestSum)
    {
      bestSum = sum;
      best = lag;
    }
  }
  return best;
}

TEST_F(RenderCli, OversampledRendersAreTimeAlignedWithTheDirectOne)
{
  std::vector<double> impulse(6000, 0.0);
  impulse[1234] = 0.05;
  ASSERT_TRUE(WriteAudio(Path("impulse.wav"), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, Interleave(impulse, impulse)));
  std::vector<double> early(impulse.size(), 0.0);
  // The same impulse on frame 1, where an upsampling filter has almost no input before it. Its
  // response must be the one seen at frame 1234, only earlier.
  early[1] = impulse[1234];
  ASSERT_TRUE(WriteAudio(Path("early.wav"), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, Interleave(early, early)));
  std::vector<double> sine(kRate / 2);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.03 * std::sin(2 * M_PI * 100.0 * static_cast<double>(i) / kRate);
  ASSERT_TRUE(WriteAudio(Path("sine.wav"), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sine));

  const std::vector<std::string> clean = {"--preset", "Clean", "--precision", "64", "--bits", "double"};
  // The output is named after the factor alone, so renders of different inputs replace each other.
  // That works because Render reads the file back before it returns.
  auto render = [&](const char* input, const std::string& factor, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = clean;
    args.insert(args.end(), {"--oversample", factor});
    args.insert(args.end(), extra.begin(), extra.end());
    return Render(input, std::string("out-") + factor + ".wav", args);
  };
  const Audio directImpulse = render("impulse.wav", "1");
  const std::vector<double> directSine = render("sine.wav", "1").samples;
  const size_t directPeak = PeakAt(Channel(directImpulse, 0));
  for (const char* factor : {"2", "4", "8"})
  {
    SCOPED_TRACE(factor);
    // Odd blocks and a tail that starts inside one keep the length and the alignment too.
    const Audio impulseOut = render("impulse.wav", factor, {"--block", "37", "--tail", "0.01"});
    // A tail of 0.01 s adds 480 frames to the 6000. Blocks of 37 cover 5994 frames, so the tail
    // starts six frames into a block.
    ASSERT_EQ(impulseOut.Frames(), impulse.size() + kRate / 100);
    EXPECT_EQ(PeakAt(Channel(impulseOut, 0)), directPeak);
    EXPECT_EQ(MaxDifference(Channel(impulseOut, 0), Channel(impulseOut, 1)), 0.0);
    // On the file's second frame it is answered as later on: the amp also hears what the
    // upsampler gives before the first frame.
    const std::vector<double> earlyOut = Channel(render("early.wav", factor), 0);
    const std::vector<double> later = Channel(impulseOut, 0);
    // 1233 is the distance between the two impulses, so index 1 of one excerpt meets index 1234 of
    // the other. The later excerpt ends at frame 5233, well inside the file. The block sizes of
    // the two renders differ as well.
    EXPECT_LT(MaxDifference(std::vector<double>(earlyOut.begin(), earlyOut.begin() + 4000),
                            std::vector<double>(later.begin() + 1233, later.begin() + 1233 + 4000)),
              1e-9);

    const std::vector<double> sineOut = render("sine.wav", factor).samples;
    ASSERT_EQ(sineOut.size(), sine.size());
    // Its last frames are what the amp gives there, as if the input ran on in silence.
    const std::vector<double> ranOn = render("sine.wav", factor, {"--tail", "0.01"}).samples;
    // An oversampled render has to go on feeding the filters after the input ends to get its last
    // frames out. Frames missing or padded with zeros there would differ from the longer render.
    EXPECT_LT(MaxDifference(sineOut, std::vector<double>(ranOn.begin(), ranOn.begin() + sineOut.size())), 1e-9);
    // The first 100 ms hold the filters' settling, which differs with the rate they run at.
    const std::vector<double> a(directSine.begin() + kRate / 10, directSine.end());
    const std::vector<double> b(sineOut.begin() + kRate / 10, sineOut.end());
    // The filters may colour the tone slightly, but the level must stay within half a decibel.
    EXPECT_NEAR(20 * std::log10(Rms(b) / Rms(a)), 0.0, 0.5);
    // A 100 Hz period lasts 480 frames, so the search covers only a tenth of a period either way
    // and cannot lock on to a neighbouring cycle.
    EXPECT_EQ(BestLag(a, b, 48), 0);
  }
}

// Quality runs the same cut live, inside the plug-in: at High and Best the aliases of the
// Dirty channel fall by nearly what offline oversampling gives (9.2 and 14.9 dB here), and with
// --oversample the two multiply. The plug-in's latency is compensated, so every render keeps the
// input's length and timing.
TEST_F(RenderCli, QualityCutsTheAliasesAndMultipliesWithOversample)
{
  const int rate = 44100;
  const size_t settle = rate / 4, window = rate / 2;
  std::vector<double> sine(settle + window);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.5011872336 * std::sin(2 * M_PI * 2500.0 * static_cast<double>(i) / rate); // -6 dBFS
  ASSERT_TRUE(WriteAudio(Path("sine.wav"), 1, rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, sine));
  auto aliases = [&](const char* quality, const char* oversample) {
    Audio out = Render("sine.wav", std::string("q-") + quality + oversample + ".wav",
                       {"--preset", "Dirty", "--set", "Drive=1", "--set", std::string("Quality=") + quality,
                        "--precision", "64", "--bits", "double", "--oversample", oversample});
    EXPECT_EQ(out.Frames(), sine.size());
    return AliasLevel(out.samples, rate, 2500.0, settle, window);
  };
  const double normal = aliases("Normal", "1"), high = aliases("High", "1"), best = aliases("Best", "1");
  EXPECT_LT(high, normal - 7.0);
  EXPECT_LT(best, normal - 12.0);
  EXPECT_LT(aliases("High", "2"), high - 3.0);

  std::vector<double> impulse(4000, 0.0);
  impulse[1000] = 0.05;
  ASSERT_TRUE(WriteAudio(Path("impulse.wav"), 1, rate, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, impulse));
  auto peak = [&](const char* quality, const char* oversample) {
    Audio out = Render("impulse.wav", std::string("i-") + quality + oversample + ".wav",
                       {"--preset", "Clean", "--set", std::string("Quality=") + quality, "--precision", "64",
                        "--bits", "double", "--oversample", oversample, "--block", "37"});
    EXPECT_EQ(out.Frames(), impulse.size());
    return PeakAt(out.samples);
  };
  const size_t direct = peak("Normal", "1");
  for (const char* quality : {"High", "Best"})
    for (const char* oversample : {"1", "2"})
      EXPECT_EQ(peak(quality, oversample), direct) << quality << " x" << oversample;
}

// Several renders at once: these run the program's worker threads, so they also run under
// ThreadSanitizer (the "threaded" label of render_jobs_test).
class RenderJobs : public RenderCli
{
protected:
  // Takes of different lengths and layouts, so renders finish out of order.
  std::vector<std::string> WriteTakes(int count)
  {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
    {
      const std::string name = "take" + std::to_string(i) + ".wav";
      // The lengths go 3000, 4500, 6000 and then start again.
      const int frames = 3000 + 1500 * (i % 3);
      // Each take has its own pitch, so an output written under the wrong name is noticed even
      // where two takes have the same length.
      const std::vector<double> tone = TestTone(frames, kRate, 150.0 + 40 * i);
      EXPECT_TRUE(i % 2 ? WriteAudio(Path(name), 2, kRate, kFloatWav, Interleave(tone, TestTone(frames, kRate)))
                        : WriteAudio(Path(name), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_24, tone));
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(RenderJobs, ParallelRendersWriteTheSameBytesAsOneAtATime)
{
  const std::vector<std::string> takes = WriteTakes(6);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--preset", "Dirty"}, {"--oversample", "2", "--tail", "0.05"}})
  {
    SCOPED_TRACE(Shown(extra));
    // The second round uses the same directory names, and without --force the program refuses to
    // replace files that are there already.
    fs::remove_all(Path("one"));
    fs::remove_all(Path("many"));
    std::vector<std::string> args = takes;
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> one = args, many = args;
    one.insert(one.end(), {"--out-dir", "one", "--jobs", "1"});
    many.insert(many.end(), {"--out-dir", "many", "--jobs", "4"});
    RunResult serial = Run(one);
    RunResult parallel = Run(many);
    ASSERT_EQ(serial.status, 0) << serial.err;
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    // No terminal, no progress display.
    EXPECT_EQ(parallel.err, "");
    // Comparing the names as well catches an extra file, such as a leftover temporary one, which
    // the loop over the takes would not look at.
    EXPECT_EQ(EntryNames(Path("many")), EntryNames(Path("one")));
    for (const std::string& take : takes)
      EXPECT_TRUE(Slurp(Path("one") / take) == Slurp(Path("many") / take)) << take;
  }
}

TEST_F(RenderJobs, AFailedFileIsNamedAndTheOthersStillRender)
{
  const std::vector<std::string> takes = WriteTakes(4);
  std::ofstream(Path("text.wav")) << "this is not audio\n";
  fs::create_directory(Path("folder.wav"));
  // The good takes are rendered alone first, to have something to compare with when they share a
  // batch with the bad files.
  ASSERT_EQ(Run({takes[0], takes[1], "--out-dir", "reference", "--jobs", "1"}).status, 0);

  RunResult r = Run({takes[0], "text.wav", takes[1], "folder.wav", "--out-dir", "out", "--jobs", "3"});
  EXPECT_EQ(r.status, 1);
  // One line for each bad input and nothing else. The searches below do not depend on which of
  // them is reported first.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_NE(r.err.find("orvanne-render: cannot read 'text.wav'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("orvanne-render: cannot read 'folder.wav': it is a directory"), std::string::npos) << r.err;
  // The good ones are whole, the bad ones left nothing, not even a temporary file.
  EXPECT_EQ(EntryNames(Path("out")), (std::set<std::string>{takes[0], takes[1]}));
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(Slurp(Path("out") / takes[i]) == Slurp(Path("reference") / takes[i])) << takes[i];

  // Nothing to render at all: the output directory is not even made.
  RunResult none = Run({"text.wav", "--out-dir", "empty"});
  ExpectOneLineError(none, "orvanne-render", 1, "cannot read 'text.wav'");
  EXPECT_FALSE(fs::exists(Path("empty")));
}

// Starts a batch of two long renders into `out` with `ignored` ignored from the start, waits
// until both temporary files are being written, sends `sig` and returns the wait status.
int SignalDuringBatch(const fs::path& dir, int ignored, int sig)
{
  // The ten-second tail at eightfold oversampling keeps both renders busy long enough for the
  // signal to arrive while they are still at work.
  std::vector<std::string> args = {ORVANNE_RENDER_EXE, "--plugin", ORVANNE_PLUGIN_PATH, "a.wav", "b.wav",
                                   "--out-dir", "out", "--jobs", "2", "--tail", "10", "--oversample", "8"};
  // execv wants a null-terminated array of pointers. They point into `args`, which must not change
  // from here on. It is built before the fork, so the child has little left to do.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // Made here and not left to the program, so that the directory can be listed from the first poll
  // on.
  fs::create_directory(dir / "out");
  pid_t pid = fork();
  if (pid == 0)
  {
    // An ignored signal stays ignored across execv, unlike a handler, so the program finds it that
    // way when it starts.
    signal(ignored, SIG_IGN);
    if (chdir(dir.c_str()) == 0)
      execv(argv[0], argv.data());
    // Reached only if chdir or execv failed. _exit ends the child without running the exit
    // handlers or flushing the buffers it copied from the test process.
    _exit(127);
  }
  int status = 0;
  // Polls every millisecond. The second condition ends the wait early if the program has already
  // exited, in which case the two files might never appear.
  WaitUntil([&] { return EntryNames(dir / "out").size() >= 2 || waitpid(pid, &status, WNOHANG) != 0; },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, std::chrono::seconds(120));
  kill(pid, sig);
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(RenderJobs, ASignalRemovesEveryTemporaryFileUnlessIgnoredFromTheStart)
{
  ASSERT_TRUE(WriteAudio(Path("a.wav"), 1, kRate, kFloatWav, TestTone(kFrames, kRate)));
  ASSERT_TRUE(WriteAudio(Path("b.wav"), 2, kRate, kFloatWav, Interleave(TestTone(kFrames, kRate), TestTone(kFrames, kRate))));

  const int interrupted = SignalDuringBatch(mDir, SIGHUP, SIGINT);
  // The program must die of the signal itself and not exit with a code, so that a shell can tell
  // that it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(interrupted) && WTERMSIG(interrupted) == SIGINT) << interrupted;
  EXPECT_EQ(EntryNames(Path("out")), std::set<std::string>());

  // As under nohup: the hang-up passes and the batch completes.
  fs::remove_all(Path("out"));
  const int hungUp = SignalDuringBatch(mDir, SIGHUP, SIGHUP);
  // Here the signal sent is the one ignored from the start, so the batch must run to its normal
  // end with both files in place.
  EXPECT_TRUE(WIFEXITED(hungUp) && WEXITSTATUS(hungUp) == 0) << hungUp;
  EXPECT_EQ(EntryNames(Path("out")), (std::set<std::string>{"a.wav", "b.wav"}));
}

// What the program writes to a terminal: `args` run with all three standard streams on a
// pseudo-terminal.
std::string RunOnTerminal(std::vector<std::string> args, const fs::path& workDir)
{
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  // forkpty opens the terminal pair, forks, and makes the terminal the child's standard input,
  // output and error. The parent reads what is shown through `master`.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0)
  {
    if (chdir(workDir.c_str()) == 0)
      execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  if (pid < 0)
    return shown;
  char buffer[4096];
  ssize_t n;
  // Reading ends with EIO once the program has exited and closed the terminal.
  while ((n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0)
      shown.append(buffer, static_cast<size_t>(n));
  // The terminal is closed before the child is waited for, and the wait keeps it from remaining as
  // a zombie.
  close(master);
  waitpid(pid, nullptr, 0);
  return shown;
}

TEST_F(RenderJobs, ABatchShowsOneProgressLineOnATerminal)
{
  std::vector<std::string> args = WriteTakes(3);
  // RunOnTerminal starts exactly what it is given, so the executable and the plug-in option are
  // added here, as Run does for the other tests.
  args.insert(args.begin(), {ORVANNE_RENDER_EXE, "--plugin", ORVANNE_PLUGIN_PATH});
  args.insert(args.end(), {"--out-dir", "out", "--jobs", "2"});
  const std::string shown = RunOnTerminal(args, mDir);
  // Redrawn in place on one line, to the end of the batch, then erased.
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  EXPECT_NE(shown.find("0/3 files"), std::string::npos) << shown;
  EXPECT_NE(shown.find("100%  3/3 files"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" elapsed "), std::string::npos) << shown;
  // Carriage return, then the terminal sequence that erases to the end of the line: four bytes,
  // which must be the very last output.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  EXPECT_EQ(EntryNames(Path("out")).size(), 3u);
}
} // namespace
