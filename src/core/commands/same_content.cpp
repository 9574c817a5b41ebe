#include "core/commands/same_content.hpp"

#include <cstring>
#include <span>

namespace tidex_lib::commands {
namespace {

// Fills `buffer` from `file` as far as the file goes: the bytes read, or
// nothing when a read failed.
std::optional<std::size_t> fill(platform::ReadableFile& file, std::span<std::byte> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    auto got = file.read(buffer.subspan(filled));
    if (!got) {
      return std::nullopt;
    }
    if (*got == 0) {
      break;
    }
    filled += *got;
  }
  return filled;
}

}  // namespace

ContentComparer::ContentComparer() : first_buffer_(kReadSize), second_buffer_(kReadSize) {}

ContentComparison ContentComparer::compare(platform::Platform& os,
                                           const std::filesystem::path& first,
                                           const std::filesystem::path& second, RunTracker& run) {
  ContentComparison found;
  auto a = os.open_for_reading(first);
  if (!a) {
    return found;
  }
  found.size = (*a)->size();
  auto b = os.open_for_reading(second);
  if (!b || (*b)->size() != *found.size) {
    return found;
  }
  // The sizes are those at opening: a file that grows or shrinks meanwhile
  // reads to a different length and so differs.
  while (true) {
    if (run.stop_here()) {
      found.stopped = true;
      return found;
    }
    const auto got_a = fill(**a, first_buffer_);
    const auto got_b = fill(**b, second_buffer_);
    if (!got_a || !got_b || *got_a != *got_b) {
      return found;
    }
    if (*got_a == 0) {
      found.same = true;
      return found;
    }
    if (std::memcmp(first_buffer_.data(), second_buffer_.data(), *got_a) != 0) {
      return found;
    }
  }
}

}  // namespace tidex_lib::commands
