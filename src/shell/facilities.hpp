#pragma once

#include <functional>

#include "shell/transport.hpp"

class QWidget;

namespace tidex_lib::shell {

class ColorScheme;

// The facilities the page uses besides the commands (their names and the
// page's types of them come from contract/contract.json):
//   dialog:ask            {title, message, kind}  -> true for Yes, false otherwise
//   dialog:message        {title, message, kind}  -> null once the box is closed
//   notification:notify   {title, body}           -> null at once
//   appearance:color_scheme                       -> "dark" or "light"
// A missing or empty title is "Tidex"; other missing texts are empty.
class ShellFacilities : public Facilities {
 public:
  // `dialog_parent` gives the window the boxes belong to (may be null).
  ShellFacilities(std::function<QWidget*()> dialog_parent, ColorScheme& scheme);

  bool handle(std::string_view name, std::string_view args_json, Reply reply) override;

 private:
  std::function<QWidget*()> dialog_parent_;
  ColorScheme& scheme_;
};

}  // namespace tidex_lib::shell
