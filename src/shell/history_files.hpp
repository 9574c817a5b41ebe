#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/state/app_state.hpp"
#include "platform/platform.hpp"
#include "shell/command_worker.hpp"
#include "shell/transport.hpp"

// files:show: one row of the history shown in the file manager. The row's
// place comes from the program's own record (the page names only the
// record and the row), read on the command worker, where the history lives,
// in order with the commands (a record an undo queued before takes away is
// gone); the file manager is asked on the GUI thread.
namespace tidex_lib::shell {

class HistoryFiles {
 public:
  // Shows `entry` selected, or opens `folder` when `entry` is empty;
  // `done(shown)` later, on the GUI thread (file_manager.hpp's
  // show_in_file_manager in the program).
  using Show =
      std::function<void(const std::filesystem::path& entry, const std::filesystem::path& folder,
                         std::function<void(bool shown)> done)>;

  HistoryFiles(platform::Platform& os, std::shared_ptr<state::AppState> state,
               CommandWorker& worker, Show show)
      : os_(os), state_(std::move(state)), worker_(worker), show_(std::move(show)) {}

  // Shows row `index` of record `batch`: a move's entry where it went when
  // something stands there (else the folder it went to), a deletion's
  // folder. Replies null once shown; fails with history_row_missing
  // (facilities.hpp) for a row the history does not keep, or with
  // "no file manager showed {path}" when neither the file manager nor the
  // default handler took it.
  void show_row(std::uint64_t batch, std::uint64_t index, Facilities::Reply reply);

 private:
  platform::Platform& os_;
  std::shared_ptr<state::AppState> state_;
  CommandWorker& worker_;
  Show show_;
};

}  // namespace tidex_lib::shell
