// Emptying the recycle bin: reading the byte count that a helper program
// printed, the command's answers to what the platform reports, and on
// Windows the recycle-bin script through a fake powershell.exe.
#include "core/commands/recycle_bin.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#ifdef _WIN32
#include "windows_test_support.hpp"
#endif

namespace tidex_lib::commands {
namespace {

using tidex_test::Failure;
using tidex_test::FaultPlatform;
using tidex_test::TempHome;
using tidex_test::TestSystemPlatform;
using Kind = CommandError::Kind;
namespace fs = std::filesystem;

TEST(RecycleBinOutput, ParsesOnlyPlainUnsignedNumbers) {
  struct Case {
    std::string output;
    std::uint64_t value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"  1234\r\n", 1234},
      {"+42", 42},
      {"\u3000\u00a07\u2028", 7},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 0},
      {"99999999999999999999", 0},
      {"-5", 0},
      {"12.5", 0},
      {"1e3", 0},
      {"", 0},
      {"12\n13", 0},
      {"abc", 0},
      {"+", 0},
      {"\xFF"
       "5",
       0},
      {"１２", 0},  // full-width digits are not digits here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_recycle_bin_output(c.output), c.value) << c.output;
  }
}

// What the platform reports, as the command answers it.
TEST(RecycleBin, AnswersWhatThePlatformReports) {
  struct Case {
    std::string what;
    platform::OsResult<platform::EmptiedTrash> report;
    std::expected<std::uint64_t, Failure> answer;
  };
  const std::vector<Case> cases = {
      {"bytes measured", platform::EmptiedTrash{1234, "99"}, 1234u},
      {"measured nothing", platform::EmptiedTrash{0, {}}, 0u},
      {"a helper's output", platform::EmptiedTrash{std::nullopt, "+42\r\n"}, 42u},
      {"a helper's odd output", platform::EmptiedTrash{std::nullopt, "-5"}, 0u},
      {"no helper program",
       std::unexpected(
           platform::OsError(tidex_test::kNotFound.code, platform::ErrorKind::kProgramNotFound)),
       std::unexpected(Failure{Kind::kProgramNotFound, tidex_test::kNotFound.code})},
      {"a helper that cannot start",
       std::unexpected(platform::OsError(tidex_test::kAccessDenied.code)),
       std::unexpected(tidex_test::failed(Kind::kPermissionDenied, tidex_test::kAccessDenied))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSystemPlatform os;
    FaultPlatform faulty(os);
    if (c.report) {
      os.answer_empty_trash(*c.report);
    } else {
      faulty.fail({FaultPlatform::Call::kEmptyTrash}, c.report.error());
    }
    const Result<std::uint64_t> answer = empty_recycle_bin(faulty);
    ASSERT_EQ(answer.has_value(), c.answer.has_value());
    if (answer) {
      EXPECT_EQ(*answer, *c.answer);
    } else {
      EXPECT_EQ(answer.error(), c.answer.error());
    }
  }
}

#ifdef _WIN32
// The real layer runs "powershell -Command SCRIPT"; the suite's fake
// powershell.exe, first on PATH, prints what TIDEX_FAKE_POWERSHELL_PRINT
// says (nothing when unset) and empties nothing.
class PowerShellRecycleBin : public ::testing::Test {
 protected:
  static std::wstring fake_folder() {
    return (tidex_windows_test::test_program_folder() / "fake-powershell").wstring();
  }

  tidex_windows_test::ScopedEnvironment path_{L"PATH", fake_folder()};
  tidex_windows_test::ScopedEnvironment print_{L"TIDEX_FAKE_POWERSHELL_PRINT", std::nullopt};
  TestSystemPlatform os;
};

TEST_F(PowerShellRecycleBin, ReadsTheNumberPowerShellPrints) {
  const std::vector<std::pair<std::optional<std::wstring>, std::uint64_t>> cases = {
      {L"0", 0},
      {L"+42", 42},
      {L"  1234\r\n", 1234},
      {L"-5", 0},
      {L"12.5", 0},
      {L"18446744073709551615\r\n", 18446744073709551615u},
      {L"18446744073709551616", 0},
      {L"", 0},
      {std::nullopt, 0},  // prints nothing at all
  };
  for (const auto& [printed, bytes] : cases) {
    tidex_windows_test::ScopedEnvironment print(L"TIDEX_FAKE_POWERSHELL_PRINT", printed);
    auto emptied = empty_recycle_bin(os);
    ASSERT_TRUE(emptied) << emptied.error();
    EXPECT_EQ(*emptied, bytes);
  }
}

TEST_F(PowerShellRecycleBin, WithoutPowerShellOnThePathTheProgramIsNotFound) {
  TempHome home;
  tidex_windows_test::ScopedEnvironment path(L"PATH", home.home().wstring());
  const Result<std::uint64_t> emptied = empty_recycle_bin(os);
  ASSERT_FALSE(emptied);
  EXPECT_EQ(emptied.error().kind, Kind::kProgramNotFound);
}
#endif

}  // namespace
}  // namespace tidex_lib::commands
