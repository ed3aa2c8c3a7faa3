// The bundle through Debian's LV2 tools, as a packager or a user meets it: the Turtle parses
// strictly and validates against the LV2 schemas, lv2info shows what a host shows, the binaries
// export their descriptor function only, and lv2apply renders what the VST build renders.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <OrvVersion.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CliRun.h"
#include "Lv2TestHost.h"
#include "SoundFile.h"

namespace fs = std::filesystem;

namespace
{
// These names are appended straight to ORV_LV2_BUNDLE, so that macro has to end in a slash.
const char* const kTurtleFiles[] = {"manifest.ttl", "orvanne.ttl", "presets.ttl"};

// Empty lines are dropped, so the size of the result is the number of lines with text in them. The
// export test relies on that when it expects exactly one symbol.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      lines.push_back(line);
  return lines;
}

// Interleaves the channels: left {a, b} and right {c, d} are stored as a, c, b, d. The length
// comes from the left channel, so the right one must be at least as long.
bool WriteStereoFloat(const fs::path& path, const Stereo& s, int rate)
{
  std::vector<double> frames;
  for (size_t i = 0; i < s.left.size(); ++i)
  {
    frames.push_back(s.left[i]);
    frames.push_back(s.right[i]);
  }
  return testsupport::WriteAudio(path, 2, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, frames);
}

// A file without channels gives an empty Stereo, which the caller has to catch by its size. The
// checks are EXPECT because gtest's ASSERT macros work only in functions returning void.
Stereo ReadStereo(const fs::path& path)
{
  const testsupport::Audio audio = testsupport::ReadAudio(path);
  Stereo s;
  if (audio.channels == 0)
    return s;
  EXPECT_EQ(audio.channels, 2) << path;
  EXPECT_EQ(audio.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << path;
  // The bound i + 1 keeps the pair inside the vector: of five samples, the fifth has no partner
  // and is left out.
  for (size_t i = 0; i + 1 < audio.samples.size(); i += 2)
  {
    s.left.push_back(static_cast<float>(audio.samples[i]));
    s.right.push_back(static_cast<float>(audio.samples[i + 1]));
  }
  return s;
}

// Gives each test its own directory under /tmp, used for the LV2 search path and for the files the
// tools read and write by relative name.
class Lv2Tools : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orvanne-lv2-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    // lilv takes every directory under an LV2_PATH entry for a bundle: this one holds only ours.
    fs::create_directory(mDir / "lv2");
    // With the trailing slash, parent_path only strips that slash: "a/b.lv2/" becomes "a/b.lv2",
    // the bundle directory itself. Linking it lets the tools read the built files without a copy.
    fs::create_directory_symlink(fs::path(ORV_LV2_BUNDLE).parent_path(), mDir / "lv2" / "Orvanne.lv2");
    setenv("LV2_PATH", (mDir / "lv2").c_str(), 1);
  }
  // remove_all deletes the symbolic link and does not follow it, so the built bundle survives the
  // clean-up.
  void TearDown() override { fs::remove_all(mDir); }

  RunResult Run(std::vector<std::string> args) const { return RunProgram(args, mDir, mDir); }

  fs::path mDir;
};

TEST_F(Lv2Tools, TurtleParsesStrictlyAndValidatesWithTheLv2Schemas)
{
  // One command line collects the program, the schemas and then our files, because the validator
  // needs the schemas' definitions to judge the bundle's statements.
  std::vector<std::string> validate = {ORV_SORD_VALIDATE};
  std::ifstream schemas(ORV_LV2_SCHEMA_LIST);
  for (std::string line; std::getline(schemas, line);)
    if (!line.empty())
      validate.push_back(line);
  // The program name counts as one entry, so this demands at least ten schemas. An unreadable list
  // leaves the size at 1 and stops here, before a validation without schemas could pass.
  ASSERT_GT(validate.size(), 10u) << "no LV2 schemas listed in " << ORV_LV2_SCHEMA_LIST;
  for (const char* name : kTurtleFiles)
  {
    const std::string file = std::string(ORV_LV2_BUNDLE) + name;
    // Converting to N-Triples makes serdi read the whole file. Status, error text and output are
    // checked separately, so a message with exit status 0 fails as well.
    const RunResult parsed = Run({ORV_SERDI, "-i", "turtle", "-o", "ntriples", file});
    EXPECT_EQ(parsed.status, 0) << name << ": " << parsed.err;
    EXPECT_EQ(parsed.err, "") << name;
    EXPECT_NE(parsed.out, "") << name;
    validate.push_back(file);
  }
  // sord_validate exits 0 even after a syntax error; only its count tells.
  const RunResult checked = Run(validate);
  // The match keeps iterators into checked.out, so that string must stay alive and unchanged while
  // count is read.
  std::smatch count;
  ASSERT_TRUE(std::regex_search(checked.out, count, std::regex("Found ([0-9]+) errors"))) << checked.out << checked.err;
  EXPECT_EQ(count[1], "0") << checked.out << checked.err;
}

