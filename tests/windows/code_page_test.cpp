// tidex-cli's manifest: a program built with it runs with UTF-8 as its code
// page and receives "◇" as its UTF-8 bytes.
#include <gtest/gtest.h>

#include <array>

#include "platform/windows/windows_process.hpp"
#include "windows_test_support.hpp"

namespace tidex_lib::platform {
namespace {

TEST(CliManifest, ArgumentsArriveAsUtf8) {
  const std::wstring probe =
      (tidex_windows_test::test_program_folder() / "tidex-code-page-probe.exe").wstring();
  const std::array<std::wstring, 2> arguments = {L"\u25c7", L"{\"prefix\":\"\u25c7\"}"};
  auto output = run_capturing_output(probe, arguments);
  ASSERT_TRUE(output) << output.error().code;
  // 65001 is CP_UTF8; then ◇ (E2 97 87) alone and inside the JSON.
  EXPECT_EQ(*output, "65001\r\ne29787\r\n7b22707265666978223a22e29787227d\r\n");
}

}  // namespace
}  // namespace tidex_lib::platform
