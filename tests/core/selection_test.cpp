// What the organising commands and their preview leave on the Desktop:
// shortcuts, the Desktop folder's own settings file, downloads in progress,
// lock files and the files beside them. On a temporary Desktop (here, and on
// Windows under wine) and, here, on a Desktop in memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/commands/in_use.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "support/test_support.hpp"
#ifndef _WIN32
#include "support/memory_platform.hpp"
#endif

namespace tidex_lib::commands {
namespace {

using tidex_test::name_path;
using tidex_test::names_in;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// One file of the Desktop and whether organising leaves it there, on Linux
// and on Windows.
struct Listed {
  std::string name;
  bool stays_on_linux;
  bool stays_on_windows;
};

const std::vector<Listed> kDesktop = {
    // Downloads in progress, whatever the case of their extension.
    {"movie.mkv.crdownload", true, true},
    {"big.iso.PART", true, true},
    {"setup.exe.partial", true, true},
    {"photo.jpg.download", true, true},
    {"song.mp3.opdownload", true, true},
    {"scratch.Tmp", true, true},
    {".part", true, true},
    // Lock files of open documents.
    {"~$report.docx", true, true},
    {".~lock.notes.odt#", true, true},
    // Files beside their own download or lock file, listed before it and
    // after it.
    {"a.pdf", true, true},
    {"a.pdf.part", true, true},
    {"b.pdf", true, true},
    {".~lock.b.pdf#", true, true},
    // Word's owner file holds the name, or the name less its first two
    // characters when the stem is longer than six.
    {"report.docx", true, true},
    {"document.docx", true, true},
    {"~$cument.docx", true, true},
    // Launchers are Linux's shortcuts; the Desktop folder's own settings.
    {"x.desktop", true, false},
    {"Shortcut.LNK", true, true},
    {"Site.url", true, true},
    {".directory", true, false},
    {"desktop.ini", false, true},
    {"Desktop.INI", false, true},
    // Only their own names count: names like them, and other hidden files,
    // are organised.
    {".hidden.txt", false, false},
    {"c.pdf", false, false},
    {"c.pdf.parts", false, false},
    {"tmp.txt", false, false},
    {"part", false, false},
    {"A.PDF", false, false},  // "a.pdf.part" is no download of it
    {".~lock.open", false, false},
    {"lock.b.pdf#", false, false},
    {"x.desktop.txt", false, false},
    {"directory", false, false},
    {"desktop.ini.bak", false, false},
};

// The names of kDesktop on this system (where names ignore case,
// Desktop.INI is desktop.ini and A.PDF is a.pdf), and those that stay.
Names desktop_names(bool staying) {
  Names names;
  for (const Listed& entry : kDesktop) {
    if (tidex_test::names_ignore_case() && (entry.name == "Desktop.INI" || entry.name == "A.PDF")) {
      continue;
    }
    const bool stays = kWindows ? entry.stays_on_windows : entry.stays_on_linux;
    if (!staying || stays) {
      names.insert(entry.name);
    }
  }
  return names;
}

// A Desktop holding kDesktop's files, all modified now, and a folder.
class Desk {
 public:
  virtual ~Desk() = default;
  virtual platform::Platform& os() = 0;
  // The names of the files left directly on the Desktop.
  virtual Names files_left() = 0;
};

class RealDesk final : public Desk {
 public:
  RealDesk() {
    for (const std::string& name : desktop_names(false)) {
      home_.file(name);
    }
    home_.folder("folder");
  }
  platform::Platform& os() override { return os_; }
  Names files_left() override {
    Names names;
    for (const std::string& name : names_in(home_.desktop())) {
      if (!fs::is_directory(home_.desktop() / name_path(name))) {
        names.insert(name);
      }
    }
    return names;
  }

 private:
  TempHome home_;
  TestSystemPlatform os_;
};

#ifndef _WIN32
class MemoryDesk final : public Desk {
 public:
  MemoryDesk() {
    for (const std::string& name : desktop_names(false)) {
      EXPECT_TRUE(os_.add_file(kFolder / name, name));
      EXPECT_TRUE(os_.set_modified(kFolder / name, os_.now()));
    }
    EXPECT_TRUE(os_.add_folder(kFolder / "folder"));
  }
  platform::Platform& os() override { return os_; }
  Names files_left() override {
    Names names;
    for (const auto& [path, what] : os_.snapshot(kFolder)) {
      if (path.find('/') == std::string::npos && what != "dir") {
        names.insert(path);
      }
    }
    return names;
  }