TEST_F(Lv2Tools, Lv2infoShowsPortsScalePointsPresetsAndTheUi)
{
  const RunResult r = Run({ORV_LV2INFO, kPluginUri});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = std::regex_replace(r.out, std::regex("[ \t]+"), " ");
  for (const char* shown :
       {"Name: Orvanne", "Has latency: yes, reported by port 11", "urn:bellwright:orvanne#ui", "Class: http://lv2plug.in/ns/extensions/ui#X11UI",
        "Symbol: level", "Name: Level", "Symbol: drive", "Name: Drive", "Symbol: low", "Name: Low",
        "Symbol: high", "Name: High", "Symbol: channel", "Name: Channel", "0 = \"Clean\"", "1 = \"Dirty\"",
        "lv2core#integer", "lv2core#enumeration", "Symbol: in_l", "Symbol: in_r", "Symbol: out_l",
        "Symbol: out_r", "Symbol: enabled", "Name: Enabled", "lv2core#enabled", "lv2core#toggled",
        "Symbol: quality", "Name: Quality", "0 = \"Normal\"", "1 = \"High\"", "2 = \"Best\"",
        "port-props#notAutomatic", "Symbol: latency", "lv2core#latency", "lv2core#reportsLatency",
        "Presets:", "Dirty", "Clean", "Init"})
    EXPECT_NE(out.find(shown), std::string::npos) << "lv2info does not show " << shown << "\n" << r.out;
  // Ports in their permanent order, the four continuous ones centred by default.
  const std::regex port("Port ([0-9]+):[^]*?Symbol: ([a-z_]+)");
  std::string symbols;
  for (std::sregex_iterator it(out.begin(), out.end(), port), end; it != end; ++it)
    symbols += (*it)[1].str() + "=" + (*it)[2].str() + " ";
  EXPECT_EQ(symbols,
            "0=level 1=drive 2=low 3=high 4=channel 5=in_l 6=in_r 7=out_l 8=out_r 9=enabled 10=quality 11=latency ");
}

// LV2 hosts take a minor version of 0 or an odd one for a development build and load the copy
// with the highest minor and micro: each release's minor is even and above every earlier one's.
TEST_F(Lv2Tools, VersionIsAStableReleaseNewerThanTheLastOne)
{
  std::ifstream in(fs::path(ORV_LV2_BUNDLE) / "orvanne.ttl");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch minor, micro;
  const std::string turtle = text.str();
  ASSERT_TRUE(std::regex_search(turtle, minor, std::regex("lv2:minorVersion ([0-9]+) ;")));
  ASSERT_TRUE(std::regex_search(turtle, micro, std::regex("lv2:microVersion ([0-9]+) ;")));
  const int written = std::stoi(minor[1]);
  EXPECT_EQ(written % 2, 0);
  EXPECT_GT(written, 0); // 1.0.0 was written as 0.0
  EXPECT_EQ(written, 2 * (ORV_VERSION_MINOR + 1));
  EXPECT_EQ(std::stoi(micro[1]), ORV_VERSION_PATCH);
}

TEST_F(Lv2Tools, BinariesExportOnlyTheirDescriptor)
{
  struct Binary
  {
    const char* file;
    const char* entry;
  };
  for (const Binary& b : {Binary{"Orvanne_dsp.so", "lv2_descriptor"}, Binary{"Orvanne_ui.so", "lv2ui_descriptor"}})
  {
    const std::string path = std::string(ORV_LV2_BUNDLE) + b.file;
    // The dynamic table is what a loading host can see. nm prints one line per symbol, so a second
    // exported function makes the count below 2.
    const RunResult symbols = Run({ORV_NM, "-D", "--defined-only", path});
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    const std::vector<std::string> lines = Lines(symbols.out);
    ASSERT_EQ(lines.size(), 1u) << symbols.out;
    // In nm's output a capital T marks a global symbol in the code section.
    EXPECT_NE(lines[0].find(std::string(" T ") + b.entry), std::string::npos) << lines[0];
  }
  // The DSP runs in hosts without a display and the panel is the UI's: no window-system or image
  // library, and none of the editor's code.
  const std::string dsp = std::string(ORV_LV2_BUNDLE) + "Orvanne_dsp.so";
  // The NEEDED entries name the libraries this binary asks for directly; what those libraries load
  // in turn is not listed.
  const RunResult headers = Run({ORV_OBJDUMP, "-p", dsp});
  ASSERT_EQ(headers.status, 0) << headers.err;
  for (const std::string& line : Lines(headers.out))
  {
    if (line.find("NEEDED") != std::string::npos)
    {
      EXPECT_FALSE(std::regex_search(line, std::regex("libX|libxcb|freetype|fontconfig|png|jpeg"))) << line;
    }
  }
  // Without -D this reads the full symbol table, internal functions included, and -C demangles the
  // names so that the class names can be searched for.
  const RunResult code = Run({ORV_NM, "-C", dsp});
  ASSERT_EQ(code.status, 0) << code.err;
  std::smatch editorCode;
  EXPECT_FALSE(std::regex_search(code.out, editorCode, std::regex("IGraphicsBase|IControl|RasterBitmap")))
      << editorCode.str();
}

