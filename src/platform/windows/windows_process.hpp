#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

// Running a helper program and capturing what it prints.
namespace tidex_lib::platform {

// One argument quoted by the rules that CommandLineToArgvW and the C
// runtime use to split a command line: an argument without space, tab,
// line feed, vertical tab or double quote (and not empty) stays as it is;
// any other is wrapped in double quotes, with each double quote escaped by
// a backslash and the backslashes before a double quote, or before the
// closing one, doubled.
std::wstring quote_argument(std::wstring_view argument);

// `program` followed by each argument, quoted and separated by one space.
std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments);

// Why a program could not be run.
struct ProcessFailure {
  bool program_not_found = false;  // the executable search found no such program
  unsigned long code = 0;          // the system's error code
};

// Runs `program` with `arguments` and waits until it exits, however long
// that takes. The program is found by the system's executable search
// (".exe" implied); its standard input is the null device, its standard
// output is captured in full and returned as bytes, its standard error is
// discarded. Its exit status is not examined. Fails when the program cannot
// be started.
std::expected<std::string, ProcessFailure> run_capturing_output(
    std::wstring_view program, std::span<const std::wstring> arguments);

}  // namespace tidex_lib::platform
