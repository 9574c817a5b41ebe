#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QDBusConnection;
class QDBusMessage;
class QPalette;

// The system's light or dark preference, which Qt WebEngine 6.4 does not pass
// to the page. The desktop portal's org.freedesktop.appearance color-scheme
// decides when it gives a preference; otherwise the palette's lightness does.
namespace tidex_lib::shell {

// The portal's value: 1 is "dark", 2 is "light", anything else no preference.
std::optional<QString> scheme_from_portal(uint value);

// "dark" when the palette's window colour is dark, else "light".
QString scheme_from_palette(const QPalette& palette);

class ColorScheme : public QObject {
  Q_OBJECT

 public:
  // Asks the portal on the session bus without waiting; until it answers the
  // palette decides.
  explicit ColorScheme(QObject* parent = nullptr);
  // The same on the given bus.
  ColorScheme(const QDBusConnection& bus, QObject* parent);

  // "dark" or "light", the preference now.
  QString current() const { return current_; }

 signals:
  // The preference changed to `scheme`.
  void changed(const QString& scheme);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  // The portal's SettingChanged(namespace, key, value) signal.
  void on_portal_setting(const QDBusMessage& message);

 private:
  void set_portal_value(const QVariant& value);
  void update();

  std::optional<QString> portal_;
  QString current_;
};

}  // namespace tidex_lib::shell
