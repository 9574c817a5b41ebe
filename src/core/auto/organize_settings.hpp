#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What automatic organising runs with.
namespace tidex_lib::auto_organize {

// How long an arrival must stay unchanged before it is organised.
inline constexpr std::chrono::milliseconds kDefaultSettle{2000};

// The longest settle period that may be asked for: a day.
inline constexpr std::chrono::milliseconds kMaxSettle{86'400'000};

// organize_files's settings and the settle period (nothing: the watcher's
// own).
struct OrganizeSettings {
  std::string prefix;
  std::vector<std::string> excluded;
  std::optional<std::chrono::milliseconds> settle = std::nullopt;

  bool operator==(const OrganizeSettings&) const = default;
};

}  // namespace tidex_lib::auto_organize
