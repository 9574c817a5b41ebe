// The autostart entry: where it goes, that desktop-file-validate takes it,
// that its Exec gives back the program's path whatever the path holds, and
// that turning it off removes it.
#include "shell/autostart.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

namespace {

using tidex_lib::shell::autostart_entry;
using tidex_lib::shell::autostart_entry_path;
using tidex_lib::shell::set_start_at_login;

// The Exec line of `entry`, unescaped as a launcher reads it (string escapes,
// then the quoting of one argument), split into its arguments.
QStringList exec_arguments(const std::string& entry) {
  const auto start = entry.find("\nExec=") + 6;
  const std::string value = entry.substr(start, entry.find('\n', start) - start);
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
      unescaped += '\\';
      ++i;
    } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      unescaped += '%';
      ++i;
    } else {
      unescaped += value[i];
    }
  }
  QStringList arguments;
  QString current;
  bool quoted = false;
  bool any = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      current += QChar::fromLatin1(unescaped[++i]);
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !current.isEmpty()) {
        arguments << current;
      }
      current.clear();
      any = false;
    } else {
      current += QChar::fromLatin1(c);
    }
  }
  if (any || !current.isEmpty()) {
    arguments << current;
  }
  // Bytes were read one by one: give UTF-8 back its characters.
  for (QString& argument : arguments) {
    argument = QString::fromUtf8(argument.toLatin1());
  }
  return arguments;
}

TEST(Autostart, TheEntryIsValidAndStartsTheProgramHidden) {
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  for (const QString& program :
       {QStringLiteral("/usr/bin/tidex"), QStringLiteral("/opt/My Apps/tidex"),
        QStringLiteral("/home/me/a\"b`c$d\\e%f/テスト/tidex")}) {
    SCOPED_TRACE(program.toStdString());
    const std::string entry = autostart_entry(program);
    EXPECT_EQ(exec_arguments(entry), (QStringList{program, QStringLiteral("--hidden")}));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is missing";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("com.velmora.tidex.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(entry.data(), static_cast<qint64>(entry.size()));
    file.close();
    QProcess validate;
    validate.start(validator, {path});
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAllStandardOutput().toStdString(), "");
  }
}

TEST(Autostart, TurnedOnWritesTheEntryAndOffRemovesIt) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
  const QString path = config.path() + "/autostart/com.velmora.tidex.desktop";
  EXPECT_EQ(autostart_entry_path(), path);

  ASSERT_TRUE(set_start_at_login(true, QStringLiteral("/usr/bin/tidex")));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), autostart_entry(QStringLiteral("/usr/bin/tidex")));
  written.close();
  // Again: the same entry is left as it is (the same file), not doubled.
  const auto inode = [&] {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
  };
  const auto first = inode();
  ASSERT_TRUE(set_start_at_login(true, QStringLiteral("/usr/bin/tidex")));
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(QDir(config.path() + "/autostart").entryList(QDir::Files).size(), 1);
  // Another program path, or an entry edited by hand: written anew.
  ASSERT_TRUE(set_start_at_login(true, QStringLiteral("/opt/tidex/tidex")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), autostart_entry(QStringLiteral("/opt/tidex/tidex")));
  written.close();
  ASSERT_TRUE(written.open(QIODevice::Append));
  written.write("Hidden=true\n");
  written.close();
  ASSERT_TRUE(set_start_at_login(true, QStringLiteral("/opt/tidex/tidex")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), autostart_entry(QStringLiteral("/opt/tidex/tidex")));
  written.close();

  ASSERT_TRUE(set_start_at_login(false, {}));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(set_start_at_login(false, {}));  // nothing there: no error

  // A file where the folder should be: the failure is told, not hidden.
  QFile::remove(config.path() + "/autostart");
  QDir(config.path()).rmdir("autostart");
  QFile blocker(config.path() + "/autostart");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(set_start_at_login(true, QStringLiteral("/usr/bin/tidex")));
  setenv("XDG_CONFIG_HOME", saved.constData(), 1);
}

TEST(Autostart, TurningOffRemovesALinkNotWhatItPointsAt) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
  ASSERT_TRUE(QDir().mkpath(config.path() + "/autostart"));
  const QString precious = config.path() + "/precious.txt";
  QFile file(precious);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("keep me");
  file.close();
  ASSERT_TRUE(QFile::link(precious, autostart_entry_path()));

  EXPECT_TRUE(set_start_at_login(false, {}));
  EXPECT_FALSE(QFileInfo(autostart_entry_path()).isSymLink());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("keep me"));
  setenv("XDG_CONFIG_HOME", saved.constData(), 1);
}

TEST(Autostart, ARelativeOrMissingConfigHomeMeansTheHomesConfig) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const QString expected =
      QDir::homePath() + QStringLiteral("/.config/autostart/com.velmora.tidex.desktop");
  for (const char* value : {"", "relative/config", "./x"}) {
    SCOPED_TRACE(value);
    setenv("XDG_CONFIG_HOME", value, 1);
    EXPECT_EQ(autostart_entry_path(), expected);
  }
  setenv("XDG_CONFIG_HOME", saved.constData(), 1);
}

}  // namespace
