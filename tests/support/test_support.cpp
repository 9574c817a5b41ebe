/*
 * Compares command errors with the failures a test expects, prints both for test messages, and
 * puts fixed answers in front of the real platform layer. A test builds a Failure, directly or
 * through failed(), and operator== checks an error against it, while the stream operators word
 * either side. Each TestSystemPlatform override looks at one stored setting and passes the call to
 * SystemPlatform when that setting is absent.
 */
#include "support/test_support.hpp"

#include "platform/names.hpp"

namespace tidex_test {

bool operator==(const tidex_lib::CommandError& error, const Failure& expected) {
  // An error without a system error gives an empty code, which equals an empty expected code; 28
  // against empty is a mismatch.
  const std::optional<int> code =
      error.os ? std::optional<int>(error.os->code) : std::optional<int>();
  return error.kind == expected.kind && code == expected.code &&
         (!expected.path || error.path == *expected.path) &&
         (!expected.destination || error.destination == *expected.destination);
}

// Compares the system error's kind, not its number, so one expectation serves both platforms. An
// error that carries no system error does not pass.
testing::AssertionResult refuses(const tidex_lib::CommandError& error, const fs::path& path,
                                 tidex_lib::platform::ErrorKind why) {
  if (error.kind == tidex_lib::CommandError::Kind::kRefusedTarget && error.path == path &&
      error.os && error.os->kind == why) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "got " << error << ", not the refusal of " << text_of(path)
                                     << " (kind " << static_cast<int>(why) << ")";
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

std::optional<fs::path> TestSystemPlatform::desktop_path() {
  if (no_desktop_) {
    return std::nullopt;
  }
  return SystemPlatform::desktop_path();
}

TestSystemPlatform::Clock::time_point TestSystemPlatform::now() {
  return clock_ ? clock_() : SystemPlatform::now();
}

std::optional<std::size_t> TestSystemPlatform::name_limit(const fs::path& folder) {
  // Tests whether a limit was set, not its value, so a limit of 0 is also answered.
  return name_limit_ ? name_limit_ : SystemPlatform::name_limit(folder);
}

tidex_lib::platform::OsResult<tidex_lib::platform::EmptiedTrash> TestSystemPlatform::empty_trash(
    tidex_lib::RunContext& run) {
  if (trash_report_) {
    // Returns a copy, so repeated calls give the same report.
    return *trash_report_;
  }
  return SystemPlatform::empty_trash(run);
}

}  // namespace tidex_test

namespace tidex_lib {

// Stands in CommandError's own namespace so that argument-dependent lookup finds it from inside
// gtest's printers.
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
