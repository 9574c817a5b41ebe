#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/auto/desktop_watch.hpp"
#include "shell/transport.hpp"

class QWidget;

namespace tidex_lib::shell {

class ColorScheme;
class PageJournal;

// The facilities the page uses besides the commands: their names, arguments
// with their bounds, and results are the contract's (contract/contract.json,
// generated into contract/shell.hpp). Their arguments decode as a command's
// do (CallArguments, core/bridge.hpp), so a bad one fails with the same
// text; a missing title is the program's name and other missing texts are
// empty. auto:configure's settings decode as tidex-cli watch's
// (decode_organize_settings); chooser:path opens path_chooser.hpp's dialog.
// One box (a dialog or the chooser) is open at a time: one asked for while
// another is open waits its turn, up to kMaxWaitingBoxes; more are refused.
class ShellFacilities : public Facilities {
 public:
  // What auto:configure, autostart:set and autostart:get act on; unset
  // hooks make them do nothing (autostart:get: false).
  struct AutoHooks {
    std::function<void(bool enabled, auto_organize::OrganizeSettings settings)> configure;
    std::function<std::expected<void, std::string>(bool enabled)> start_at_login;
    std::function<bool()> starts_at_login;
  };

  // Where the Desktop is now (platform.hpp's desktop_path), for the chooser.
  using DesktopLookup = std::function<std::optional<std::filesystem::path>()>;

  // What files:show acts on: shows row `index` of the history's record
  // `batch` and answers `reply` (null, or why it failed). Unset: files:show
  // fails, naming no record.
  using ShowRow = std::function<void(std::uint64_t batch, std::uint64_t index, Reply reply)>;

  // `dialog_parent` gives the window the boxes belong to (may be null);
  // `page_ready` runs after page:ready has been answered; `desktop` says
  // where chooser:path opens (unset: nowhere in particular, no Desktop);
  // `show_row` answers files:show.
  ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme,
                  PageJournal& journal, std::function<void()> page_ready, AutoHooks automatic = {},
                  DesktopLookup desktop = {}, ShowRow show_row = {});
  ~ShellFacilities() override;

  bool handle(std::string_view name, std::string_view args_json, Reply reply) override;

  static constexpr std::size_t kMaxWaitingBoxes = 4;

 private:
  struct WaitingBox;
  // Opens the box now; when it closes, the next waiting one opens.
  void open_box(std::unique_ptr<WaitingBox> box);

  std::function<QWidget*()> dialog_parent_;
  ColorScheme& scheme_;
  PageJournal& journal_;
  std::function<void()> page_ready_;
  AutoHooks automatic_;
  DesktopLookup desktop_;
  ShowRow show_row_;
  bool box_open_ = false;
  std::deque<std::unique_ptr<WaitingBox>> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The failure of files:show for a row the program does not keep (a record
// undone or dropped, an index past its end): the bad argument's text,
// "invalid args `index` for command `files:show`: no row {index} in the
// history's record {batch}".
std::string history_row_missing(std::uint64_t batch, std::uint64_t index);

}  // namespace tidex_lib::shell
