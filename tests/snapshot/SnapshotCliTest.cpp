// Runs orvanne-render --snapshot as a user would and holds its pictures of the panel to the golden
// images, pixel for pixel. The goldens are rewritten by scripts/regen-golden-panel from the cases
// in cases.txt; the tests below also check that each setting changes the picture only where its
// control sits, so a golden regenerated from a broken program would not pass unnoticed.

#include "CliRun.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 432;
constexpr int kHeight = 357;

struct Rect
{
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the controls sit on the panel.
constexpr Rect kSwitch = {139, 35, 169, 65};
constexpr Rect kKnobs[] = {{177, 29, 213, 65}, {217, 29, 253, 65}, {257, 29, 293, 65}, {297, 29, 333, 65}};
constexpr Rect kInformationPanel = {19, 97, 410, 318};

struct Picture
{
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels; // decoded, opaque 0xffRRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Also checks the file is 8-bit RGB: the surface's alpha is not part of the picture.
::testing::AssertionResult LoadPicture(const fs::path& path, Picture& picture)
{
  const std::string bytes = Slurp(path);
  // Signature (8), IHDR length and type (8), width, height (4 each), bit depth, colour type.
  if (bytes.size() < 26 || bytes.compare(12, 4, "IHDR") != 0)
    return ::testing::AssertionFailure() << path << " is not a PNG";
  if (bytes[24] != 8 || bytes[25] != 2)
    return ::testing::AssertionFailure() << path << ": bit depth " << int(bytes[24]) << ", colour type "
                                         << int(bytes[25]) << ", wanted 8-bit RGB";
  std::unique_ptr<RasterMemoryBitmap> bitmap(raster::DecodePng(bytes.data(), bytes.size()));
  if (!bitmap)
    return ::testing::AssertionFailure() << path << " does not decode";
  picture.width = bitmap->Width();
  picture.height = bitmap->Height();
  picture.pixels.assign(bitmap->Pixels(), bitmap->Pixels() + picture.width * picture.height);
  return ::testing::AssertionSuccess();
}

struct Difference
{
  int count = 0;
  Rect bounds = {kWidth, kHeight, 0, 0};
  bool Inside(const Rect& r) const
  {
    return bounds.left >= r.left && bounds.top >= r.top && bounds.right <= r.right && bounds.bottom <= r.bottom;
  }
};

Difference Compare(const Picture& a, const Picture& b, const Rect& within = {0, 0, kWidth, kHeight})
{
  Difference d;
  for (int y = within.top; y < within.bottom; ++y)
    for (int x = within.left; x < within.right; ++x)
      if (a.At(x, y) != b.At(x, y))
      {
        ++d.count;
        d.bounds = {std::min(d.bounds.left, x), std::min(d.bounds.top, y), std::max(d.bounds.right, x + 1),
                    std::max(d.bounds.bottom, y + 1)};
      }
  return d;
}

std::ostream& operator<<(std::ostream& os, const Difference& d)
{
  return os << d.count << " pixels differ within (" << d.bounds.left << ", " << d.bounds.top << ") - ("
            << d.bounds.right << ", " << d.bounds.bottom << ")";
}

struct Case
{
  std::string name;
  std::vector<std::string> args;
};

// cases.txt: a name, then the arguments that follow "--snapshot <name>.png"; '#' starts a comment.
std::vector<Case> ReadCases()
{
  std::vector<Case> cases;
  std::ifstream in(fs::path(ORV_SNAPSHOT_DIR) / "cases.txt");
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream words(line);
    Case c;
    if (!(words >> c.name) || c.name[0] == '#')
      continue;
    for (std::string word; words >> word;)
      c.args.push_back(word);
    cases.push_back(c);
  }
  return cases;
}

class SnapshotCli : public testing::Test
{
protected:
  void SetUp() override
  {
    root = fs::temp_directory_path() / ("orvanne-snapshot-" + std::to_string(getpid()));
    fs::remove_all(root);
    work = root / "work";
    fs::create_directories(work);
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the program in the work directory; what it prints is kept outside it.
  RunResult Run(const std::vector<std::string>& args)
  {
    std::vector<std::string> argv = {ORVANNE_RENDER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, work, root);
  }

  // The picture of the panel after `args`, written to <name>.png in the work directory.
  ::testing::AssertionResult Snapshot(const std::string& name, std::vector<std::string> args, Picture& picture)
  {
    args.insert(args.begin(), {"--snapshot", name + ".png"});
    RunResult r = Run(args);
    if (r.status != 0 || !r.out.empty() || !r.err.empty())
      return ::testing::AssertionFailure() << "exit " << r.status << ", stdout '" << r.out << "', stderr '" << r.err
                                           << "'";
    return LoadPicture(work / (name + ".png"), picture);
  }

  std::set<std::string> Listing() const { return EntryNames(work); }

  fs::path root;
  fs::path work;
};

TEST_F(SnapshotCli, PicturesEqualTheGoldenImages)
{
  const std::vector<Case> cases = ReadCases();
  ASSERT_EQ(cases.size(), 5u);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Picture made, golden;
    ASSERT_TRUE(Snapshot(c.name, c.args, made));
    ASSERT_TRUE(LoadPicture(fs::path(ORV_SNAPSHOT_DIR) / "golden" / (c.name + ".png"), golden));
    ASSERT_EQ(made.width, kWidth);
    ASSERT_EQ(made.height, kHeight);
    ASSERT_EQ(golden.width, kWidth);
    ASSERT_EQ(golden.height, kHeight);
    Difference d = Compare(made, golden);
    EXPECT_EQ(d.count, 0) << d << " (if the change of the panel is intended: scripts/regen-golden-panel)";
  }
}

// Each setting must reach its own control and nothing else: every knob moves with its parameter,
// the switch follows the channel, the information panel opens over its own rectangle only.
TEST_F(SnapshotCli, EachSettingChangesThePictureOnlyWhereItsControlSits)
{
  Picture defaults;
  ASSERT_TRUE(Snapshot("defaults", {}, defaults));

  const struct
  {
    const char* name;
    std::vector<std::string> args;
    std::vector<Rect> changed; // each must change, and nothing outside them may
  } cases[] = {
    {"level", {"--set", "Level=0"}, {kKnobs[0]}},
    {"drive", {"--set", "drive=1"}, {kKnobs[1]}}, // names are case-insensitive
    {"low", {"--set", "Low=0.25"}, {kKnobs[2]}},
    {"high", {"--set", "High=0.75"}, {kKnobs[3]}},
    {"all", {"--set", "Level=1", "--set", "Drive=0", "--set", "Low=1", "--set", "High=0"},
     {kKnobs[0], kKnobs[1], kKnobs[2], kKnobs[3]}},
    {"clean", {"--set", "Channel=Clean"}, {kSwitch}},
    {"numeric", {"--set", "Channel=0"}, {kSwitch}},
    {"about", {"--about"}, {kInformationPanel}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Picture picture;
    ASSERT_TRUE(Snapshot(c.name, c.args, picture));
    Difference total = Compare(defaults, picture);
    Difference inside;
    for (const Rect& r : c.changed)
    {
      Difference d = Compare(defaults, picture, r);
      EXPECT_GT(d.count, 0) << "nothing changed in (" << r.left << ", " << r.top << ")";
      inside.count += d.count;
    }
    EXPECT_EQ(total.count, inside.count) << "changes outside the control: " << total;
  }
}

// A preset reaches the panel through the effect record as a host's program change does.
TEST_F(SnapshotCli, PresetShowsItsValuesLikeTheSameSettings)
{
  Picture preset, settings, defaults;
  ASSERT_TRUE(Snapshot("preset", {"--preset", "Clean"}, preset));
  ASSERT_TRUE(Snapshot("settings", {"--set", "Drive=0.1", "--set", "Channel=Clean"}, settings));
  ASSERT_TRUE(Snapshot("defaults", {}, defaults));
  EXPECT_EQ(Compare(preset, settings).count, 0) << Compare(preset, settings);
  EXPECT_GT(Compare(preset, defaults, kKnobs[1]).count, 0);
  EXPECT_GT(Compare(preset, defaults, kSwitch).count, 0);
}

TEST_F(SnapshotCli, BadUsageFailsWithOneLineAndWritesNothing)
{
  std::ofstream(work / "taken.png") << "keep me";
  std::ofstream(work / "file") << "not a directory";
  fs::create_directory(work / "folder");
  const std::set<std::string> before = Listing();

  const struct
  {
    int status; // 2: the command line itself is wrong; 1: anything else
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
    {1, {"--snapshot", "missing/panel.png"}, "cannot write 'missing/panel.png': No such file or directory"},
    {1, {"--snapshot", "file/panel.png"}, "cannot write 'file/panel.png': Not a directory"},
    {1, {"--snapshot", "folder", "--force"}, "cannot write 'folder': not a regular file"},
    {1, {"--snapshot", "taken.png"}, "'taken.png' already exists (use --force to replace it)"},
    {1, {"--snapshot", "panel.jpg"}, "unsupported picture format 'panel.jpg' (--snapshot writes PNG: use .png)"},
    {1, {"--snapshot", "shots/panel.bmp"}, "unsupported picture format 'panel.bmp'"},
    {1, {"--snapshot", "panel.png", "--state", "none.state"}, "cannot read the state file 'none.state'"},
    {2, {"--snapshot", "panel.png", "--set", "Gain=1"},
     "unknown parameter 'Gain' (parameters: Level, Drive, Low, High, Channel)"},
    {2, {"--snapshot", "panel.png", "--set", "Channel=Crunch"}, "unknown value 'Crunch' for Channel (values: Clean, Dirty)"},
    {2, {"--snapshot", "panel.png", "--set", "Level=2"}, "value out of range: Level=2"},
    {2, {"--snapshot", "panel.png", "--preset", "Lead"}, "unknown preset 'Lead'"},
    {2, {"--snapshot"}, "option '--snapshot' needs a value"},
    {2, {"--snapshot="}, "--snapshot needs a file name"},
    {2, {"--about"}, "--about goes with --snapshot PNG"},
    {2, {"--snapshot", "panel.png", "--about=yes"}, "option '--about' takes no value"},
    {2, {"--snapshot", "panel.png", "in.wav"}, "--snapshot writes only the picture"},
    {2, {"--snapshot", "panel.png", "-o", "out.wav"}, "--snapshot writes only the picture"},
    {2, {"--snapshot", "panel.png", "--plugin", "Orvanne.so"},
     "takes no --list, --save-state, --save-fxp, --save-fxb or --plugin"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(Shown(c.args));
    ExpectOneLineError(Run(c.args), "orvanne-render", c.status, c.message);
    EXPECT_EQ(Listing(), before);
  }
  EXPECT_EQ(Slurp(work / "taken.png"), "keep me");

  // A directory the user may not write into (root may write anywhere).
  if (geteuid() != 0)
  {
    fs::create_directory(work / "locked");
    fs::permissions(work / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    RunResult r = Run({"--snapshot", "locked/panel.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'locked/panel.png': Permission denied"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(work / "locked"));
    fs::permissions(work / "locked", fs::perms::owner_all);
  }

  // --force replaces it with the picture.
  Picture replaced, defaults;
  ASSERT_TRUE(Snapshot("taken", {"--force"}, replaced));
  ASSERT_TRUE(LoadPicture(fs::path(ORV_SNAPSHOT_DIR) / "golden" / "defaults.png", defaults));
  EXPECT_EQ(Compare(replaced, defaults).count, 0);
}
} // namespace
