// The in-memory platform answers as the Linux layer does: the same calls on
// the same tree give the same results and leave the same tree.
#include "support/memory_platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.hpp"

namespace tidex_test {
namespace {

using tidex_lib::platform::EntryKind;
using tidex_lib::platform::Platform;

// One call, written relative to the Desktop, and what it returned.
std::string run(Platform& os, const fs::path& desktop, const std::string& op, const std::string& a,
                const std::string& b) {
  const auto outcome = [](const auto& result) {
    return result ? std::string("ok") : "errno " + std::to_string(result.error().code);
  };
  if (op == "rename") {
    return outcome(os.rename_no_replace(desktop / a, desktop / b));
  }
  // The calls relative to the open Desktop: "target" opens (creating) the
  // target folder a, "target?" only opens it, "moveto" renames a into the
  // target folder b (not created).
  if (op == "open") {
    return outcome(os.open_folder(desktop / a));
  }
  if (op == "target" || op == "target?" || op == "moveto") {
    auto folder = os.open_folder(desktop);
    if (!folder) {
      return outcome(folder);
    }
    const auto refusal = [&](const auto& result) {
      if (!result && tidex_lib::platform::is_refused_target(result.error().kind)) {
        return "refused " + std::to_string(static_cast<int>(result.error().kind));
      }
      return outcome(result);
    };
    auto target =
        os.open_target_folder(**folder, fs::path(op == "moveto" ? b : a).native(), op == "target");
    if (op != "moveto" || !target) {
      return refusal(target);
    }
    return outcome(os.rename_at(**folder, fs::path(a).native(), **target, fs::path(a).native()));
  }
  if (op == "mkdir") {
    return outcome(os.create_folder(desktop / a));
  }
  if (op == "mkdirs") {
    return outcome(os.create_folders(desktop / a));
  }
  if (op == "rm") {
    return outcome(os.remove_file(desktop / a));
  }
  if (op == "rmdir") {
    return outcome(os.remove_folder(desktop / a));
  }
  if (op == "same") {
    const auto same = os.same_file(desktop / a, desktop / b);
    return same ? (*same ? "same" : "different") : outcome(same);
  }
  if (op == "limit") {
    const auto limit = os.name_limit(desktop / a);
    return limit ? std::to_string(*limit) : "none";
  }
  if (op == "exists") {
    return os.entry_exists(desktop / a) ? "yes" : "no";
  }
  if (op == "kind") {
    const auto attributes = os.attributes(desktop / a);
    if (!attributes) {
      return outcome(attributes);
    }
    return attributes->kind == EntryKind::kFolder ? "folder" : "file";
  }
  // "list": the sorted names and, where the listing knows it, the kind.
  auto listing = os.list(desktop / a);
  if (!listing) {
    return outcome(listing);
  }
  std::vector<std::string> names;
  while (auto entry = (*listing)->next()) {
    if (!*entry) {
      break;
    }
    const auto& kind = (*entry)->kind;
    names.push_back((*entry)->name + (!kind ? "?" : *kind == EntryKind::kFolder ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) {
    text += name + " ";
  }
  return text;
}

TEST(MemoryPlatform, AnswersAsTheLinuxLayerDoes) {
  struct Step {
    const char* op;
    const char* a;
    const char* b;
  };
  const std::string longest(255, 'n');
  const std::string too_long(256, 'n');
  const std::string below_too_long = too_long + "/x";
  const std::vector<Step> steps = {
      {"same", "a.txt", "to-file"},
      {"same", "a.txt", "b.txt"},
      {"same", "to-folder", "real"},
      {"same", "a.txt", "dangling"},
      {"limit", "", ""},
      {"limit", "missing", ""},
      {"mkdir", longest.c_str(), ""},
      {"mkdir", too_long.c_str(), ""},
      {"rename", "b.txt", too_long.c_str()},
      {"kind", below_too_long.c_str(), ""},
      {"rmdir", longest.c_str(), ""},
      {"list", "", ""},
      {"kind", "a.txt", ""},
      {"kind", "to-file", ""},
      {"kind", "to-folder", ""},
      {"kind", "dangling", ""},
      {"kind", "loop", ""},
      {"list", "loop", ""},
      {"rm", "loop", ""},  // a tree with a loop cannot be compared
      {"kind", "to-folder/inner.txt", ""},
      {"kind", "a.txt/x", ""},
      {"kind", "sub/../a.txt", ""},
      {"kind", "missing", ""},
      {"exists", "dangling", ""},
      {"exists", "missing", ""},
      {"list", "to-folder", ""},
      {"list", "a.txt", ""},
      {"list", "missing", ""},
      {"rename", "a.txt", "b.txt"},  // taken
      {"rename", "a.txt", "dangling"},
      {"rename", "missing", "x"},
      {"rename", "a.txt", "nowhere/a.txt"},
      {"rename", "a.txt", "b.txt/a.txt"},
      {"rename", "sub", "sub/deeper/sub"},
      {"rename", "sub", "sub/moved"},
      {"rename", "a.txt", "sub/a.txt"},
      {"rename", "to-folder", "sub/link"},
      {"mkdir", "sub", ""},
      {"mkdir", "b.txt", ""},
      {"mkdir", "new/inner", ""},
      {"mkdir", "new", ""},
      {"mkdirs", "p/q/r", ""},
      {"mkdirs", "b.txt/q", ""},
      {"mkdirs", "to-folder/made", ""},
      {"rm", "sub", ""},
      {"rm", "missing", ""},
      {"rm", "dangling", ""},
      {"rm", "to-file", ""},
      {"rmdir", "sub", ""},
      {"rmdir", "b.txt", ""},
      {"rmdir", "new", ""},
      {"rmdir", "sub/link", ""},
      {"rmdir", "missing", ""},
      {"list", "sub", ""},
      {"list", "", ""},
      {"list", "", ""},
  };

  // The same tree on disk and in memory.
  TempHome home;
  home.file("a.txt", "A");
  home.file("b.txt", "B");
  home.file("sub/deeper/c.txt", "C");
  home.file("real/inner.txt", "I");
  fs::create_symlink("a.txt", home.desktop() / "to-file");
  fs::create_symlink("real", home.desktop() / "to-folder");
  fs::create_symlink("gone", home.desktop() / "dangling");
  fs::create_symlink("loop", home.desktop() / "loop");
  TestSystemPlatform linux_layer;

  MemoryPlatform memory("/home/u/Desktop");
  const fs::path desktop = "/home/u/Desktop";
  memory.add_file(desktop / "a.txt", "A");
  memory.add_file(desktop / "b.txt", "B");
  memory.add_file(desktop / "sub/deeper/c.txt", "C");
  memory.add_file(desktop / "real/inner.txt", "I");
  memory.add_link(desktop / "to-file", "a.txt");
  memory.add_link(desktop / "to-folder", "real");
  memory.add_link(desktop / "dangling", "gone");
  memory.add_link(desktop / "loop", "loop");

  for (const Step& step : steps) {
    EXPECT_EQ(run(memory, desktop, step.op, step.a, step.b),
              run(linux_layer, home.desktop(), step.op, step.a, step.b))
        << step.op << " " << step.a << " " << step.b;
  }
  EXPECT_EQ(memory.snapshot(desktop), snapshot(home.desktop()));
}

// The calls relative to open folders, on links, files and folders at the
// target's name.
TEST(MemoryPlatform, RelativeCallsAnswerAsTheLinuxLayerDoes) {
  struct Step {
    const char* op;
    const char* a;
    const char* b;
  };
  const std::vector<Step> steps = {
      {"open", "", ""},
      {"open", "to-folder", ""},
      {"open", "a.txt", ""},
      {"open", "missing", ""},
      {"open", "dangling", ""},
      {"target", "to-folder", ""},
      {"target", "to-file", ""},
      {"target", "dangling", ""},
      {"target", "loop", ""},
      {"target", "a.txt", ""},
      {"target", "real", ""},
      {"target", "made", ""},
      {"target?", "missing", ""},
      {"target?", "made", ""},
      {"moveto", "b.txt", "to-folder"},
      {"moveto", "b.txt", "missing"},
      {"moveto", "missing", "real"},
      {"moveto", "to-file", "made"},
      {"moveto", "b.txt", "made"},
      {"moveto", "made", "made"},
      {"list", "", ""},
      {"list", "made", ""},
  };
  TempHome home;
  home.file("a.txt", "A");
  home.file("b.txt", "B");
  home.file("real/inner.txt", "I");
  fs::create_symlink("a.txt", home.desktop() / "to-file");
  fs::create_symlink("real", home.desktop() / "to-folder");
  fs::create_symlink("gone", home.desktop() / "dangling");
  fs::create_symlink("loop", home.desktop() / "loop");
  TestSystemPlatform linux_layer;

  MemoryPlatform memory("/home/u/Desktop");
  const fs::path desktop = "/home/u/Desktop";
  memory.add_file(desktop / "a.txt", "A");
  memory.add_file(desktop / "b.txt", "B");
  memory.add_file(desktop / "real/inner.txt", "I");
  memory.add_link(desktop / "to-file", "a.txt");
  memory.add_link(desktop / "to-folder", "real");
  memory.add_link(desktop / "dangling", "gone");
  memory.add_link(desktop / "loop", "loop");

  for (const Step& step : steps) {
    EXPECT_EQ(run(memory, desktop, step.op, step.a, step.b),
              run(linux_layer, home.desktop(), step.op, step.a, step.b))
        << step.op << " " << step.a << " " << step.b;
  }
  EXPECT_EQ(memory.snapshot(desktop), snapshot(home.desktop()));
}

TEST(MemoryPlatform, ListingOrderClockAndTrash) {
  MemoryPlatform os;
  const fs::path desktop = *os.desktop_path();
  for (const char* name : {"b", "c", "a"}) {
    os.add_file(desktop / name);
  }
  const auto listed = [&] { return run(os, desktop, "list", "", ""); };
  const auto order = [&] {
    std::string text;
    auto listing = os.list(desktop);
    while (auto entry = (*listing)->next()) {
      if (!*entry) {
        break;
      }
      text += (*entry)->name;
    }
    return text;
  };
  EXPECT_EQ(order(), "bca");  // arrival order
  ASSERT_TRUE(os.rename_no_replace(desktop / "b", desktop / "d"));
  EXPECT_EQ(order(), "cad");
  os.set_listing_order([](const fs::path&, std::vector<std::string> names) {
    std::sort(names.rbegin(), names.rend());
    return names;
  });
  EXPECT_EQ(order(), "dca");
  EXPECT_EQ(listed(), "a c d ");

  // The clock moves on at every reading.
  const auto first = os.now();
  EXPECT_EQ(os.now() - first, std::chrono::milliseconds(1));
  const auto day = os.local_date(first);
  EXPECT_EQ(day.year * 10000 + day.month * 100 + day.day, 20240501);
  EXPECT_EQ(first - os.start_of_local_day(first), std::chrono::hours(9));

  os.add_file("/home/user/.local/share/Trash/files/old.txt", "12345");
  os.add_file("/home/user/.local/share/Trash/files/dir/more", "678");
  os.add_link("/home/user/.local/share/Trash/files/link", "/home/user/Desktop");
  EXPECT_EQ(os.empty_trash(tidex_lib::unwatched_run())->bytes, 5u + 3u + 18u);
  EXPECT_TRUE(os.snapshot("/home/user/.local/share/Trash/files").empty());
  EXPECT_EQ(os.snapshot(desktop).size(), 3u);  // the link's target stayed
}

}  // namespace
}  // namespace tidex_test
