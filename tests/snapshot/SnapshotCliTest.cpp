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
#include <cmath>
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

// A position of the 100 % panel at `percent`: rounded half up, as the editor lays it out.
int Scaled(int units, int percent)
{
  return (units * percent + 50) / 100;
}

struct Rect
{
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect At(int percent) const
  {
    return {Scaled(left, percent), Scaled(top, percent), Scaled(right, percent), Scaled(bottom, percent)};
  }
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

Difference Compare(const Picture& a, const Picture& b, Rect within = {0, 0, 0, 0})
{
  if (within.right == 0)
    within = {0, 0, a.width, a.height};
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
  // The panel's size in percent, from the case's --scale.
  int Percent() const
  {
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "--scale")
        return args[i + 1] == "1.5" ? 150 : args[i + 1] == "2" ? 200 : 100;
    return 100;
  }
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
  ASSERT_EQ(cases.size(), 8u);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Picture made, golden;
    ASSERT_TRUE(Snapshot(c.name, c.args, made));
    ASSERT_TRUE(LoadPicture(fs::path(ORV_SNAPSHOT_DIR) / "golden" / (c.name + ".png"), golden));
    ASSERT_EQ(made.width, Scaled(kWidth, c.Percent()));
    ASSERT_EQ(made.height, Scaled(kHeight, c.Percent()));
    ASSERT_EQ(golden.width, made.width);
    ASSERT_EQ(golden.height, made.height);
    Difference d = Compare(made, golden);
    EXPECT_EQ(d.count, 0) << d << " (if the change of the panel is intended: scripts/regen-golden-panel)";
  }
}

// Each setting must reach its own control and nothing else: every knob moves with its parameter,
// the switch follows the channel, the information panel opens over its own rectangle only. At
// 150 % the controls sit where the layout rounds them to, over the artwork painted for them.
TEST_F(SnapshotCli, EachSettingChangesThePictureOnlyWhereItsControlSits)
{
 for (int percent : {100, 150})
 {
  SCOPED_TRACE(percent);
  const std::vector<std::string> scale = {"--scale", percent == 100 ? "1" : "1.5", "--force"};
  Picture defaults;
  ASSERT_TRUE(Snapshot("defaults", scale, defaults));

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
    std::vector<std::string> args = c.args;
    args.insert(args.end(), scale.begin(), scale.end());
    ASSERT_TRUE(Snapshot(c.name, args, picture));
    Difference total = Compare(defaults, picture);
    Difference inside;
    for (const Rect& unscaled : c.changed)
    {
      const Rect r = unscaled.At(percent);
      Difference d = Compare(defaults, picture, r);
      EXPECT_GT(d.count, 0) << "nothing changed in (" << r.left << ", " << r.top << ")";
      inside.count += d.count;
    }
    EXPECT_EQ(total.count, inside.count) << "changes outside the control: " << total;
  }
 }
}

// Luminance detail finer than two pixels: the energy each 2 x 2 block holds around its own mean.
// A picture enlarged from half its size holds next to none.
double FineDetail(const Picture& p)
{
  const auto luma = [&p](int x, int y) {
    const uint32_t c = p.At(x, y);
    return 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
  };
  double energy = 0.0;
  for (int y = 0; y + 1 < p.height; y += 2)
    for (int x = 0; x + 1 < p.width; x += 2)
    {
      const double v[4] = {luma(x, y), luma(x + 1, y), luma(x, y + 1), luma(x + 1, y + 1)};
      const double mean = (v[0] + v[1] + v[2] + v[3]) / 4.0;
      for (double e : v)
        energy += (e - mean) * (e - mean);
    }
  return energy;
}

// `p` enlarged to width x height by bilinear interpolation, as a host stretching the window would.
Picture Enlarged(const Picture& p, int width, int height)
{
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const double sx = std::clamp((x + 0.5) * p.width / width - 0.5, 0.0, p.width - 1.0);
      const double sy = std::clamp((y + 0.5) * p.height / height - 0.5, 0.0, p.height - 1.0);
      const int x0 = int(sx), y0 = int(sy);
      const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
      const double fx = sx - x0, fy = sy - y0;
      uint32_t c = 0xFF000000u;
      for (int shift : {16, 8, 0})
      {
        const auto ch = [&](int px, int py) { return double((p.At(px, py) >> shift) & 0xFF); };
        const double v = (ch(x0, y0) * (1 - fx) + ch(x1, y0) * fx) * (1 - fy) +
                         (ch(x0, y1) * (1 - fx) + ch(x1, y1) * fx) * fy;
        c |= uint32_t(std::lround(v)) << shift;
      }
      out.pixels[size_t(y) * width + x] = c;
    }
  return out;
}

// The larger panels are drawn at their own resolution: the right size, the controls of the
// 100 % panel at the same places, and at 200 % far more fine detail (edges, grips, lettering,
// the weave) than the 100 % picture stretched to the same size.
TEST_F(SnapshotCli, LargerPanelsAreDrawnAtTheirOwnResolution)
{
  Picture small, middle, large;
  ASSERT_TRUE(Snapshot("small", {"--scale", "1"}, small));
  ASSERT_TRUE(Snapshot("middle", {"--scale", "1.5"}, middle));
  ASSERT_TRUE(Snapshot("large", {"--scale", "2"}, large));
  EXPECT_EQ(small.width, 432);
  EXPECT_EQ(small.height, 357);
  EXPECT_EQ(middle.width, 648);
  EXPECT_EQ(middle.height, 536);
  ASSERT_EQ(large.width, 864);
  ASSERT_EQ(large.height, 714);

  const double own = FineDetail(large);
  const double stretched = FineDetail(Enlarged(small, large.width, large.height));
  EXPECT_GT(own, 2.0 * stretched) << "200 %: " << own << ", 100 % enlarged: " << stretched;
  // Same detail measure over the knobs alone: their grips and pointers are drawn anew too.
  const Rect area = Rect{177, 29, 333, 65}.At(200);
  const auto crop = [&area](const Picture& p) {
    Picture part;
    part.width = area.right - area.left;
    part.height = area.bottom - area.top;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        part.pixels.push_back(p.At(x, y));
    return part;
  };
  const Picture knobs = crop(large), knobsStretched = crop(Enlarged(small, large.width, large.height));
  EXPECT_GT(FineDetail(knobs), 2.0 * FineDetail(knobsStretched));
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
     "unknown parameter 'Gain' (parameters: Level, Drive, Low, High, Channel, Quality)"},
    {2, {"--snapshot", "panel.png", "--set", "Channel=Crunch"}, "unknown value 'Crunch' for Channel (values: Clean, Dirty)"},
    {2, {"--snapshot", "panel.png", "--set", "Level=2"}, "value out of range: Level=2"},
    {2, {"--snapshot", "panel.png", "--preset", "Lead"}, "unknown preset 'Lead'"},
    {2, {"--snapshot"}, "option '--snapshot' needs a value"},
    {2, {"--snapshot="}, "--snapshot needs a file name"},
    {2, {"--about"}, "--about goes with --snapshot PNG"},
    {2, {"--scale", "2"}, "--scale goes with --snapshot PNG"},
    {2, {"--snapshot", "panel.png", "--scale", "3"}, "--scale must be 1, 1.5 or 2, got '3'"},
    {2, {"--snapshot", "panel.png", "--scale", "1,5"}, "--scale must be 1, 1.5 or 2, got '1,5'"},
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
