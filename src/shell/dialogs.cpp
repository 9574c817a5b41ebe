#include "shell/dialogs.hpp"

#include <QMessageBox>

namespace tidex_lib::shell {

namespace {

QMessageBox::Icon icon_for(BoxKind kind) {
  switch (kind) {
    case BoxKind::kWarning:
      return QMessageBox::Warning;
    case BoxKind::kError:
      return QMessageBox::Critical;
    case BoxKind::kInfo:
      return QMessageBox::Information;
  }
  return QMessageBox::Information;
}

QMessageBox* make_box(QWidget* parent, const QString& title, const QString& message, BoxKind kind,
                      QMessageBox::StandardButtons buttons) {
  auto* box = new QMessageBox(icon_for(kind), title, message, buttons, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  return box;
}

}  // namespace

BoxKind box_kind_from(const QString& kind, BoxKind fallback) {
  if (kind == QLatin1String("warning")) {
    return BoxKind::kWarning;
  }
  if (kind == QLatin1String("info")) {
    return BoxKind::kInfo;
  }
  if (kind == QLatin1String("error")) {
    return BoxKind::kError;
  }
  return fallback;
}

void ask(QWidget* parent, const QString& title, const QString& message, BoxKind kind,
         std::function<void(bool)> done) {
  QMessageBox* box = make_box(parent, title, message, kind, QMessageBox::Yes | QMessageBox::No);
  // The questions ask before deleting: Enter and Escape keep everything, Yes
  // takes a deliberate choice.
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  QObject::connect(box, &QMessageBox::finished, box,
                   [done = std::move(done)](int result) { done(result == QMessageBox::Yes); });
  box->open();
}

void show_message(QWidget* parent, const QString& title, const QString& message, BoxKind kind,
                  std::function<void()> done) {
  QMessageBox* box = make_box(parent, title, message, kind, QMessageBox::Ok);
  QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)](int) { done(); });
  box->open();
}

}  // namespace tidex_lib::shell
