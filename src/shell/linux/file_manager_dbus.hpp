#pragma once

#include <filesystem>
#include <functional>

#include "shell/file_manager.hpp"

class QDBusConnection;

// The file manager's org.freedesktop.FileManager1 interface over D-Bus.
namespace tidex_lib::shell {

// show_in_file_manager on `bus`: ShowItems with the entry's file:// URI and
// an empty startup id; an error reply, or none within kShowItemsTimeoutMs
// (no file manager on the bus), falls back to opening `folder` with `open`.
void show_in_file_manager(const std::filesystem::path& entry, const std::filesystem::path& folder,
                          OpenFolder open, std::function<void(bool shown)> done,
                          const QDBusConnection& bus);

inline constexpr int kShowItemsTimeoutMs = 5000;

}  // namespace tidex_lib::shell
