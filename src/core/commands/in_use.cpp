/*
 * Decides from names alone, without touching the file system, which files of a folder are being
 * written or held open. InUseNames::saw takes the folder's listing and keeps the names that
 * in-progress files stand beside; contains then answers for a single name. The whole listing must
 * be seen before contains is asked, because a lock file may be listed after its document.
 */
#include "core/commands/in_use.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tidex_lib::commands {
namespace {

using Unit = NativeName::value_type;

// The extensions of downloads in progress, lower-case ASCII.
constexpr std::array<std::string_view, 6> kInProgressExtensions = {
    "crdownload", "part", "partial", "download", "opdownload", "tmp"};

// What begins the names of office programs' lock files: "~$" (Microsoft
// Office's owner files) and ".~lock." (LibreOffice's, which end in "#").
constexpr std::string_view kOwnerHead = "~$";
constexpr std::string_view kLockHead = ".~lock.";

Unit ascii_lower(Unit unit) {
  return (unit >= 'A' && unit <= 'Z') ? static_cast<Unit>(unit - 'A' + 'a') : unit;
}

// True when `name` ends in "." + `extension`, the extension in any ASCII case.
bool ends_with_extension(NativeNameView name, std::string_view extension) {
  if (name.size() < extension.size() + 1) {
    return false;
  }
  // The size test above keeps this from wrapping below zero. For "a.part" and "part" it is 6 - 4 -
  // 1 = 1, the dot's place.
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') {
    return false;
  }
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (ascii_lower(name[dot + 1 + i]) != static_cast<Unit>(extension[i])) {
      return false;
    }
  }
  return true;
}

bool starts_with_ascii(NativeNameView name, std::string_view head) {
  return name.size() >= head.size() &&
         std::equal(head.begin(), head.end(), name.begin(),
                    [](char a, Unit b) { return static_cast<Unit>(a) == b; });
}

// The in-progress extension that `name` ends in, if any.
std::optional<std::string_view> in_progress_extension(NativeNameView name) {
  for (std::string_view extension : kInProgressExtensions) {
    if (ends_with_extension(name, extension)) {
      return extension;
    }
  }
  return std::nullopt;
}

// Whether `unit` begins a character: not a UTF-8 continuation byte, not the
// second half of a UTF-16 pair.
bool starts_character(Unit unit) {
  if constexpr (sizeof(Unit) == 1) {
    // "é" is the bytes 0xC3 0xA9; the second masks to 0x80, so the pair counts as one character.
    return (static_cast<unsigned char>(unit) & 0xC0) != 0x80;
  } else {
    const auto value = static_cast<std::uint32_t>(unit);
    return value < 0xDC00 || value > 0xDFFF;
  }
}

bool is_lock_name(NativeNameView name) {
  return starts_with_ascii(name, kLockHead) && name.size() > kLockHead.size() && name.back() == '#';
}

}  // namespace

bool is_in_progress_name(NativeNameView name) {
  return in_progress_extension(name) || starts_with_ascii(name, kOwnerHead) || is_lock_name(name);
}

std::optional<NativeName> final_name_of(NativeNameView name) {
  if (const auto extension = in_progress_extension(name)) {
    if (name.size() == extension->size() + 1) {
      return std::nullopt;
    }
    // "a.pdf.part" has 10 units, so the first 10 - 4 - 1 = 5 are kept: "a.pdf". Only one extension
    // is taken off.
    return NativeName(name.substr(0, name.size() - extension->size() - 1));
  }
  if (is_lock_name(name) && name.size() > kLockHead.size() + 1) {
    // ".~lock.a.pdf#" has 13 units: 7 for the head and 1 for "#" leave the 5 of "a.pdf".
    return NativeName(name.substr(kLockHead.size(), name.size() - kLockHead.size() - 1));
  }
  if (is_word_owner(name)) {
    return NativeName(name.substr(kOwnerHead.size()));
  }
  return std::nullopt;
}

bool is_word_owner(NativeNameView name) {
  return starts_with_ascii(name, kOwnerHead) && name.size() > kOwnerHead.size();
}

std::optional<NativeNameView> word_owner_tail(NativeNameView name) {
  const std::size_t dot = name.rfind('.');
  const NativeNameView stem =
      (dot == 0 || dot == NativeNameView::npos) ? name : name.substr(0, dot);
  // Counted in characters, not units, so that a stem outside ASCII is not taken for a longer one.
  if (std::ranges::count_if(stem, starts_character) <= 6) {
    return std::nullopt;
  }
  std::size_t at = 0;
  // Steps over two whole characters: in UTF-8, two of three bytes each move `at` to 6. The stem's
  // length ensures that the name does not end before that.
  for (int characters = 0; characters < 2;) {
    ++at;
    if (at == name.size() || starts_character(name[at])) {
      ++characters;
    }
  }
  // A view into `name`, valid only as long as the caller's name is.
  return name.substr(at);
}

void InUseNames::saw(NativeNameView listed) {
  if (!is_in_progress_name(listed)) {
    return;
  }
  // Names that yield no final name need no keeping, since contains recognises them by their own
  // form.
  if (std::optional<NativeName> final_name = final_name_of(listed)) {
    if (is_word_owner(listed)) {
      // Inserted as a copy, because the insertion below moves the name away. It goes into both
      // sets as "~$" may be followed by the whole name or by its tail: "~$cument.docx" covers
      // "cument.docx" and "document.docx".
      owner_tails_.insert(*final_name);
    }
    beside_.insert(std::move(*final_name));
  }
}

bool InUseNames::contains(NativeNameView name) const {
  if (is_in_progress_name(name)) {
    return true;
  }
  if (!beside_.empty() && beside_.contains(name)) {
    return true;
  }
  // Without owner files there is no tail to compare, which spares counting characters for each
  // name.
  if (owner_tails_.empty()) {
    return false;
  }
  const std::optional<NativeNameView> tail = word_owner_tail(name);
  return tail && owner_tails_.contains(*tail);
}

}  // namespace tidex_lib::commands
