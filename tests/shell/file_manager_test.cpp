// files:show: a history row's file shown in the file manager over D-Bus
// (a fake FileManager1 on a private session bus), the folder opened when no
// file manager answers, and the row's place read from the program's own
// record on the command worker.
#include "shell/file_manager.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/commands/history_view.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/undo.hpp"
#include "platform/platform.hpp"
#include "private_bus.hpp"
#include "shell/color_scheme.hpp"
#include "shell/command_worker.hpp"
#include "shell/facilities.hpp"
#include "shell/history_files.hpp"
#include "shell/linux/file_manager_dbus.hpp"
#include "shell/page_journal.hpp"
#include "wait.hpp"

namespace {

namespace fs = std::filesystem;
using tidex_lib::CallResult;
using tidex_lib::shell::file_uri;

// A file manager that records what it is asked to show.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  std::vector<QStringList> shown;
  QString startup_id = QStringLiteral("unset");

 public slots:
  void ShowItems(const QStringList& uris, const QString& startup) {
    shown.push_back(uris);
    startup_id = startup;
  }
};

// A private session bus, with the fake file manager on it where a test
// registers it.
class FileManagerBus : public PrivateBusTestBase {
 protected:
  FileManagerBus() : PrivateBusTestBase(QStringLiteral("files")) {}

  void serve() {
    ASSERT_TRUE(service_->registerObject("/org/freedesktop/FileManager1", &manager_,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service_->registerService("org.freedesktop.FileManager1"));
  }

  // show_in_file_manager on the private bus; what it did: shown or not, and
  // the folders the default handler was asked to open.
  std::optional<bool> show(const fs::path& entry, const fs::path& folder,
                           bool handler_takes = true) {
    std::optional<bool> done;
    tidex_lib::shell::show_in_file_manager(
        entry, folder,
        [this, handler_takes](const QUrl& url) {
          opened.push_back(url);
          return handler_takes;
        },
        [&done](bool shown) { done = shown; }, *client_);
    EXPECT_FALSE(done) << "answered before the event loop ran";
    EXPECT_TRUE(wait_until([&] { return done.has_value(); }, 10000));
    return done;
  }

  FakeFileManager manager_;
  std::vector<QUrl> opened;
};

TEST_F(FileManagerBus, TheFileManagerShowsTheEntrySelected) {
  serve();
  EXPECT_EQ(show("/home/u/Desktop/◇PDF/a b.pdf", "/home/u/Desktop/◇PDF"), true);
  ASSERT_EQ(manager_.shown.size(), 1u);
  EXPECT_EQ(manager_.shown[0], QStringList{"file:///home/u/Desktop/%E2%97%87PDF/a%20b.pdf"});
  EXPECT_EQ(manager_.startup_id, "");
  EXPECT_TRUE(opened.empty());
}

TEST_F(FileManagerBus, WithoutAFileManagerTheFolderOpens) {
  EXPECT_EQ(show("/home/u/Desktop/◇PDF/a.pdf", "/home/u/Desktop/◇PDF"), true);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile(), QString::fromUtf8("/home/u/Desktop/◇PDF"));
  // Neither takes it: not shown.
  EXPECT_EQ(show("/home/u/Desktop/◇PDF/a.pdf", "/home/u/Desktop/◇PDF", false), false);
}

TEST_F(FileManagerBus, NoEntryOpensTheFolderWithoutAskingTheFileManager) {
  serve();
  EXPECT_EQ(show(fs::path(), "/home/u/Desktop"), true);
  EXPECT_TRUE(manager_.shown.empty());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile(), "/home/u/Desktop");
}

TEST(FileUri, KeepsEveryByteOfTheName) {
  EXPECT_EQ(file_uri("/d/bad\xff name#?%.txt"), "file:///d/bad%FF%20name%23%3F%25.txt");
  EXPECT_EQ(QUrl::fromEncoded(file_uri("/d/a%b").toLatin1()).toLocalFile(), "/d/a%b");
}

// The program's side: the row's place from its own record, on the worker.
class HistoryRowShown : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(desktop)); }

  void file(const QString& name) {
    QFile out(desktop + "/" + name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }

  // files:show's reply for row `index` of record `batch`, and what the file
  // manager was asked.
  CallResult show_row(std::uint64_t batch, std::uint64_t index) {
    std::optional<CallResult> reply;
    files.show_row(batch, index, [&reply](CallResult result) { reply = std::move(result); });
    EXPECT_TRUE(wait_until([&] { return reply.has_value(); }));
    return reply.value_or(CallResult(std::unexpected(std::string("no reply"))));
  }

  const QString desktop = QDir::homePath() + "/Desktop";
  fs::path desktop_path() const { return QFile::encodeName(desktop).toStdString(); }
  tidex_lib::platform::Platform& os = tidex_lib::platform::system_platform();
  std::shared_ptr<tidex_lib::state::AppState> state =
      std::make_shared<tidex_lib::state::AppState>();
  tidex_lib::shell::CommandWorker worker{
      [this](std::string_view name, std::string_view args, tidex_lib::RunContext& run) {
        return tidex_lib::dispatch(os, *state, run, name, args);
      }};
  struct Asked {
    fs::path entry;
    fs::path folder;
  };
  std::vector<Asked> asked;
  bool manager_takes = true;
  tidex_lib::shell::HistoryFiles files{
      os, state, worker,
      [this](const fs::path& entry, const fs::path& folder, std::function<void(bool)> done) {
        asked.push_back({entry, folder});
        done(manager_takes);
      }};
};

