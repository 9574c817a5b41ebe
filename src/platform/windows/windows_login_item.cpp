// Start at login through the user's Run key: a value named after the
// program whose data is its quoted path and --hidden.
#include <windows.h>

#include <string>

#include "platform/login_item.hpp"
#include "platform/windows/windows_text.hpp"

namespace tidex_lib::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::unexpected<OsError> error(LSTATUS code) {
  return std::unexpected(OsError(static_cast<int>(code)));
}

// The program that a Run value's command line starts: its first argument,
// quoted or up to the first blank.
std::wstring first_argument(const std::wstring& command) {
  std::size_t at = command.find_first_not_of(L" \t");
  if (at == std::wstring::npos) {
    return {};
  }
  if (command[at] == L'"') {
    const std::size_t end = command.find(L'"', at + 1);
    return end == std::wstring::npos ? std::wstring() : command.substr(at + 1, end - at - 1);
  }
  const std::size_t end = command.find_first_of(L" \t", at);
  return command.substr(at, end == std::wstring::npos ? end : end - at);
}

class RunValue : public LoginItem {
 public:
  explicit RunValue(LoginProgram program) : name_(wide_from_wtf8(program.name)) {}

  bool enabled(const std::filesystem::path& program) override {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name_.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
      return false;
    }
    std::wstring command(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(command.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name_.c_str(), RRF_RT_REG_SZ, nullptr,
                     command.data(), &bytes) != ERROR_SUCCESS) {
      return false;
    }
    command.resize(wcsnlen(command.c_str(), command.size()));
    const std::wstring started = first_argument(command);
    const std::wstring& own = program.native();
    // Paths name one file whatever their letters' case.
    return !started.empty() &&
           CompareStringOrdinal(started.c_str(), static_cast<int>(started.size()), own.c_str(),
                                static_cast<int>(own.size()), TRUE) == CSTR_EQUAL;
  }

  OsResult<void> enable(const std::filesystem::path& program) override {
    // A Windows path holds no quote: quoted whole, it is one argument.
    const std::wstring command = L"\"" + program.native() + L"\" --hidden";
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
      return error(status);
    }
    status = RegSetValueExW(key, name_.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
      return error(status);
    }
    return {};
  }

  OsResult<void> disable() override {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name_.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return error(status);
    }
    return {};
  }

  std::string location() override {
    return "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\" + utf8_from_wide(name_);
  }

 private:
  std::wstring name_;
};

}  // namespace

std::unique_ptr<LoginItem> system_login_item(LoginProgram program) {
  return std::make_unique<RunValue>(std::move(program));
}

}  // namespace tidex_lib::platform
