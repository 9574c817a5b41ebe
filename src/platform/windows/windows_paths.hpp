#pragma once

#include <filesystem>
#include <string>

namespace tidex_lib::platform {

// The form of `path` handed to the system's wide-character file calls.
// An absolute path on a drive ("C:\...") or a share ("\\server\share\...")
// gets the "\\?\" prefix ("\\?\UNC\" for a share), which turns off the Win32
// path rules, so that names ending in "." or " " reach the file system
// unchanged and paths longer than MAX_PATH work. Those rules also resolved
// "." and ".." and merged repeated separators; that part is done here,
// lexically: "/" becomes "\", empty and "." components are dropped, ".."
// drops the component before it (never the root). A path already in
// "\\?\" or "\\.\" form, and any relative path, is passed on unchanged
// apart from "/" becoming "\".
std::wstring system_path(const std::filesystem::path& path);

}  // namespace tidex_lib::platform
