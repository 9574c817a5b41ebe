#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The light or dark preference that the operating system itself states, where
// it states one. Each system has its own source in its own file; ColorScheme
// (color_scheme.hpp) falls back on the palette where the source says nothing.
namespace tidex_lib::shell {

class SystemScheme : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // "dark" or "light"; nothing while the system has not answered or when it
  // states no preference.
  virtual std::optional<QString> preference() const = 0;

 signals:
  // The stated preference may have changed.
  void changed();
};

// The operating system's own source (on Linux the desktop portal on the
// session bus, portal_scheme.hpp).
std::unique_ptr<SystemScheme> system_scheme();

}  // namespace tidex_lib::shell
