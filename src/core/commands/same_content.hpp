#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/run_context.hpp"
#include "platform/platform.hpp"

namespace tidex_lib::commands {

// What comparing a file with another one found.
struct ContentComparison {
  // The first file's size when it could be opened.
  std::optional<std::uint64_t> size;
  // Both opened, their sizes are equal and every byte matched.
  bool same = false;
  // The run was asked to stop before the comparison ended (`same` is false).
  bool stopped = false;
};

// Compares files byte for byte in large reads, stopping at the first
// difference; the buffers are made once and kept for every comparison.
class ContentComparer {
 public:
  // The size of one read from each file.
  static constexpr std::size_t kReadSize = std::size_t{1} << 20;

  ContentComparer();

  // Compares the file at `first` with the one at `second` (links followed).
  // Files of different sizes differ without a read; a file that cannot be
  // opened or read, or that is no regular file, counts as different. Asks
  // `run` between two reads whether to stop.
  ContentComparison compare(platform::Platform& os, const std::filesystem::path& first,
                            const std::filesystem::path& second, RunTracker& run);

 private:
  std::vector<std::byte> first_buffer_;
  std::vector<std::byte> second_buffer_;
};

}  // namespace tidex_lib::commands