 private:
  inline static const fs::path kFolder = "/home/user/Desktop";
  tidex_test::MemoryPlatform os_{kFolder};
};
#endif

// One organising command or preview: the names it takes (moves, or lists).
struct Command {
  std::string name;
  std::function<Names(Desk&, state::AppState&)> take;
};

Names moved(Desk& desk, std::uint64_t count) {
  Names gone;
  const Names left = desk.files_left();
  for (const std::string& name : desktop_names(false)) {
    if (!left.contains(name)) {
      gone.insert(name);
    }
  }
  EXPECT_EQ(count, gone.size());
  return gone;
}

const std::vector<Command> kCommands = {
    {"organize_files",
     [](Desk& desk, state::AppState& state) {
       auto count = organize_files(desk.os(), state, "◇", {});
       EXPECT_TRUE(count) << count.error();
       return moved(desk, count.value_or(0));
     }},
    {"organize_today_files",
     [](Desk& desk, state::AppState& state) {
       auto count = organize_today_files(desk.os(), state, "▶", "today", {});
       EXPECT_TRUE(count) << count.error();
       return moved(desk, count.value_or(0));
     }},
    {"get_organization_preview",
     [](Desk& desk, state::AppState&) {
       Names names;
       auto items = get_organization_preview(desk.os(), "◇", {});
       EXPECT_TRUE(items) << items.error();
       for (const OrganizationPreviewItem& item :
            items.value_or(std::vector<OrganizationPreviewItem>{})) {
         names.insert(item.filename);
       }
       EXPECT_EQ(desk.files_left(), desktop_names(false));
       return names;
     }},
    {"get_organization_preview (reply)",
     [](Desk& desk, state::AppState& state) {
       Names names;
       auto reply = dispatch(desk.os(), state, "get_organization_preview",
                             R"({"prefix":"◇","excluded":[]})");
       EXPECT_TRUE(reply && *reply);
       if (reply && *reply) {
         for (const auto& item : nlohmann::json::parse(**reply)) {
           names.insert(item.at("filename").get<std::string>());
         }
       }
       return names;
     }},
};

void expect_selection(const std::function<std::unique_ptr<Desk>()>& make) {
  Names taken = desktop_names(false);
  for (const std::string& name : desktop_names(true)) {
    taken.erase(name);
  }
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::unique_ptr<Desk> desk = make();
    state::AppState state;
    EXPECT_EQ(command.take(*desk, state), taken);
  }
}

TEST(OrganisingPassesOver, ShortcutsSettingsAndFilesInUse) {
  expect_selection([] { return std::make_unique<RealDesk>(); });
}

#ifndef _WIN32
TEST(OrganisingPassesOver, ShortcutsSettingsAndFilesInUseInMemory) {
  expect_selection([] { return std::make_unique<MemoryDesk>(); });
}
#endif

TEST(InUseNames, InProgressNamesAndTheFilesTheyStandBeside) {
  struct Case {
    std::vector<std::string> listing;
    std::string name;
    bool in_use;
  };
  const std::vector<Case> cases = {
      {{}, "a.pdf", false},
      {{"a.pdf.part"}, "a.pdf", true},
      {{"a.pdf.PART"}, "a.pdf", true},
      {{"a.pdf.crdownload", "a.pdf.tmp"}, "a.pdf", true},
      {{"a.pdf.part"}, "A.PDF", false},
      {{"a.pdf.part"}, "a", false},
      {{".~lock.a.pdf#"}, "a.pdf", true},
      {{".~lock.a.pdf#"}, ".~lock.a.pdf", false},
      {{".~lock.#"}, "", false},
      {{".~lock.#"}, ".~lock.#", true},
      {{".part"}, "", false},
      {{"a.pdf.parts"}, "a.pdf", false},
      {{"a.pdf.part.txt"}, "a.pdf", false},
      {{"~$a.pdf"}, "~$a.pdf", true},
      {{"~$a.pdf"}, "a.pdf", true},
      {{"~$cument.docx"}, "document.docx", true},
      {{"~$cument.docx"}, "cument.docx", true},
      {{"~$cdef.docx"}, "abcdef.docx", false},
      {{"~$cdefg.docx"}, "abcdefg.docx", true},
      {{"~$書の最終版.docx"}, "報告書の最終版.docx", true},
      {{"~$の最終版.docx"}, "報告書の最終版.docx", false},
      {{"~$ocument"}, "document", false},
      {{"~$cument"}, "document", true},
      {{}, "~$", true},
      {{}, "x.download", true},
      {{}, "x.opdownload", true},
      {{}, "x.partial", true},
      {{}, "x.downloads", false},
      {{}, ".~lock.x", false},
  };
  for (const Case& c : cases) {
    InUseNames in_use;
    std::string listed;
    for (const std::string& name : c.listing) {
      in_use.saw(name_path(name).native());
      listed += name + " ";
    }
    EXPECT_EQ(in_use.contains(name_path(c.name).native()), c.in_use) << listed << "| " << c.name;
  }
}

}  // namespace
}  // namespace tidex_lib::commands
