// Files replaced whole or not at all: the target holds either its old contents or all of the new
// ones, and whatever fails leaves the old file and no temporary file behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/AtomicFile.h"

namespace fs = std::filesystem;

namespace
{
// Gives a test its own directory below the system's temporary one. Tests compare the whole listing
// of that directory as well as file contents, so a forgotten temporary file shows up under
// whatever name it has.
class AtomicFileTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The random number keeps test processes running at the same time out of each other's
    // directory; removing it first clears what an earlier run with the same number left.
    root = fs::temp_directory_path() / ("orvanne-atomic-" + std::to_string(std::random_device()()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override
  {
    // With an error code to fill, these calls report a file system error there instead of throwing
    // it, so a failed cleanup doesn't turn into a test failure.
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }

  std::string Path(const std::string& name) const { return (root / name).string(); }
  // Binary mode keeps "\r\n" and "\n" as they are on Windows too. The temporary stream is closed
  // at the end of the statement, so the bytes are in the file on return.
  static void Store(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Stored(const std::string& path)
  {
    // A file that can't be opened reads as an empty string, so "" alone doesn't prove that the
    // file exists; the listing does.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every name in the test's directory and below it.
  std::set<std::string> Listing() const
  {
    // The set sorts the names, since directory iteration has no fixed order, and generic_string
    // gives "a/b" with forward slashes on Windows as well.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      names.insert(fs::relative(entry.path(), root).generic_string());
    return names;
  }
  static bool WriteText(const std::string& path, const std::string& text)
  {
    return WriteFileAtomically(path, text.data(), text.size());
  }

  fs::path root;
};

// The third text needs its explicit length of 4: built from the literal alone it would end at the
// leading NUL and be empty.
TEST_F(AtomicFileTest, WritesAndReplacesWholeLeavingOnlyTheFile)
{
  // Shorter contents after longer ones leave nothing of the old; empty contents are a file too.
  const std::string contents[] = {"first contents, the longest\n", "short", std::string("\0\r\n\xff", 4), ""};
  const std::string target = Path("settings");
  for (const std::string& text : contents)
  {
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_TRUE(WriteText(target, text));
    EXPECT_EQ(Stored(target), text);
    // Checked in each round, because a temporary file left by one write could otherwise hide
    // behind the next.
    EXPECT_EQ(Listing(), (std::set<std::string>{"settings"}));
  }
}

TEST_F(AtomicFileTest, TheOldFileStaysUntilTheCommitAndWhenNoneComes)
{
  const std::string target = Path("state");
  Store(target, "old");
  {
    // The inner scope makes the destructor run before the checks below it; this is the first of
    // two ways to give up a write, Discard being the other.
    AtomicFile file;
    ASSERT_TRUE(file.Create(target));
    const fs::path temporary = file.TemporaryPath();
    EXPECT_EQ(temporary.parent_path(), root) << "the rename must stay on one file system";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // target "state" gives a temporary name starting with ".state.".
    EXPECT_EQ(temporary.filename().string().rfind(".state.", 0), 0u) << temporary;
    ASSERT_TRUE(file.Write("new ", 4));
    ASSERT_TRUE(file.Write("contents", 8));
    EXPECT_EQ(Stored(target), "old");
    EXPECT_TRUE(fs::exists(temporary));
  } // destroyed uncommitted
  EXPECT_EQ(Stored(target), "old");
  EXPECT_EQ(Listing(), (std::set<std::string>{"state"}));

  AtomicFile discarded;
  ASSERT_TRUE(discarded.Create(target));
  ASSERT_TRUE(discarded.Write("new", 3));
  discarded.Discard();
  // After Discard there is nothing left to put in place, so Commit must report failure and not
  // touch the target.
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(Stored(target), "old");
  EXPECT_EQ(Listing(), (std::set<std::string>{"state"}));
}

TEST_F(AtomicFileTest, TwoWritersOfOneFileLeaveOneWholeFile)
{
  const std::string target = Path("settings");
  AtomicFile first, second;
  ASSERT_TRUE(first.Create(target));
  ASSERT_TRUE(second.Create(target));
  // With a shared temporary name the two writers would mix their bytes in one file.
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
  ASSERT_TRUE(first.Write("first", 5));
  ASSERT_TRUE(second.Write("second", 6));
  // The commits come in the opposite order to the creations: "second" is put in place, then
  // replaced by "first", so the last commit wins and not the last file created.
  ASSERT_TRUE(second.Commit());
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(Stored(target), "first");
  EXPECT_EQ(Listing(), (std::set<std::string>{"settings"}));
}

// Each case runs in the same order: store the old file, make writing fail, note the listing,
// write, undo the obstacle, then check. A null step means there is nothing to do.
TEST_F(AtomicFileTest, AFailureReportsKeepsTheOldFileAndLeavesNoTemporaryFile)
{
  using Step = std::function<void(const fs::path& dir)>;
  const struct
  {
    const char* what;
    const char* target;
    Step setUp; // makes writing the target in `dir` fail
    Step undo;
    // False skips the case where its obstacle would not stop the write.
    bool runs;
  } cases[] = {
      {"the target is a directory", "target",
       [](const fs::path& dir) {
         // The loop has already stored a regular file under this name, so it has to go before a
         // directory can take its place. The file inside shows in the listing if the directory
         // gets emptied.
         fs::remove(dir / "target");
         fs::create_directory(dir / "target");
         Store((dir / "target" / "inside").string(), "old");
       },
       nullptr, true},
      {"the directory is missing", "missing/target", nullptr, nullptr, true},
#ifndef _WIN32
      // Every write is checked: the file system takes the first bytes and refuses the rest.
      {"the file system refuses the write part-way", "target",
       [](const fs::path&) {
         // By default SIGXFSZ ends the process; while it is ignored, a write past the limit fails
         // with an error instead.
         signal(SIGXFSZ, SIG_IGN);
         struct rlimit limit;
         getrlimit(RLIMIT_FSIZE, &limit);
         // Of the 4096 new bytes only 16 fit. Only the soft limit is lowered, because an ordinary
         // process could not raise the hard one again in the undo step.
         limit.rlim_cur = 16;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       [](const fs::path&) {
         struct rlimit limit;
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
         signal(SIGXFSZ, SIG_DFL);
       },
       true},
      // Permissions do not bind the superuser.
      {"the directory is not writable", "target",
       [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); }, geteuid() != 0},
#endif
  };
  const std::string newContents(4096, 'n');
  for (const auto& c : cases)
  {
    if (!c.runs)
      continue;
    SCOPED_TRACE(c.what);
    const fs::path dir = root / c.what;
    fs::create_directory(dir);
    const fs::path target = dir / c.target;
    // For "missing/target" the parent doesn't exist, so there is no old file to store.
    if (fs::exists(target.parent_path()))
      Store(target.string(), "old");
    if (c.setUp)
      c.setUp(dir);
    // Taken after the setup, so that any difference later comes from the write alone.
    const std::set<std::string> before = Listing();

    // Cleared first and copied right after the call, because the undo step makes system calls that
    // may change errno.
    errno = 0;
    const bool written = WriteText(target.string(), newContents);
    const int error = errno;
    // Undone before the checks, so that a failing check can't leave the file size limit or the
    // permissions in force for what follows.
    if (c.undo)
      c.undo(dir);
    EXPECT_FALSE(written);
    EXPECT_NE(error, 0) << "a failure must say why";
    EXPECT_EQ(Listing(), before);
    // Where the target is a directory or has no parent there is no old text to read, and the
    // listing is the whole check.
    if (fs::is_regular_file(target))
    {
      EXPECT_EQ(Stored(target.string()), "old");
    }
  }
}

TEST_F(AtomicFileTest, MakesTheMissingDirectoriesAboveAFile)
{
  const std::string deep = Path("a/b/c");
  ASSERT_TRUE(MakeDirectories(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(MakeDirectories(deep)) << "an existing directory is fine";
  ASSERT_TRUE(WriteText(deep + "/state", "bytes"));
  EXPECT_EQ(Stored(deep + "/state"), "bytes");

  // A regular file blocks the path both as its last part and as a parent, and must survive both
  // attempts.
  Store(Path("file"), "in the way");
  errno = 0;
  EXPECT_FALSE(MakeDirectories(Path("file")));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(MakeDirectories(Path("file/below")));
  EXPECT_EQ(Stored(Path("file")), "in the way");
#ifndef _WIN32
  // The user's configuration is nobody else's to read.
  EXPECT_EQ(fs::status(Path("a/b")).permissions(), fs::perms::owner_all);
#endif
}

// Everything before the last separator is the directory; a bare name belongs to ".", and a file in
// the root keeps the "/" instead of an empty string.
TEST(AtomicFile, DirectoryOfAPath)
{
  const struct
  {
    const char* path;
    const char* directory;
  } cases[] = {
      {"a/b/state", "a/b"},
      {"state", "."},
      {"/state", "/"},
#ifdef _WIN32
      {"C:\\Users\\me\\settings", "C:\\Users\\me"},
      {"C:\\Users/me\\settings", "C:\\Users/me"},
#endif
  };
  for (const auto& c : cases)
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
}

#ifndef _WIN32
// A new file gets 0666 less the umask: 022 leaves 0644, 077 leaves 0600. Both rounds write the
// same target, so the second also shows that the mode comes from the new file and not from the one
// replaced.
TEST_F(AtomicFileTest, ANewFileHasThePermissionsTheUmaskAllows)
{
  const struct
  {
    mode_t umask;
    fs::perms expected;
  } cases[] = {
      {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
      {077, fs::perms::owner_read | fs::perms::owner_write},
  };
  const std::string target = Path("out.wav");
  for (const auto& c : cases)
  {
    const mode_t old = umask(c.umask);
    const bool written = WriteText(target, "bytes");
    // The umask belongs to the whole process, so it is put back before the assertion, which may
    // leave the test.
    umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(target).permissions(), c.expected) << std::oct << c.umask;
  }
}
#endif
} // namespace
