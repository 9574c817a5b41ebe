#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <csignal>
#include <memory>

#include "shell/config.hpp"
#include "shell/main_window.hpp"
#include "shell/quit_signals.hpp"

namespace {

using tidex_lib::shell::CloseToHide;

TEST(MainWindow, CloseHidesUnlessTheProgramIsQuitting) {
  bool quitting = false;
  auto window = std::make_unique<QWidget>();
  window->installEventFilter(new CloseToHide([&] { return quitting; }, window.get()));
  window->show();
  ASSERT_TRUE(window->isVisible());

  EXPECT_FALSE(window->close());  // refused
  EXPECT_FALSE(window->isVisible());

  window->show();
  quitting = true;
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
}

TEST(MainWindow, WidgetWindowOperations) {
  QWidget widget;
  tidex_lib::shell::WidgetWindow window(&widget);
  EXPECT_FALSE(window.is_visible());
  window.show();
  window.focus();
  EXPECT_TRUE(window.is_visible());
  window.hide();
  EXPECT_FALSE(window.is_visible());

  // A minimised window is not seen: the tray's toggle shows and restores it
  // instead of hiding it.
  widget.showMinimized();
  ASSERT_TRUE(widget.isMinimized());
  EXPECT_FALSE(window.is_visible());
  window.show();
  window.focus();
  EXPECT_FALSE(widget.isMinimized());
  EXPECT_TRUE(window.is_visible());

  auto gone = std::make_unique<QWidget>();
  tidex_lib::shell::WidgetWindow dangling(gone.get());
  gone.reset();
  EXPECT_FALSE(dangling.is_visible());  // a window that went away is not touched
  dangling.show();
  dangling.focus();
}

TEST(MainWindow, TheFixedSizeWindowHasNoMaximiseButton) {
  using tidex_lib::shell::kMainWindowFlags;
  EXPECT_FALSE(kMainWindowFlags.testFlag(Qt::WindowMaximizeButtonHint));
  for (const Qt::WindowType kept : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                    Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint}) {
    EXPECT_TRUE(kMainWindowFlags.testFlag(kept)) << kept;
  }
}

// The engine opens a colour dialog over the view for the page's colour
// field; the watch hears each colour pointed at and a cancel, and only for
// dialogs of that view, each once however often it is shown.
TEST(MainWindow, ColorDialogsOverTheViewAreFollowed) {
  QWidget view;
  QWidget other;
  QStringList heard;
  tidex_lib::shell::ColorDialogWatch watch(
      &view, [&](const QString& color) { heard << color; }, [&] { heard << "cancelled"; }, nullptr);
  view.show();

  auto* dialog = new QColorDialog(QColor(0x11, 0x22, 0x33), &view);
  dialog->open();
  dialog->setCurrentColor(QColor(0xff, 0x00, 0x80));
  dialog->setCurrentColor(QColor(0x00, 0x80, 0xff));
  dialog->reject();
  EXPECT_EQ(heard, (QStringList{"#ff0080", "#0080ff", "cancelled"}));

  // Shown again and closed with OK: heard once, no cancel.
  heard.clear();
  dialog->open();
  dialog->setCurrentColor(QColor(0x01, 0x02, 0x03));
  dialog->accept();
  EXPECT_EQ(heard, (QStringList{"#010203"}));
  delete dialog;

  // A dialog of another window is not the page's.
  heard.clear();
  QColorDialog elsewhere(&other);
  elsewhere.open();
  elsewhere.setCurrentColor(QColor(0x44, 0x55, 0x66));
  elsewhere.reject();
  EXPECT_TRUE(heard.isEmpty());
}

// The image format plugins a process has loaded, from its mappings.
QStringList loaded_image_format_plugins() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return {QStringLiteral("(maps unreadable)")};
  QStringList plugins;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    if (line.contains("/imageformats/"))
      plugins << QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
  }
  plugins.removeDuplicates();
  return plugins;
}

TEST(MainWindow, WindowIconIsThe32PixelRgbaImage) {
  const QImage image = tidex_lib::shell::read_window_icon();
  // Read by Qt's own PNG reader: no plugin stays loaded for it.
  EXPECT_EQ(loaded_image_format_plugins().join(QStringLiteral(", ")).toStdString(), "");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(32, 32));
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // transparent corner
  const QRgb folder = image.pixel(4, 24);
  EXPECT_GT(qBlue(folder), 2 * qRed(folder));                 // a blue folder
  EXPECT_EQ(image.pixel(16, 20), qRgba(255, 255, 255, 255));  // with a white letter
}

TEST(QuitSignals, TermAndIntReachTheEventLoop) {
  for (int signo : {SIGTERM, SIGINT}) {
    int calls = 0;
    {
      tidex_lib::shell::QuitSignals signals_guard([&] { ++calls; });
      ASSERT_TRUE(signals_guard.install());
      std::raise(signo);
      EXPECT_EQ(calls, 0);  // the handler itself does nothing but write to the pipe
      for (int i = 0; i < 100 && calls == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      EXPECT_EQ(calls, 1) << signo;
    }
  }
}

}  // namespace
