// What the history of moves costs: 1,000,000 files organised in waves of
// 100,000 on a real folder, every wave recorded in one history as the tray
// program keeps it, with the bytes per recorded move after each wave (the
// history's own count and the heap's growth), and the same waves through
// the automatic path with the history off, as tidex-cli watch runs them.
//
//   tidex-history-bench [--dir=/tmp] [WAVES [FILES_PER_WAVE]]
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/organize/organize.hpp"
#include "core/state/app_state.hpp"
#include "platform/linux/linux_platform.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensions[] = {"jpg", "pdf", "txt", "png", "docx", "zip", "mp4", "csv"};

// A name such as a camera or a browser gives: 24 to 30 bytes.
std::string file_name(std::size_t wave, std::size_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "IMG_2024%02zu%02zu_%06zu.%s", wave % 12 + 1, i % 28 + 1, i,
                kExtensions[i % std::size(kExtensions)]);
  return name;
}

void make_files(const fs::path& desktop, std::size_t wave, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int fd = ::open((desktop / file_name(wave, i)).c_str(),
                          O_CREAT | O_WRONLY | O_CLOEXEC | O_EXCL, 0644);
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

// What the wave moved, out of the way of the next wave's same names.
void clear_targets(const fs::path& desktop) {
  for (const auto& entry : fs::directory_iterator(desktop)) {
    fs::remove_all(entry.path());
  }
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = "/tmp";
  std::vector<std::size_t> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--dir=")) {
      base = arg.substr(6);
    } else {
      numbers.push_back(std::strtoull(argv[i], nullptr, 10));
    }
  }
  const std::size_t waves = numbers.size() > 0 ? numbers[0] : 10;
  const std::size_t per_wave = numbers.size() > 1 ? numbers[1] : 100000;

  std::string pattern = base + "/tidex-history-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const fs::path desktop = root / "Desktop";
  fs::create_directories(desktop);
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
  tidex_lib::platform::LinuxPlatform os([] { return std::vector<fs::path>{}; });

  std::printf("kept history (the tray program): one batch per wave\n");
  std::printf("%-6s %-10s %14s %12s %12s %10s\n", "wave", "moves", "history bytes", "bytes/move",
              "heap/move", "RSS MiB");
  tidex_lib::state::AppState kept;
  const std::size_t heap_before = heap_in_use();
  std::size_t moves = 0;
  double worst = 0;
  for (std::size_t wave = 0; wave < waves; ++wave) {
    make_files(desktop, wave, per_wave);
    auto moved = tidex_lib::commands::organize_files(os, kept, "◇", {});
    if (!moved || *moved != per_wave) {
      std::fprintf(stderr, "wave %zu: organize_files moved too few\n", wave + 1);
      return 1;
    }
    moves += *moved;
    clear_targets(desktop);
    const std::size_t bytes = kept.history.memory_bytes();
    const double per_move = static_cast<double>(bytes) / static_cast<double>(moves);
    worst = std::max(worst, per_move);
    std::printf("%-6zu %-10zu %14zu %12.1f %12.1f %10.1f\n", wave + 1, moves, bytes, per_move,
                static_cast<double>(heap_in_use() - heap_before) / static_cast<double>(moves),
                static_cast<double>(resident_kib()) / 1024.0);
    std::fflush(stdout);
  }
  std::printf("bytes per recorded move, at most: %.1f\n\n", worst);

  // The automatic path with the history off: nothing is kept, so the
  // process's memory stays where the first wave left it.
  std::printf("no history (tidex-cli watch): the same waves through the automatic path\n");
  std::printf("%-6s %-10s %14s %10s\n", "wave", "moves", "history bytes", "RSS MiB");
  tidex_lib::state::AppState unkept;
  unkept.history.keep(false);
  // The Desktop opened once, as a watch pins it.
  auto opened = os.open_folder(desktop);
  if (!opened) {
    std::fprintf(stderr, "cannot open %s\n", desktop.c_str());
    return 1;
  }
  const std::shared_ptr<const tidex_lib::platform::FolderHandle> pinned = std::move(*opened);
  moves = 0;
  for (std::size_t wave = 0; wave < waves; ++wave) {
    make_files(desktop, wave, per_wave);
    std::vector<tidex_lib::platform::NativeName> names;
    names.reserve(per_wave);
    for (std::size_t i = 0; i < per_wave; ++i) {
      names.push_back(file_name(wave, i));
    }
    auto organized = tidex_lib::commands::organize_named_files(
        os, unkept, pinned, "◇", {}, names, tidex_lib::state::BatchOrigin::kAutomatic);
    if (!organized || organized->moved != per_wave) {
      std::fprintf(stderr, "wave %zu: organize_named_files moved too few\n", wave + 1);
      return 1;
    }
    moves += organized->moved;
    clear_targets(desktop);
    std::printf("%-6zu %-10zu %14zu %10.1f\n", wave + 1, moves, unkept.history.memory_bytes(),
                static_cast<double>(resident_kib()) / 1024.0);
    std::fflush(stdout);
  }
  fs::remove_all(root);
  return 0;
}
