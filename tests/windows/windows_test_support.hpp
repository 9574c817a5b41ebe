#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace tidex_windows_test {

namespace fs = std::filesystem;

// A fresh folder below the prefix's temporary folder, removed with its
// contents at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// `text` (UTF-8) as a path.
fs::path utf8_path(std::string_view text);

// Writes `content` to a new or emptied file at `path` (any name, any
// length: through the "\\?\" form). Fails the test when it cannot.
void write_file(const fs::path& path, const std::string& content);

// The contents of the file at `path`; nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path);

// Sets or clears the read-only mark of `path`.
void set_read_only(const fs::path& path, bool read_only);

// Sets the last-write time of `path`.
void set_modified(const fs::path& path, tidex_lib::platform::Clock::time_point when);

// One listed entry: its name (in generalized UTF-8, so that names that are
// not valid UTF-16 compare exactly) and its kind, read with links followed
// when the listing did not tell.
struct Listed {
  std::string name;
  tidex_lib::platform::EntryKind kind;
  bool operator==(const Listed&) const = default;
};

// The entries of `folder` through `os`, sorted by name; fails the test when
// the listing fails.
std::vector<Listed> listed(tidex_lib::platform::Platform& os, const fs::path& folder);

// The value of an environment variable, set for the life of this object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::optional<std::wstring>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> saved_;
};

// The folder holding the test executable.
fs::path test_program_folder();

}  // namespace tidex_windows_test
