#include "test_support.hpp"

#include "platform/names.hpp"

namespace tidex_test {
namespace {

using tidex_lib::platform::DirEntry;
using tidex_lib::platform::Listing;
using tidex_lib::platform::OsResult;

// A listing that fails after a number of entries.
class FailingListing : public Listing {
 public:
  FailingListing(std::unique_ptr<Listing> inner, int after, int code)
      : inner_(std::move(inner)), left_(after), code_(code) {}
  OsResult<std::optional<DirEntry>> next() override {
    if (left_-- <= 0) {
      return std::unexpected(tidex_lib::platform::OsError(code_));
    }
    return inner_->next();
  }

 private:
  std::unique_ptr<Listing> inner_;
  int left_;
  int code_;
};

}  // namespace

bool operator==(const tidex_lib::CommandError& error, const Failure& expected) {
  const std::optional<int> code =
      error.os ? std::optional<int>(error.os->code) : std::optional<int>();
  return error.kind == expected.kind && code == expected.code &&
         (!expected.path || error.path == *expected.path) &&
         (!expected.destination || error.destination == *expected.destination);
}

std::ostream& operator<<(std::ostream& out, const Failure& expected) {
  out << tidex_lib::kind_name(expected.kind);
  if (expected.code) {
    out << " (os error " << *expected.code << ")";
  }
  if (expected.path) {
    out << " " << text_of(*expected.path);
  }
  if (expected.destination) {
    out << " -> " << text_of(*expected.destination);
  }
  return out;
}

Failure failed(tidex_lib::CommandError::Kind kind, const Fault& fault,
               std::optional<fs::path> path) {
  return Failure{kind, fault.code, std::move(path)};
}

std::string text_of(const fs::path& path) {
  return tidex_lib::commands::path_text(path);
}

std::optional<fs::path> FaultyPlatform::desktop_path() {
  if (no_desktop_) {
    return std::nullopt;
  }
  return SystemPlatform::desktop_path();
}

OsResult<std::unique_ptr<Listing>> FaultyPlatform::list(const fs::path& folder) {
  if (open_folder_ && folder == *open_folder_) {
    return std::unexpected(OsError(open_code_));
  }
  auto listing = SystemPlatform::list(folder);
  if (listing && listing_folder_ && folder == *listing_folder_) {
    return std::make_unique<FailingListing>(std::move(*listing), listing_after_, listing_code_);
  }
  return listing;
}

OsResult<void> FaultyPlatform::rename_no_replace(const fs::path& from, const fs::path& to) {
  if (++renames_ == fail_rename_at_) {
    return std::unexpected(OsError(rename_code_));
  }
  return SystemPlatform::rename_no_replace(from, to);
}

OsResult<void> FaultyPlatform::create_folder(const fs::path& path) {
  if (create_path_ && path == *create_path_) {
    return std::unexpected(OsError(create_code_));
  }
  return SystemPlatform::create_folder(path);
}

OsResult<void> FaultyPlatform::create_folders(const fs::path& path) {
  if (create_path_ && path == *create_path_) {
    return std::unexpected(OsError(create_code_));
  }
  return SystemPlatform::create_folders(path);
}

OsResult<void> FaultyPlatform::remove_file(const fs::path& path) {
  if (remove_path_ && path == *remove_path_) {
    return std::unexpected(OsError(remove_code_));
  }
  return SystemPlatform::remove_file(path);
}

OsResult<void> FaultyPlatform::remove_folder(const fs::path& path) {
  if (remove_path_ && path == *remove_path_) {
    return std::unexpected(OsError(remove_code_));
  }
  return SystemPlatform::remove_folder(path);
}

FaultyPlatform::Clock::time_point FaultyPlatform::now() {
  return clock_ ? clock_() : SystemPlatform::now();
}

void FaultyPlatform::wait(std::chrono::microseconds duration) {
  ++waits_;
  SystemPlatform::wait(duration);
}

std::optional<std::size_t> FaultyPlatform::name_limit(const fs::path& folder) {
  return name_limit_ ? name_limit_ : SystemPlatform::name_limit(folder);
}

OsResult<tidex_lib::platform::EmptiedTrash> FaultyPlatform::empty_trash(
    tidex_lib::RunContext& run) {
  return trash_report_ ? *trash_report_ : SystemPlatform::empty_trash(run);
}

}  // namespace tidex_test

namespace tidex_lib {

std::ostream& operator<<(std::ostream& out, const CommandError& error) {
  out << kind_name(error.kind);
  if (error.os) {
    out << " (os error " << error.os->code << ")";
  }
  if (!error.path.empty()) {
    out << " " << tidex_test::text_of(error.path);
  }
  if (!error.destination.empty()) {
    out << " -> " << tidex_test::text_of(error.destination);
  }
  if (error.argument) {
    out << " `" << error.argument->key << "` of `" << error.argument->command
        << "`: " << error.argument->reason;
  }
  return out;
}

}  // namespace tidex_lib
