// Times the duplicate preview's content comparison against a bare loop that
// reads the same pairs of files as cmp does (open both, read both in blocks,
// compare, stop at the first difference) and prints the figures. Not a test:
// `make bench` runs it.
//
//   tidex-compare-bench [--dir=FOLDER] [COPIES [MIB]]
//     COPIES   copies of one base file (default 200)
//     MIB      size of each file in MiB (default 4)
//     --dir    where the temporary Desktop is made (default /tmp)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/commands/duplicates.hpp"
#include "platform/linux/linux_platform.hpp"

namespace {

namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void write_file(const fs::path& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  for (std::size_t at = 0; at < data.size();) {
    const ssize_t wrote = ::write(fd, data.data() + at, data.size() - at);
    if (wrote <= 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    at += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
}

// Reads `fd` into `buffer` as far as it goes.
std::size_t fill(int fd, std::vector<char>& buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// What cmp does for one pair: true when the bytes are equal.
bool cmp_like(const fs::path& a, const fs::path& b, std::vector<char>& first,
              std::vector<char>& second) {
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  while (same) {
    const std::size_t got_a = fill(fa, first);
    const std::size_t got_b = fill(fb, second);
    if (got_a != got_b || std::memcmp(first.data(), second.data(), got_a) != 0) {
      same = false;
    } else if (got_a == 0) {
      break;
    }
  }
  if (fa >= 0) {
    ::close(fa);
  }
  if (fb >= 0) {
    ::close(fb);
  }
  return same;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = "/tmp";
  std::vector<std::size_t> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--dir=")) {
      root = arg.substr(6);
    } else {
      numbers.push_back(std::strtoull(arg.c_str(), nullptr, 10));
    }
  }
  const std::size_t copies = numbers.size() > 0 ? numbers[0] : 200;
  const std::size_t mib = numbers.size() > 1 ? numbers[1] : 4;

  const fs::path home = root / ("tidex-compare-bench-" + std::to_string(::getpid()));
  const fs::path desktop = home / "Desktop";
  fs::create_directories(desktop);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::unsetenv("XDG_DESKTOP_DIR");

  std::string data(mib << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  write_file(desktop / "base.bin", data);
  std::vector<fs::path> pairs;
  for (std::size_t i = 1; i <= copies; ++i) {
    const fs::path copy = desktop / ("base (" + std::to_string(i) + ").bin");
    write_file(copy, data);
    pairs.push_back(copy);
  }

  tidex_lib::platform::LinuxPlatform os([] { return std::vector<fs::path>{}; });
  // cmp reads in blocks of the file system's size (at least 64 KiB here);
  // both get the page cache warm first.
  std::vector<char> first(std::size_t{1} << 16);
  std::vector<char> second(std::size_t{1} << 16);
  for (const fs::path& copy : pairs) {
    cmp_like(copy, desktop / "base.bin", first, second);
  }

  std::vector<double> preview_times;
  std::vector<double> cmp_times;
  std::size_t same = 0;
  std::size_t cmp_same = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    auto items = tidex_lib::commands::preview_duplicate_files(os, {});
    preview_times.push_back(seconds_since(start));
    same =
        items
            ? static_cast<std::size_t>(std::count_if(
                  items->begin(), items->end(), [](const auto& item) { return item.same_content; }))
            : 0;
    start = std::chrono::steady_clock::now();
    cmp_same = 0;
    for (const fs::path& copy : pairs) {
      cmp_same += cmp_like(copy, desktop / "base.bin", first, second) ? 1 : 0;
    }
    cmp_times.push_back(seconds_since(start));
  }
  const double preview = median(preview_times);
  const double cmp = median(cmp_times);
  const double bytes = 2.0 * static_cast<double>(copies) * static_cast<double>(data.size());
  std::printf("content comparison: %zu copies of %zu MiB beside their base (%s), page cache warm\n",
              copies, mib, root.c_str());
  std::printf("  get_duplicate_preview   %8.1f ms  %6.2f GB/s  (%zu same)\n", preview * 1e3,
              bytes / preview / 1e9, same);
  std::printf("  cmp-like reads          %8.1f ms  %6.2f GB/s  (%zu same)\n", cmp * 1e3,
              bytes / cmp / 1e9, cmp_same);
  std::printf("  ratio                   %8.2f x\n", preview / cmp);
  fs::remove_all(home);
  return same == copies && cmp_same == copies ? 0 : 1;
}
