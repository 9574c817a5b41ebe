#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "version.hpp"

// The program's fixed configuration: identity, the one window, the origin the
// page is served from and may call the backend from, and the icons. Nothing
// here is read at run time; the user cannot change any of it.
namespace tidex_lib::config {

// Identity.
inline constexpr std::string_view kProductName = "Tidex";
inline constexpr std::string_view kVersion = tidex_lib::kVersion;
inline constexpr std::string_view kIdentifier = "com.velmora.tidex";

// The main window: its label (its object name), title and size.
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Tidex";
inline constexpr int kWindowWidth = 1024;  // logical pixels, fixed
inline constexpr int kWindowHeight = 580;

// The page's own origin: the embedded assets are served under the scheme and
// host below, and only a page showing that origin may call the backend.
inline constexpr std::string_view kScheme = "tidex";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kStartUrl = "tidex://localhost/index.html";
inline constexpr std::string_view kIndexPath = "index.html";

// How long the window stays hidden, with nothing in flight, before its page is
// let go (page_residency.hpp): long enough that hiding and showing the window
// again at once does not reload it.
inline constexpr std::chrono::milliseconds kPageQuietPeriod{3000};

// Name of the persistent web profile (its storage holds the page's settings).
inline constexpr std::string_view kProfileName = "tidex";

// Qt resource path of the 32 x 32 RGBA window icon, also the tray icon.
inline constexpr std::string_view kWindowIconResource = ":/tidex/icons/32x32.png";

// The log file in the application's log folder, and its size limit before it
// is rotated.
inline constexpr std::string_view kLogFileName = "tidex.log";
inline constexpr std::size_t kLogFileMaxBytes = 40000;

// Text printed by `tidex --version`.
std::string_view version_text();

}  // namespace tidex_lib::config