TEST_F(HistoryRowShown, ARowIsShownWhereTheProgramsRecordSaysItWent) {
  file("a.txt");
  file("b.txt");
  ASSERT_EQ(tidex_lib::commands::organize_files(os, *state, "◇", {}), 2u);
  const std::uint64_t batch = 1;  // the first record of the run
  const fs::path folder = desktop_path() / "◇TXT";
  EXPECT_EQ(show_row(batch, 0), CallResult(std::string("null")));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].folder, folder);
  EXPECT_EQ(asked[0].entry.parent_path(), folder);
  EXPECT_TRUE(fs::exists(asked[0].entry));

  // The entry is gone from there: its folder opens instead.
  const auto place = tidex_lib::commands::history_row_place(state->history, batch, 1);
  ASSERT_TRUE(place);
  fs::remove(place->entry);
  EXPECT_EQ(show_row(batch, 1), CallResult(std::string("null")));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[1].entry.empty());
  EXPECT_EQ(asked[1].folder, folder);

  // Nothing took it: the reply says so.
  manager_takes = false;
  EXPECT_EQ(show_row(batch, 1),
            CallResult(std::unexpected("no file manager showed " +
                                       tidex_lib::commands::path_text(folder))));
}

TEST_F(HistoryRowShown, ARowTheHistoryDoesNotKeepIsRefused) {
  file("a.txt");
  ASSERT_EQ(tidex_lib::commands::organize_files(os, *state, "◇", {}), 1u);
  EXPECT_EQ(show_row(1, 1),
            CallResult(std::unexpected(std::string(
                "invalid args `index` for command `files:show`: no row 1 in the history's record "
                "1"))));
  EXPECT_EQ(show_row(2, 0),
            CallResult(std::unexpected(tidex_lib::shell::history_row_missing(2, 0))));
  // Undone: the record is gone.
  ASSERT_TRUE(tidex_lib::commands::undo_last_operation(os, *state));
  EXPECT_EQ(show_row(1, 0),
            CallResult(std::unexpected(tidex_lib::shell::history_row_missing(1, 0))));
  EXPECT_TRUE(asked.empty());
}

TEST_F(HistoryRowShown, ADeletionShowsTheFolderItStoodIn) {
  ASSERT_TRUE(QDir().mkpath(desktop + "/新しいフォルダー"));
  tidex_lib::state::DeletionBatch deleted;
  ASSERT_EQ(tidex_lib::commands::delete_new_folders(os, {}, tidex_lib::unwatched_run(), nullptr,
                                                    &deleted),
            1u);
  const std::uint64_t batch = *state->history.append(std::move(deleted));
  EXPECT_EQ(show_row(batch, 0), CallResult(std::string("null")));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].entry.empty());
  EXPECT_EQ(asked[0].folder, desktop_path());
}

// The facility's arguments decode as a command's; the page never sends a path.
TEST(FilesShowFacility, DecodesItsArgumentsAndNamesTheRowItCannotShow) {
  tidex_lib::shell::ColorScheme scheme;
  tidex_lib::shell::PageJournal journal;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
  tidex_lib::shell::ShellFacilities shell(
      [] { return nullptr; }, scheme, journal, [] {}, {}, {},
      [&rows](std::uint64_t batch, std::uint64_t index, tidex_lib::shell::Facilities::Reply reply) {
        rows.emplace_back(batch, index);
        reply(std::string("null"));
      });
  std::vector<CallResult> answers;
  const auto record = [&answers](CallResult result) { answers.push_back(std::move(result)); };
  ASSERT_TRUE(shell.handle("files:show", R"({"batch":3,"index":7,"path":"/etc"})", record));
  ASSERT_TRUE(shell.handle("files:show", R"({"batch":3})", record));
  ASSERT_TRUE(shell.handle("files:show", R"({"batch":-3,"index":0})", record));
  EXPECT_EQ(rows, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 7}}));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], CallResult(std::string("null")));
  EXPECT_EQ(answers[1], CallResult(std::unexpected(std::string(
                            "invalid args `index` for command `files:show`: command files:show "
                            "missing required key index"))));
  EXPECT_EQ(answers[2], CallResult(std::unexpected(std::string(
                            "invalid args `batch` for command `files:show`: invalid type: integer "
                            "`-3`, expected a count"))));

  // Without the program's history behind it, every row is one it cannot show.
  tidex_lib::shell::ShellFacilities bare([] { return nullptr; }, scheme, journal, [] {});
  answers.clear();
  ASSERT_TRUE(bare.handle("files:show", R"({"batch":1,"index":0})", record));
  EXPECT_EQ(answers.at(0),
            CallResult(std::unexpected(tidex_lib::shell::history_row_missing(1, 0))));
}

}  // namespace

#include "file_manager_test.moc"
