// The per-user settings file: found where the platform keeps such files, read leniently (a
// missing or malformed file means the defaults) and replaced whole when written.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/UserSettings.h"

namespace fs = std::filesystem;

namespace
{
#ifdef _WIN32
constexpr const char* kConfigVariable = "APPDATA";
void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
// On Windows, giving _putenv_s an empty value removes the variable, so this matches unsetenv in
// the other branch.
void ClearVariable(const char* name) { _putenv_s(name, ""); }
#else
constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";
void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
void ClearVariable(const char* name) { unsetenv(name); }
#endif

// Each test runs with the platform's settings variable pointing at its own temporary folder, so
// the user's real settings are neither read nor changed. The variable belongs to the whole
// process, so TearDown has to put it back.
class UserSettingsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    const char* old = std::getenv(kConfigVariable);
    hadOld = old != nullptr;
    // Copied at once, because the text getenv points to may not survive the SetVariable call
    // below.
    if (old)
      oldValue = old;
    root = fs::temp_directory_path() / ("orvanne-settings-" + std::to_string(std::random_device()()));
    fs::remove_all(root);
    fs::create_directories(root);
    SetVariable(kConfigVariable, root.string());
  }
  void TearDown() override
  {
    // A variable that was unset before the test is removed again, not left behind as an empty one.
    if (hadOld)
      SetVariable(kConfigVariable, oldValue);
    else
      ClearVariable(kConfigVariable);
    fs::remove_all(root);
  }

  fs::path File() const { return root / "Product" / "settings"; }
  void Store(const std::string& text) const
  {
    fs::create_directories(File().parent_path());
    // Binary mode keeps "\n" and "\r\n" exactly as given on Windows too. The temporary stream
    // closes at the end of the statement, so the text is on disk before a test reads it.
    std::ofstream(File(), std::ios::binary) << text;
  }
  // Gives an empty string if the file can't be opened.
  std::string Stored() const
  {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root;
  bool hadOld = false;
  std::string oldValue;
};

TEST_F(UserSettingsTest, AMissingFileHoldsNothing)
{
  UserSettings settings("Product");
  EXPECT_EQ(fs::path(settings.Path()), File());
  int value = 7;
  EXPECT_FALSE(settings.Read("scale", value));
  EXPECT_EQ(value, 7);
}

TEST_F(UserSettingsTest, WritingMakesTheFolderKeepsOtherLinesAndReplacesTheKey)
{
  UserSettings settings("Product");
  ASSERT_TRUE(settings.Write("scale", 150));
  EXPECT_EQ(Stored(), "scale=150\n");
  // Changes the file behind the existing object, so the next Write must start from what is on disk
  // to keep the theme line.
  Store("theme=2\nscale=150\n");
  ASSERT_TRUE(settings.Write("scale", 200));
  EXPECT_EQ(Stored(), "theme=2\nscale=200\n");
  int value = 0;
  ASSERT_TRUE(settings.Read("scale", value));
  EXPECT_EQ(value, 200);
  // Replaced in one step: nothing but the file is left in the folder.
  int entries = 0;
  // The settings file counts 1 and anything else 100, so a leftover temporary file beside it would
  // give 101.
  for (const auto& entry : fs::directory_iterator(File().parent_path()))
    entries += entry.path() == File() ? 1 : 100;
  EXPECT_EQ(entries, 1);
}

TEST_F(UserSettingsTest, MalformedLinesAreIgnored)
{
  const struct
  {
    const char* text;
    bool found;
    int value;
  } cases[] = {
      {"scale=150\n", true, 150},
      {"scale=150", true, 150},     // no final newline
      {"scale=150\r\n", true, 150}, // written on Windows
      {"scale=\n", false, 0},
      {"scale=15O\n", false, 0},
      {"scale = 150\n", false, 0},
      {"scale=1.5\n", false, 0},
      {"scale=150 %\n", false, 0},
      {"scale=99999999999999999999\n", false, 0},
      {"scales=150\n", false, 0},
      {"\xff\xfe junk\nscale=oops\nscale=200\n", true, 200}, // the first line that reads
      {"", false, 0},
  };
  // One object serves all cases, so each Read must reflect the text just stored, not an earlier
  // result.
  UserSettings settings("Product");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    Store(c.text);
    int value = 0;
    EXPECT_EQ(settings.Read("scale", value), c.found);
    EXPECT_EQ(value, c.value);
  }
}
} // namespace
