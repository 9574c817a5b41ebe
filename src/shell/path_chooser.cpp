#include "shell/path_chooser.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <utility>

namespace tidex_lib::shell {

namespace {

// Qt's file dialog in its folder mode, which shows files as well but takes
// only a folder: this one takes whichever existing entry is chosen.
class PathChooser : public QFileDialog {
 public:
  PathChooser(QWidget* parent, const QString& folder)
      : QFileDialog(parent, QStringLiteral("除外するファイルまたはフォルダを選択"), folder) {
    setObjectName(QString::fromLatin1(kPathChooserName));
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, false);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, QStringLiteral("選択"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
  }

  std::optional<QString> chosen;

 protected:
  void accept() override {
    const QStringList selected = selectedFiles();
    if (!selected.isEmpty()) {
      const QFileInfo entry(selected.first());
      // A link is taken as itself, as the Desktop lists it.
      if (entry.exists() || entry.isSymLink()) {
        chosen = entry.absoluteFilePath();
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

void choose_path(QWidget* parent, const QString& folder,
                 std::function<void(std::optional<QString>)> done) {
  auto* dialog = new PathChooser(parent, folder);
  QPointer<PathChooser> watched(dialog);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [watched, done = std::move(done)](int result) {
                     std::optional<QString> chosen;
                     if (watched && result == QDialog::Accepted) {
                       chosen = watched->chosen;
                       if (!chosen && !watched->selectedFiles().isEmpty()) {
                         chosen = QFileInfo(watched->selectedFiles().first()).absoluteFilePath();
                       }
                     }
                     done(std::move(chosen));
                   });
  dialog->open();
}

}  // namespace tidex_lib::shell