TEST_F(Lv2Tools, Lv2applyRendersWhatTheVstBuildRenders)
{
  const int rate = 48000;
  ASSERT_TRUE(WriteStereoFloat(mDir / "in.wav", TestSignal(rate / 2, rate), rate));
  struct Setting
  {
    const char* symbol;
    const char* value;
    const char* vst;
  };
  const std::vector<Setting> settings = {{"level", "0.7", "Level=0.7"}, {"drive", "0.35", "Drive=0.35"},
                                         {"low", "0.2", "Low=0.2"},     {"high", "0.8", "High=0.8"},
                                         {"channel", "0", "Channel=Clean"}};
  // At every Quality. orvanne-render takes the plug-in's latency out and lv2apply leaves it in,
  // so the LV2 render is the VST one that many frames late, where the VST render ran on past the
  // input's end.
  const Setting qualities[] = {{"quality", "0", "Quality=Normal"}, {"quality", "1", "Quality=High"},
                               {"quality", "2", "Quality=Best"}};
  for (const Setting& quality : qualities)
  {
    SCOPED_TRACE(quality.vst);
    std::vector<std::string> lv2 = {ORV_LV2APPLY, "-i", "in.wav", "-o", "lv2.wav"};
    std::vector<std::string> vst = {ORVANNE_RENDER_EXE, "--plugin", ORV_PLUGIN_PATH, "in.wav", "-o", "vst.wav",
                                    "--bits", "float", "--force"};
    for (const Setting& s : settings)
    {
      lv2.insert(lv2.end(), {"-c", s.symbol, s.value});
      vst.insert(vst.end(), {"--set", s.vst});
    }
    lv2.insert(lv2.end(), {"-c", quality.symbol, quality.value, kPluginUri});
    vst.insert(vst.end(), {"--set", quality.vst});
    std::filesystem::remove(mDir / "lv2.wav");
#ifdef ORV_SANITIZER_RUNTIME
    // Debian's lv2apply is not instrumented: the sanitized bundle needs the runtime loaded first.
    setenv("LD_PRELOAD", ORV_SANITIZER_RUNTIME, 1);
#endif
    const RunResult lv2Run = Run(lv2);
    unsetenv("LD_PRELOAD");
    ASSERT_EQ(lv2Run.status, 0) << Shown(lv2) << lv2Run.err;
    const RunResult vstRun = Run(vst);
    ASSERT_EQ(vstRun.status, 0) << Shown(vst) << vstRun.err;

    const Stereo fromLv2 = ReadStereo(mDir / "lv2.wav");
    const Stereo fromVst = ReadStereo(mDir / "vst.wav");
    ASSERT_EQ(fromLv2.left.size(), static_cast<size_t>(rate / 2));
    ASSERT_EQ(fromVst.left.size(), fromLv2.left.size());
    auto lateBy = [&](size_t latency) {
      const size_t n = fromLv2.left.size() - latency;
      const Stereo late{std::vector<float>(fromLv2.left.begin() + latency, fromLv2.left.end()),
                        std::vector<float>(fromLv2.right.begin() + latency, fromLv2.right.end())};
      const Stereo early{std::vector<float>(fromVst.left.begin(), fromVst.left.begin() + n),
                         std::vector<float>(fromVst.right.begin(), fromVst.right.begin() + n)};
      return FirstDifference(late, early) == -1;
    };
    size_t latency = 0;
    while (latency < 200 && !lateBy(latency))
      ++latency;
    EXPECT_LT(latency, 200u) << "no delay makes the renders equal";
    EXPECT_EQ(latency > 0, quality.value[0] != '0');
  }
}
} // namespace
