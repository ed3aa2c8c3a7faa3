#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal: scripts and logs
// get no output from a successful run.

#include <cstdint>
#include <string>

class Progress
{
public:
  Progress(const std::string& label, int64_t total);
  ~Progress(); // erases the bar
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(int64_t done);

private:
  void Draw(int percent);

  std::string mLabel;
  int64_t mTotal;
  int mShown = -1;
  bool mEnabled;
};
