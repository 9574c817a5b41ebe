// What stands at a target folder's name decides nothing about where files
// go: every command that moves (organise, today's files, classify, the
// automatic batches), and the previews of organise and classify, refuse a
// link, a file, another user's folder or a folder on another volume standing
// there, name it, and move nothing at all, on the in-memory platform and on
// the real file system alike.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/auto/desktop_watch.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/error_text.hpp"
#include "support/memory_platform.hpp"
#include "support/test_support.hpp"

namespace tidex_lib::commands {
namespace {

namespace fs = std::filesystem;
using platform::ErrorKind;
using tidex_test::MemoryPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;

// A home with a Desktop and a folder outside the Desktop, on one platform.
class World {
 public:
  virtual ~World() = default;
  virtual platform::Platform& os() = 0;
  virtual fs::path desktop() const = 0;
  // A folder outside the Desktop (another user's, a config folder).
  virtual fs::path outside() const = 0;
  virtual void file(const std::string& relative, const std::string& content) = 0;
  virtual void folder(const std::string& relative) = 0;
  virtual void link(const std::string& relative, const fs::path& target) = 0;
  // A folder at `relative` owned by another user; false when this world
  // cannot make one.
  virtual bool foreign_folder(const std::string& relative) = 0;
  // A folder at `relative` on another volume; false when this world cannot
  // make one.
  virtual bool other_volume_folder(const std::string& relative) = 0;
  // Everything below the home, links not followed.
  virtual std::map<std::string, std::string> tree() const = 0;
};

class MemoryWorld final : public World {
 public:
  MemoryWorld() { memory_.add_folder(outside()); }
  platform::Platform& os() override { return memory_; }
  fs::path desktop() const override { return "/home/user/Desktop"; }
  fs::path outside() const override { return "/home/user/.ssh"; }
  void file(const std::string& relative, const std::string& content) override {
    ASSERT_TRUE(memory_.add_file(desktop() / relative, content));
  }
  void folder(const std::string& relative) override {
    ASSERT_TRUE(memory_.add_folder(desktop() / relative));
  }
  void link(const std::string& relative, const fs::path& target) override {
    ASSERT_TRUE(memory_.add_link(desktop() / relative, target.string()));
  }
  bool foreign_folder(const std::string& relative) override {
    return memory_.add_folder(desktop() / relative) &&
           memory_.set_owner(desktop() / relative, 2000);
  }
  bool other_volume_folder(const std::string& relative) override {
    return memory_.add_folder(desktop() / relative) && memory_.set_device(desktop() / relative, 9);
  }
  std::map<std::string, std::string> tree() const override { return memory_.snapshot("/home"); }

