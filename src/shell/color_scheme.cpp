#include "shell/color_scheme.hpp"

#include <QApplication>
#include <QEvent>
#include <QPalette>

namespace tidex_lib::shell {

QString scheme_from_palette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128 ? QStringLiteral("dark")
                                                           : QStringLiteral("light");
}

ColorScheme::ColorScheme(QObject* parent) : ColorScheme(system_scheme(), parent) {}

ColorScheme::ColorScheme(std::unique_ptr<SystemScheme> system, QObject* parent)
    : QObject(parent), system_(std::move(system)) {
  current_ = scheme_from_palette(QApplication::palette());
  qApp->installEventFilter(this);
  connect(system_.get(), &SystemScheme::changed, this, &ColorScheme::update);
  update();
}

ColorScheme::~ColorScheme() = default;

bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
    update();
  }
  return QObject::eventFilter(watched, event);
}

void ColorScheme::update() {
  const QString now = system_->preference().value_or(scheme_from_palette(QApplication::palette()));
  if (now != current_) {
    current_ = now;
    emit changed(current_);
  }
}

}  // namespace tidex_lib::shell
