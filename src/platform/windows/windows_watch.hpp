#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/platform.hpp"

namespace tidex_lib::platform {

// How often a watch looks again at the names a writer may still hold open.
inline constexpr std::chrono::milliseconds kWriterProbeInterval{100};

// Room for thousands of records per read (a record is 12 bytes and the
// name).
inline constexpr std::size_t kWatchBufferBytes = 256 * 1024;

// A watch of the entries directly in `folder` through ReadDirectoryChangesW
// (overlapped, on a handle that shares delete, so that the folder can still
// be renamed or removed), with a second watch on its parent that tells when
// the folder's own name goes.
//
// Windows tells of no "closed after writing": a name that was created or
// written is looked at every kWriterProbeInterval while next() waits, and is
// reported kWritten once it opens for reading with no sharing of writes (no
// writer holds it open); until then it gives kCreated and kModified only.
// An entry renamed to a name gives kMovedIn, one renamed away or deleted
// kRemoved. A lost buffer (ERROR_NOTIFY_ENUM_DIR, or a read of zero bytes)
// gives kOverflow. The folder renamed, removed or replaced gives
// kFolderGone.
//
// The records of one read go into `buffer_bytes` (rounded down to whole
// DWORDs); what does not fit is lost, and read as kOverflow.
//
// Fails with the system's error when the folder cannot be opened or watched.
OsResult<std::unique_ptr<FolderWatch>> open_directory_watch(
    const std::filesystem::path& folder, std::size_t buffer_bytes = kWatchBufferBytes);

}  // namespace tidex_lib::platform
