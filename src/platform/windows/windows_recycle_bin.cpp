#include "platform/windows/windows_recycle_bin.hpp"

#include <array>

namespace tidex_lib::platform {

std::expected<std::string, ProcessFailure> run_recycle_bin_script() {
  // The script is ASCII, so each byte is one UTF-16 unit.
  const std::array<std::wstring, 2> arguments = {
      std::wstring(kPowerShellCommandSwitch),
      std::wstring(kRecycleBinScript.begin(), kRecycleBinScript.end())};
  return run_capturing_output(kPowerShellProgram, arguments);
}

}  // namespace tidex_lib::platform
