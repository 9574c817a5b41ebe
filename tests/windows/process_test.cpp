// Running PowerShell for the recycle bin: the command line, the captured
// output, and a missing program. A fake powershell.exe of this suite stands
// in for the real one; PATH is set per case so that the executable search
// finds the fake, or nothing.
#include <gtest/gtest.h>

#include <array>

#include "platform/windows/windows_platform.hpp"
#include "platform/windows/windows_process.hpp"
#include "platform/windows/windows_recycle_bin.hpp"
#include "platform/windows/windows_text.hpp"
#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

using tidex_windows_test::read_file;
using tidex_windows_test::ScopedEnvironment;
using tidex_windows_test::TempFolder;
using tidex_windows_test::test_program_folder;
namespace fs = std::filesystem;

TEST(CommandLine, QuotesArgumentsByTheSplittingRules) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"-Command", L"-Command"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"line\nfeed", L"\"line\nfeed\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\path\\", L"C:\\path\\"},              // no quotes needed: kept
      {L"C:\\my path\\", L"\"C:\\my path\\\\\""},  // the closing quote's backslash doubled
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},        // backslashes before a quote doubled
      {L"a\\b c", L"\"a\\b c\""},                  // other backslashes stay single
  };
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(quote_argument(argument), quoted);
  }
}

TEST(CommandLine, RecycleBinScriptTravelsAsOneQuotedArgument) {
  EXPECT_EQ(kRecycleBinScript.size(), 341u);
  EXPECT_EQ(kRecycleBinScript.find_first_of("\"\\\r\t"), std::string_view::npos);
  const std::wstring script(kRecycleBinScript.begin(), kRecycleBinScript.end());
  const std::array<std::wstring, 2> arguments = {L"-Command", script};
  EXPECT_EQ(command_line(L"powershell", arguments), L"powershell -Command \"" + script + L"\"");
}

// Puts the fake PowerShell first on PATH (or nothing at all) and records
// how it is started.
class FakePowerShell : public ::testing::Test {
 protected:
  static std::wstring fake_folder() {
    return (test_program_folder() / "fake-powershell").wstring();
  }

  // The fake's record: the raw command line, each argument, and "stdin=N".
  std::vector<std::string> record() const {
    std::vector<std::string> parts;
    const auto text = read_file(record_file_);
    if (!text) {
      return parts;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text->find('\0', start)) != std::string::npos; start = end + 1) {
      parts.push_back(text->substr(start, end - start));
    }
    return parts;
  }

  TempFolder temp_;
  fs::path record_file_ = temp_.path() / "record.bin";
  ScopedEnvironment path_{L"PATH", fake_folder()};
  ScopedEnvironment record_env_{L"TIDEX_FAKE_POWERSHELL_RECORD", record_file_.wstring()};
};

TEST_F(FakePowerShell, RunsTheScriptAsItsOnlyArgumentAndCapturesItsOutput) {
  ScopedEnvironment print(L"TIDEX_FAKE_POWERSHELL_PRINT", L"1234\r\n");
  auto output = run_recycle_bin_script();
  ASSERT_TRUE(output) << output.error().code;
  EXPECT_EQ(*output, "1234\r\n") << "standard output only, unread";

  const std::string script(kRecycleBinScript);
  const std::vector<std::string> expected = {"powershell -Command \"" + script + "\"", "powershell",
                                             "-Command", script, "stdin=0"};
  EXPECT_EQ(record(), expected);
}

TEST_F(FakePowerShell, CapturesLongOutputAndIgnoresTheExitStatus) {
  ScopedEnvironment print(L"TIDEX_FAKE_POWERSHELL_PRINT", L"0123456789");
  ScopedEnvironment repeat(L"TIDEX_FAKE_POWERSHELL_REPEAT", L"20000");
  ScopedEnvironment exit_code(L"TIDEX_FAKE_POWERSHELL_EXIT", L"3");
  auto output = run_recycle_bin_script();
  ASSERT_TRUE(output);
  EXPECT_EQ(output->size(), 200000u);
  EXPECT_EQ(output->substr(0, 20), "01234567890123456789");
}

TEST_F(FakePowerShell, GivesEachOutputUnread) {
  const std::vector<std::optional<std::wstring>> outputs = {
      L"+42", L"-5", L"18446744073709551616", L"", std::nullopt, L"\u25c7 7\r\n"};
  for (const auto& printed : outputs) {
    ScopedEnvironment print(L"TIDEX_FAKE_POWERSHELL_PRINT", printed);
    WindowsPlatform os;
    auto emptied = os.empty_trash(tidex_lib::unwatched_run());
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->bytes, std::nullopt) << "the layer measures nothing itself";
    EXPECT_EQ(emptied->helper_output, utf8_from_wide(printed.value_or(L"")));
  }
}

TEST_F(FakePowerShell, MissingProgramIsReportedAsNotFound) {
  TempFolder empty;
  ScopedEnvironment path(L"PATH", empty.path().wstring());
  auto output = run_recycle_bin_script();
  ASSERT_FALSE(output);
  EXPECT_TRUE(output.error().program_not_found) << output.error().code;

  WindowsPlatform os;
  auto emptied = os.empty_trash(tidex_lib::unwatched_run());
  ASSERT_FALSE(emptied);
  EXPECT_EQ(emptied.error().code, 2);
  EXPECT_EQ(emptied.error().kind, ErrorKind::kProgramNotFound);
  EXPECT_FALSE(fs::exists(record_file_)) << "nothing ran";
}

}  // namespace
}  // namespace tidex_lib::platform
