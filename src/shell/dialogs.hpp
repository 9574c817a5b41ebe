#pragma once

#include <QString>
#include <functional>

class QWidget;

// Question and message boxes for the page. Each box is opened without a
// nested event loop (QMessageBox::open), modal to its parent's window, and
// answers through its callback once it is closed; several may be open at
// once. The main window hands the keyboard back to its newest box whenever it
// is activated (ModalFocus, main_window.hpp).
namespace tidex_lib::shell {

enum class BoxKind { kInfo, kWarning, kError };

// "warning", "info" or "error"; anything else is `fallback`.
BoxKind box_kind_from(const QString& kind, BoxKind fallback);

// A Yes/No box with No as its default and escape button. `done(true)` for
// Yes; `done(false)` for No and for a box closed without an answer.
void ask(QWidget* parent, const QString& title, const QString& message, BoxKind kind,
         std::function<void(bool)> done);

// A box with one OK button; `done()` once it is closed.
void show_message(QWidget* parent, const QString& title, const QString& message, BoxKind kind,
                  std::function<void()> done);

}  // namespace tidex_lib::shell
