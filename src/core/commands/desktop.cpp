#include "core/commands/desktop.hpp"

#include <chrono>

#include "base/unicode.hpp"
#include "platform/desktop_files.hpp"

namespace tidex_lib::commands {
namespace {

// How often a collision may find the time-suffixed name taken as well
// before the move fails; with the wait below this bounds it to about a second.
constexpr int kMaxSuffixAttempts = 4000;
constexpr auto kSuffixRetryWait = std::chrono::microseconds(250);

}  // namespace

Result<std::filesystem::path> locate_desktop(platform::Platform& os) {
  auto desktop = os.desktop_path();
  if (!desktop) {
    return std::unexpected(CommandError::of(CommandError::Kind::kNoDesktop));
  }
  return std::move(*desktop);
}

bool is_excluded(std::string_view entry_text, const std::vector<std::string>& excluded) {
  for (const std::string& item : excluded) {
    if (entry_text == item) {
      return true;
    }
    if (entry_text.size() > item.size() && entry_text.starts_with(item) &&
        entry_text[item.size()] == platform::kSeparator) {
      return true;
    }
  }
  return false;
}

const std::string& FolderText::text() const {
  if (!text_) {
    // Joining puts a separator after a folder that ends in a name. The text
    // of the parts is the text of the whole: no character, and no ill-formed
    // sequence, reaches across the separator.
    text_ = commands::path_text(folder_);
    if (folder_.has_filename()) {
      *text_ += platform::kSeparator;
    }
  }
  return *text_;
}

std::string FolderEntry::path_text() const {
  if (folder_text == nullptr) {
    return FolderText(folder).text() + name_text(name);
  }
  return folder_text->text() + name_text(name);
}

bool is_candidate(const FolderEntry& entry, platform::EntryKind kind,
                  const std::vector<std::string>& excluded) {
  // The path's text is made only when there is a list to compare it with.
  return entry.kind == kind && (excluded.empty() || !is_excluded(entry.path_text(), excluded));
}

NameParts split_name(NativeNameView name) {
  constexpr NativeName::value_type kDot = '.';
  if (name.size() == 2 && name[0] == kDot && name[1] == kDot) {
    return {name, std::nullopt};
  }
  const std::size_t dot = name.rfind(kDot);
  if (dot == NativeNameView::npos || dot == 0) {
    return {name, std::nullopt};
  }
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string extension_text(const NameParts& parts) {
  if (!parts.extension || !is_unicode_name(*parts.extension)) {
    return {};
  }
  return name_text(*parts.extension);
}

std::string lowered_extension(NativeNameView name) {
  return to_lower(extension_text(split_name(name)));
}

bool is_shortcut_extension(std::string_view lowered) {
  return platform::is_shortcut_extension(lowered);
}

platform::EntryKind entry_kind(platform::Platform& os, const std::filesystem::path& path,
                               std::optional<platform::EntryKind> known) {
  if (known) {
    return *known;
  }
  auto attributes = os.attributes(path);
  return attributes ? attributes->kind : platform::EntryKind::kOther;
}

Result<void> check_target_name(platform::Platform& os, std::string_view name) {
  const NativeName native = native_name(name);
  if (auto checked = os.check_entry_name(native); !checked) {
    CommandError refused = CommandError::system(checked.error(), std::filesystem::path(native));
    refused.kind = CommandError::Kind::kInvalidName;
    return std::unexpected(std::move(refused));
  }
  return {};
}

Result<const TargetFolders::Target*> TargetFolders::prepare(const std::string& name) {
  if (auto found = ready_.find(name); found != ready_.end()) {
    return &found->second;
  }
  // A name with a separator, or "..", would put the target elsewhere.
  if (auto checked = check_target_name(os_, name); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  NativeName native = native_name(name);
  auto opened = os_.open_target_folder(desktop_, native, true);
  if (!opened) {
    return std::unexpected(CommandError::system(opened.error(), desktop_.path() / native));
  }
  return &ready_.emplace(name, Target{std::move(*opened), std::move(native)}).first->second;
}

Result<TargetProbe> TargetProbe::open(platform::Platform& os,
                                      const std::filesystem::path& desktop) {
  auto opened = os.open_folder(desktop);
  if (!opened) {
    return std::unexpected(CommandError::system(opened.error(), desktop));
  }
  return TargetProbe(os, std::move(*opened));
}

Result<void> TargetProbe::check(const std::string& name) {
  if (auto found = checked_.find(name); found != checked_.end()) {
    return found->second;
  }
  const NativeName native = native_name(name);
  Result<void> checked;
  // Only what stands there is judged: an error of looking (a name too long
  // for this file system, say) is left to the run, which meets it when it
  // creates the folder.
  if (auto opened = os_->open_target_folder(*desktop_, native, false);
      !opened && platform::is_refused_target(opened.error().kind)) {
    checked = std::unexpected(CommandError::system(opened.error(), desktop_->path() / native));
  }
  return checked_.emplace(name, std::move(checked)).first->second;
}

Result<NativeName> move_into(platform::Platform& os, const platform::FolderHandle& from_folder,
                             NativeNameView from, const platform::FolderHandle& folder,
                             NativeNameView name, NativeNameView stem, NativeNameView extension) {
  if (name.empty()) {
    return std::unexpected(
        CommandError::of(CommandError::Kind::kInvalidName, from_folder.path() / NativeName(from)));
  }
  NativeName destination(name);
  auto moved = os.rename_at(from_folder, from, folder, destination);
  if (moved) {
    return destination;
  }
  // A taken name gets the time of this moment as its suffix. Case variants
  // can reach the same suffixed name within one millisecond, so a taken
  // suffixed name waits for the next millisecond instead of failing.
  const auto taken = [](const platform::OsError& error) {
    return error.kind == platform::ErrorKind::kAlreadyExists;
  };
  std::optional<long long> last_tried;
  const std::optional<std::size_t> name_limit =
      taken(moved.error()) ? os.name_limit(folder.path()) : std::nullopt;
  for (int attempt = 0; !moved && taken(moved.error()) && attempt < kMaxSuffixAttempts; ++attempt) {
    const auto since_epoch = os.now().time_since_epoch();
    if (since_epoch.count() < 0) {
      return std::unexpected(CommandError::of(CommandError::Kind::kClockBeforeEpoch,
                                              from_folder.path() / NativeName(from)));
    }
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    if (last_tried && millis <= *last_tried) {
      os.wait(kSuffixRetryWait);
      continue;
    }
    last_tried = millis;
    NativeName suffix = native_name("_" + std::to_string(millis));
    if (!extension.empty()) {
      suffix += '.';
      suffix += extension;
    }
    // A stem too long for the suffix to fit within the folder's name limit
    // loses its end, at a character boundary.
    NativeNameView kept_stem = stem;
    if (name_limit && stem.size() + suffix.size() > *name_limit && suffix.size() <= *name_limit) {
      kept_stem = native_name_prefix(stem, *name_limit - suffix.size());
    }
    destination = NativeName(kept_stem);
    destination += suffix;
    moved = os.rename_at(from_folder, from, folder, destination);
  }
  if (!moved) {
    return std::unexpected(CommandError::system(
        moved.error(), from_folder.path() / NativeName(from), folder.path() / destination));
  }
  return destination;
}

}  // namespace tidex_lib::commands