 private:
  MemoryPlatform memory_;
};

class DiskWorld final : public World {
 public:
  DiskWorld() { fs::create_directories(outside()); }
  ~DiskWorld() override {
    if (mounted_) {
      ::umount2(mounted_->c_str(), MNT_DETACH);
    }
  }
  platform::Platform& os() override { return os_; }
  fs::path desktop() const override { return home_.desktop(); }
  fs::path outside() const override { return home_.home() / ".ssh"; }
  void file(const std::string& relative, const std::string& content) override {
    home_.file(relative, content);
  }
  void folder(const std::string& relative) override { home_.folder(relative); }
  void link(const std::string& relative, const fs::path& target) override {
    fs::create_symlink(target, home_.at(relative));
  }
  bool foreign_folder(const std::string& relative) override {
    const fs::path folder = home_.folder(relative);
    // Only root can give a folder away; 65534 is nobody.
    return ::geteuid() == 0 && ::chown(folder.c_str(), 65534, 65534) == 0;
  }
  bool other_volume_folder(const std::string& relative) override {
    const fs::path folder = home_.folder(relative);
    if (::mount("tidex-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return false;
    }
    mounted_ = folder;
    return true;
  }
  std::map<std::string, std::string> tree() const override {
    return tidex_test::snapshot(home_.home());
  }

 private:
  TempHome home_;
  TestSystemPlatform os_;
  std::optional<fs::path> mounted_;
};

// What stands at the target's name.
struct Obstacle {
  const char* what;
  // Plants it at `target` (relative to the Desktop); false when the world
  // cannot make it (the case is skipped there).
  std::function<bool(World&, const std::string& target)> plant;
  ErrorKind why;
};

const std::vector<Obstacle>& obstacles() {
  static const std::vector<Obstacle> all = {
      {"a link out of the Desktop",
       [](World& w, const std::string& target) {
         w.link(target, w.outside());
         return true;
       },
       ErrorKind::kTargetIsLink},
      {"a relative link out of the Desktop",
       [](World& w, const std::string& target) {
         w.link(target, "../.ssh");
         return true;
       },
       ErrorKind::kTargetIsLink},
      {"a dangling link",
       [](World& w, const std::string& target) {
         w.link(target, w.outside() / "not-yet");
         return true;
       },
       ErrorKind::kTargetIsLink},
      {"a file",
       [](World& w, const std::string& target) {
         w.file(target, "in the way");
         return true;
       },
       ErrorKind::kTargetNotFolder},
      {"another user's folder",
       [](World& w, const std::string& target) { return w.foreign_folder(target); },
       ErrorKind::kTargetOtherOwner},
      {"a folder on another volume",
       [](World& w, const std::string& target) { return w.other_volume_folder(target); },
       ErrorKind::kTargetOtherVolume},
  };
  return all;
}

// A command that moves, the target its entries go to, and those entries.
struct Mover {
  const char* what;
  std::string target;
  std::function<void(World&)> plant;
  // Runs the command; its one failure (a batch's, for the automatic one).
  std::function<std::optional<CommandError>(World&, state::AppState&)> run;
};

template <class T>
std::optional<CommandError> failure_of(const Result<T>& result) {
  if (result) {
    return std::nullopt;
  }
  return result.error();
}

std::string today_target(platform::Platform& os) {
  return "▶" + date_tag(os.local_date(os.now())) + "-work";
}

const std::vector<CategoryRule> kRules = {{"Memo", {"txt"}}};

std::vector<Mover> movers(platform::Platform& os) {
  return {
      {"organize, an extension folder", "◇TXT", [](World& w) { w.file("a.txt", "secret"); },
       [](World& w, state::AppState& s) { return failure_of(organize_files(w.os(), s, "◇", {})); }},
      {"organize, the folder of names without an extension", "◇NO_EXTENSION",
       [](World& w) { w.file("authorized_keys", "ssh-ed25519 AAAA attacker"); },
       [](World& w, state::AppState& s) { return failure_of(organize_files(w.os(), s, "◇", {})); }},
      {"today's files", today_target(os), [](World& w) { w.file("a.txt", "today's"); },
       [](World& w, state::AppState& s) {
         return failure_of(organize_today_files(w.os(), s, "▶", "work", {}));
       }},
      {"classify, the folder of no category", "◇NoCategories",
       [](World& w) { w.file("plain/readme", "r"); },
       [](World& w, state::AppState& s) {
         return failure_of(classify_folders(w.os(), s, "◇", {}, kRules));
       }},
      {"classify, a category folder", "◇Memo", [](World& w) { w.file("notes/a.txt", "memo"); },
       [](World& w, state::AppState& s) {
         return failure_of(classify_folders(w.os(), s, "◇", {}, kRules));
       }},
      // The previews refuse what their runs would, without creating the
      // targets they look at.
      {"the organise preview, an extension folder", "◇TXT",
       [](World& w) { w.file("a.txt", "secret"); },
       [](World& w, state::AppState&) {
         return failure_of(get_organization_preview(w.os(), "◇", {}));
       }},
      {"the organise preview, the folder of names without an extension", "◇NO_EXTENSION",
       [](World& w) { w.file("authorized_keys", "ssh-ed25519 AAAA attacker"); },
       [](World& w, state::AppState&) {
         return failure_of(get_organization_preview(w.os(), "◇", {}));
       }},
      {"the classification preview, a category folder", "◇Memo",
       [](World& w) { w.file("notes/a.txt", "memo"); },
       [](World& w, state::AppState&) {
         return failure_of(get_classification_preview(w.os(), "◇", {}, kRules));
       }},
      {"an automatic batch", "◇PDF", [](World& w) { w.file("invoice.pdf", "pdf"); },
       [](World& w, state::AppState& s) -> std::optional<CommandError> {
         auto desktop = auto_organize::open_desktop(w.os());
         if (!desktop) {
           return desktop.error();
         }
         auto organized = auto_organize::organize_arrivals(w.os(), s, {"◇", {}}, *desktop,
                                                           {fs::path("invoice.pdf").native()});
         if (!organized) {
           return organized.error();
         }
         if (organized->moved != 0 || organized->failures.size() != 1) {
           ADD_FAILURE() << "moved " << organized->moved << ", failures "
                         << organized->failures.size();
           return std::nullopt;
         }
         return organized->failures.front();
       }},
  };
}

void refuses_every_obstacle(const std::function<std::unique_ptr<World>()>& make_world) {
  int skipped = 0;
  for (const Obstacle& obstacle : obstacles()) {
    auto probe = make_world();
    for (const Mover& mover : movers(probe->os())) {
      SCOPED_TRACE(std::string(mover.what) + ", " + obstacle.what);
      std::unique_ptr<World> world = make_world();
      mover.plant(*world);
      if (!obstacle.plant(*world, mover.target)) {
        ++skipped;
        continue;
      }
      const auto before = world->tree();
      state::AppState state;
      const std::optional<CommandError> failure = mover.run(*world, state);
      ASSERT_TRUE(failure.has_value());
      EXPECT_TRUE(tidex_test::refuses(*failure, world->desktop() / mover.target, obstacle.why));
      // Nothing moved anywhere: the entries stay on the Desktop and the
      // folder outside is as it was.
      EXPECT_EQ(world->tree(), before);
      EXPECT_EQ(state.history.size(), 0u);
      EXPECT_TRUE(error_text(*failure).starts_with("移動先にできません: " +
                                                   path_text(world->desktop() / mover.target)))
          << error_text(*failure);
    }
  }
  if (skipped > 0) {
    std::printf("%d cases skipped: this system cannot make their obstacle\n", skipped);
  }
}

TEST(TargetRefusal, InMemory) {
  refuses_every_obstacle([] { return std::make_unique<MemoryWorld>(); });
}

TEST(TargetRefusal, OnDisk) {
  refuses_every_obstacle([] { return std::make_unique<DiskWorld>(); });
}

// A target that is a real folder of the Desktop's owner is used, however
// it came to be there, and what the runs move stays below the Desktop.
TEST(TargetRefusal, RealFoldersAreUsedAndTheOutsideStaysEmpty) {
  for (auto make_world : std::vector<std::function<std::unique_ptr<World>()>>{
           [] { return std::make_unique<MemoryWorld>(); },
           [] { return std::make_unique<DiskWorld>(); }}) {
    std::unique_ptr<World> world = make_world();
    world->folder("◇TXT");
    world->file("a.txt", "A");
    world->file("b", "B");
    state::AppState state;
    ASSERT_EQ(*organize_files(world->os(), state, "◇", {}), 2u);
    for (const char* moved : {"◇TXT/a.txt", "◇NO_EXTENSION/b"}) {
      auto read = world->os().attributes(world->desktop() / moved);
      EXPECT_TRUE(read && read->kind == platform::EntryKind::kFile) << moved;
    }
    auto outside = world->os().list(world->outside());
    ASSERT_TRUE(outside);
    EXPECT_FALSE(*(*outside)->next());
  }
}

}  // namespace
}  // namespace tidex_lib::commands
