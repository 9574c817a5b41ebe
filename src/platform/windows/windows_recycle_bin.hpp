#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/windows/windows_process.hpp"

// Emptying the recycle bin of every drive through Windows PowerShell.
namespace tidex_lib::platform {

// The script that PowerShell runs: it sums the sizes of the items in the
// shell's recycle-bin folder (namespace 0x0a), empties the bin of every
// drive without asking or reporting errors, and prints the sum (0 when the
// bin is empty). 341 bytes, line feeds only.
inline constexpr std::string_view kRecycleBinScript =
    "\n"
    "            $shell = New-Object -ComObject Shell.Application\n"
    "            $bin = $shell.Namespace(0x0a)\n"
    "            $size = ($bin.Items() | Measure-Object -Property Size -Sum).Sum\n"
    "            if ($null -eq $size) { $size = 0 }\n"
    "            Clear-RecycleBin -Confirm:$false -ErrorAction SilentlyContinue\n"
    "            Write-Output $size\n"
    "        ";
static_assert(kRecycleBinScript.size() == 341);

// The program and arguments that run the script: powershell -Command SCRIPT.
inline constexpr std::wstring_view kPowerShellProgram = L"powershell";
inline constexpr std::wstring_view kPowerShellCommandSwitch = L"-Command";

// Runs the script and returns what PowerShell printed on standard output,
// unread; fails when PowerShell cannot be started (`program_not_found` when
// the executable search finds none).
std::expected<std::string, ProcessFailure> run_recycle_bin_script();

}  // namespace tidex_lib::platform
