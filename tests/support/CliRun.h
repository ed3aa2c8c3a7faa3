#pragma once
// Running a command-line program from a test as a user would: in a directory of its own, with
// what it prints captured.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
