#pragma once

#include <functional>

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
// A missing or empty title is "Tidex"; other missing texts are empty.
class ShellFacilities : public Facilities {
 public:
  // `dialog_parent` gives the window the boxes belong to (may be null);
  // `page_ready` runs after page:ready has been answered.
  ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme,
                  PageJournal& journal, std::function<void()> page_ready);

  bool handle(std::string_view name, std::string_view args_json, Reply reply) override;

 private:
  std::function<QWidget*()> dialog_parent_;
  ColorScheme& scheme_;
  PageJournal& journal_;
  std::function<void()> page_ready_;
};

}  // namespace tidex_lib::shell
