// Times emptying a trash that holds one very deep folder tree and one wide
// one, against `du -sb` followed by `rm -rf` on identical trees, and prints
// the figures. Not a test: run it by hand.
//
//   tidex-trash-bench [--dir=FOLDER] [--wide=FILES] [DEPTH ...]
//     DEPTH    levels of the deep tree (default 30000)
//     --wide   files of the wide tree, 1000 per folder (default 100000)
//     --dir    where the temporary trashes are made (default /tmp)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_trash.hpp"

namespace {

namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `levels` nested folders below `top`, a 7-byte file at the bottom.
void make_deep(const fs::path& top, int levels) {
  fs::create_directories(top);
  int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < levels && folder >= 0; ++i) {
    ::mkdirat(folder, "d", 0755);
    const int child = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = child;
  }
  if (folder >= 0) {
    const int leaf = ::openat(folder, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (leaf >= 0 && ::write(leaf, "1234567", 7) == 7) {
      ::close(leaf);
    }
    ::close(folder);
  }
}

// `files` one-byte files, 1000 to a folder.
void make_wide(const fs::path& top, int files) {
  for (int i = 0; i < files; ++i) {
    const fs::path folder = top / ("f" + std::to_string(i / 1000));
    if (i % 1000 == 0) {
      fs::create_directories(folder);
    }
    const int fd =
        ::open((folder / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::write(fd, "x", 1) == 1) {
      ::close(fd);
    }
  }
}

double shell_seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
  }
  return seconds_since(start);
}

struct Figures {
  double tidex, tools;
  std::uint64_t bytes;
};

template <class Make>
Figures time_both(const fs::path& root, Make make) {
  const fs::path trash = root / "Trash";
  fs::create_directories(trash / "info");
  make(trash / "files/tree");
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  Figures f{};
  f.bytes = tidex_lib::platform::empty_trash_folder(trash).bytes;
  f.tidex = seconds_since(start);
  if (!fs::is_empty(trash / "files")) {
    std::fprintf(stderr, "the trash was not emptied\n");
  }
  make(root / "bare");
  ::sync();
  const std::string bare = "'" + (root / "bare").string() + "'";
  f.tools = shell_seconds("du -sb " + bare + " >/dev/null && rm -rf " + bare);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> depths;
  int wide = 100000;
  std::string base = "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--dir=")) {
      base = arg.substr(6);
    } else if (arg.starts_with("--wide=")) {
      wide = std::atoi(argv[i] + 7);
    } else {
      depths.push_back(std::atoi(argv[i]));
    }
  }
  if (depths.empty()) {
    depths = {30000};
  }
  std::string pattern = base + "/tidex-trash-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  std::printf("descriptor limit %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
  std::printf("%-22s %12s %10s %14s %7s\n", "tree", "bytes", "tidex s", "du + rm -rf s", "ratio");
  for (const int depth : depths) {
    const Figures f = time_both(root, [depth](const fs::path& top) { make_deep(top, depth); });
    std::printf("%-22s %12llu %10.3f %14.3f %7.2f\n", (std::to_string(depth) + " levels").c_str(),
                static_cast<unsigned long long>(f.bytes), f.tidex, f.tools, f.tidex / f.tools);
  }
  if (wide > 0) {
    const Figures f = time_both(root, [wide](const fs::path& top) { make_wide(top, wide); });
    std::printf("%-22s %12llu %10.3f %14.3f %7.2f\n", (std::to_string(wide) + " files").c_str(),
                static_cast<unsigned long long>(f.bytes), f.tidex, f.tools, f.tidex / f.tools);
  }
  fs::remove_all(root);
  return 0;
}
