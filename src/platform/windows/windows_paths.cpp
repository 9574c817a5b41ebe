#include "platform/windows/windows_paths.hpp"

#include <string_view>
#include <vector>

namespace tidex_lib::platform {
namespace {

bool is_drive_letter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// `root` followed by the components of `rest`, "." and ".." resolved.
std::wstring join_resolved(std::wstring root, std::wstring_view rest) {
  std::vector<std::wstring_view> parts;
  while (!rest.empty()) {
    const std::size_t end = rest.find(L'\\');
    const std::wstring_view part = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    if (part.empty() || part == L".") {
      continue;
    }
    if (part == L"..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      root += L'\\';
    }
    root += parts[i];
  }
  return root;
}

}  // namespace

std::wstring system_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  for (wchar_t& c : text) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  const std::wstring_view view = text;
  if (view.starts_with(L"\\\\?\\") || view.starts_with(L"\\\\.\\") || view.starts_with(L"\\??\\")) {
    return text;
  }
  if (view.size() >= 3 && is_drive_letter(view[0]) && view[1] == L':' && view[2] == L'\\') {
    return join_resolved(L"\\\\?\\" + text.substr(0, 3), view.substr(3));
  }
  if (view.starts_with(L"\\\\")) {
    // \\server\share\rest: the server and share stay as written.
    const std::wstring_view after = view.substr(2);
    const std::size_t server_end = after.find(L'\\');
    if (server_end == std::wstring_view::npos || server_end == 0) {
      return text;
    }
    const std::size_t share_end = after.find(L'\\', server_end + 1);
    const std::wstring_view share = after.substr(0, share_end);
    if (share.size() == server_end + 1) {
      return text;  // no share name
    }
    std::wstring root = L"\\\\?\\UNC\\";
    root += share;
    if (share_end == std::wstring_view::npos) {
      return root;
    }
    root += L'\\';
    return join_resolved(std::move(root), after.substr(share_end + 1));
  }
  return text;
}

}  // namespace tidex_lib::platform
