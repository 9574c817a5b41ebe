#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The file chooser the page's settings open to pick one file or folder to
// leave alone (an excluded path). Qt's own file dialog: the system's native
// one picks either files or folders, never both in one dialog.
namespace tidex_lib::shell {

// The dialog's object name, for tests that find and drive it.
inline constexpr char kPathChooserName[] = "tidex-path-chooser";

// Opens the chooser modal to `parent`'s window, showing `folder` (the
// Desktop; the current folder when empty), without a nested event loop.
// `done` gets the absolute path of the file or folder chosen, or nothing
// when the dialog was closed without a choice.
void choose_path(QWidget* parent, const QString& folder,
                 std::function<void(std::optional<QString> chosen)> done);

}  // namespace tidex_lib::shell
