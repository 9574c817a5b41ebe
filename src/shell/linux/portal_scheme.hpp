#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "shell/system_scheme.hpp"

class QDBusMessage;

// The desktop portal's org.freedesktop.appearance color-scheme setting over
// D-Bus, the Linux source of the system's preference.
namespace tidex_lib::shell {

// The portal's value: 1 is "dark", 2 is "light", anything else no preference.
std::optional<QString> scheme_from_portal(uint value);

class PortalScheme : public SystemScheme {
  Q_OBJECT

 public:
  // Reads the setting on `bus` without waiting and follows its changes;
  // where no portal answers, there is no preference.
  explicit PortalScheme(const QDBusConnection& bus);

  std::optional<QString> preference() const override { return preference_; }

 private slots:
  // The portal's SettingChanged(namespace, key, value) signal.
  void on_portal_setting(const QDBusMessage& message);

 private:
  void set_portal_value(const QVariant& value);

  std::optional<QString> preference_;
};

}  // namespace tidex_lib::shell
