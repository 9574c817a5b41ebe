#pragma once

#include <cstddef>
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

// The facilities the page uses besides the commands (their names and the
// page's types of them come from contract/contract.json):
//   dialog:ask            {title, message, kind}  -> true for Yes, false otherwise
//   dialog:message        {title, message, kind}  -> null once the box is closed
//   notification:notify   {title, body}           -> null at once
//   appearance:color_scheme                       -> "dark" or "light"
//   page:record           {status, view, history, keep}  -> null (page_journal.hpp)
//   page:journal                                  -> what was recorded, or null
//   page:ready                                    -> null; the page listens for events
//   auto:configure        {enabled, prefix, excluded[, settleMs]}  -> null
//                         (AutoHooks::configure; decode_organize_settings)
//   autostart:set         {enabled}               -> null, or why it failed
//   autostart:get                                 -> true when the entry starts this program
//   chooser:path                                  -> {path, desktop} chosen, or null
//                         (path_chooser.hpp; waits its turn as a box does)
// A missing or empty title is "Tidex"; other missing texts are empty. Texts
// longer than their cap (kMaxTitleLength for titles, kMaxMessageLength for
// messages, kMaxBodyLength for bodies, in UTF-16 units) are refused with the
// bridge's usual error. One box is open at a time: a box asked for while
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

  // `dialog_parent` gives the window the boxes belong to (may be null);
  // `page_ready` runs after page:ready has been answered; `desktop` says
  // where chooser:path opens (unset: nowhere in particular, no Desktop).
  ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme,
                  PageJournal& journal, std::function<void()> page_ready, AutoHooks automatic = {},
                  DesktopLookup desktop = {});
  ~ShellFacilities() override;

  bool handle(std::string_view name, std::string_view args_json, Reply reply) override;

  static constexpr int kMaxTitleLength = 256;
  static constexpr int kMaxMessageLength = 8192;
  static constexpr int kMaxBodyLength = 2048;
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
  bool box_open_ = false;
  std::deque<std::unique_ptr<WaitingBox>> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tidex_lib::shell
