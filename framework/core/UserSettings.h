#pragma once
// A product's per-user settings: one small text file, "settings" in the product's folder of the
// user's configuration directory (platform::UserConfigDirectory), of "key=value" lines with
// whole numbers as values. What it holds are defaults for new instances (the editor's size), so
// a missing, unreadable or malformed file only means the defaults apply: a line that does not
// read is ignored, and nothing in it can stop a plug-in from loading. Writing keeps the other
// lines and replaces the file in one step, so two instances saving at once leave one of their
// files, never a mixture. Numbers are read and written without regard to the locale.

#include <string>

class UserSettings
{
public:
  // `folder` is the product's folder name in the configuration directory.
  explicit UserSettings(const char* folder);

  // The file's path; empty when the environment names no configuration directory.
  const std::string& Path() const { return mPath; }
  // The value of the first well-formed line for `key`; false, `value` untouched, without one.
  bool Read(const char* key, int& value) const;
  // Sets `key` to `value`, creating the folder and the file as needed; false when it could not.
  bool Write(const char* key, int value) const;

private:
  std::string mDirectory;
  std::string mPath;
};
