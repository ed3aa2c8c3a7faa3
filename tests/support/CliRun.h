#pragma once
// Running a command-line program from a test as a user would: in a directory of its own, with
// what it prints captured.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

struct RunResult
{
  int status = -1; // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `args` (the program's path first) in `workDir` and waits for it. Its output passes
// through the files .stdout and .stderr in `captureDir`, which are removed again.
inline RunResult RunProgram(std::vector<std::string> args, const std::filesystem::path& workDir,
                            const std::filesystem::path& captureDir)
{
  const std::filesystem::path outPath = captureDir / ".stdout", errPath = captureDir / ".stderr";
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0)
  {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0)
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  RunResult result;
  int wstatus = 0;
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid)
    return result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

// The names of the entries of `dir`.
inline std::set<std::string> EntryNames(const std::filesystem::path& dir)
{
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The arguments as one line, for tracing which case of a table failed.
inline std::string Shown(const std::vector<std::string>& args)
{
  std::string shown;
  for (const std::string& a : args)
    shown += a + " ";
  return shown;
}

// A refused run: exit `status`, nothing on stdout, and one line on stderr that starts with the
// program's name and holds `message`.
inline void ExpectOneLineError(const RunResult& r, const char* program, int status, const char* message)
{
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(std::string(program) + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}
