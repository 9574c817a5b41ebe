#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "shell/system_scheme.hpp"

class QPalette;

// The system's light or dark preference, which Qt WebEngine 6.4 does not pass
// to the page. The system's own source (system_scheme.hpp) decides when it
// states a preference; otherwise the palette's lightness does.
namespace tidex_lib::shell {

// "dark" when the palette's window colour is dark, else "light".
QString scheme_from_palette(const QPalette& palette);

class ColorScheme : public QObject {
  Q_OBJECT

 public:
  // With the operating system's own source; until it answers the palette
  // decides.
  explicit ColorScheme(QObject* parent = nullptr);
  // With the given source.
  ColorScheme(std::unique_ptr<SystemScheme> system, QObject* parent);
  ~ColorScheme() override;

  // "dark" or "light", the preference now.
  QString current() const { return current_; }

 signals:
  // The preference changed to `scheme`.
  void changed(const QString& scheme);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  std::unique_ptr<SystemScheme> system_;
  QString current_;
};

}  // namespace tidex_lib::shell
