#include "core/commands/organize/organize.hpp"

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"
#include "core/commands/in_use.hpp"
#include "core/commands/organize/selection.hpp"
#include "core/commands/recorded_moves.hpp"

namespace tidex_lib::commands {
namespace {

// What a file's extension decides: its lower-cased form, the folder the
// file goes to, and whether that folder's name can stand on the Desktop.
struct ExtensionFolder {
  std::string lowered_extension;
  std::string target_dir;
  Result<void> target_checked;
};

// The extension folder of each distinct extension met in one run, worked
// out once: a Desktop holds many files and few extensions.
class ExtensionFolders {
 public:
  ExtensionFolders(platform::Platform& os, const std::string& prefix) : os_(os), prefix_(prefix) {}

  // The extension folder for a file named `name`.
  const ExtensionFolder& of(NativeNameView name) {
    const std::optional<NativeNameView> extension = split_name(name).extension;
    if (!extension) {
      if (!without_extension_) {
        without_extension_ = make(name);
      }
      return *without_extension_;
    }
    if (auto found = by_extension_.find(*extension); found != by_extension_.end()) {
      return found->second;
    }
    return by_extension_.emplace(NativeName(*extension), make(name)).first->second;
  }

 private:
  struct Hash : std::hash<NativeNameView> {
    using is_transparent = void;
  };

  ExtensionFolder make(NativeNameView name) const {
    std::string lowered = lowered_extension(name);
    std::string target_dir = extension_folder_name(prefix_, lowered);
    Result<void> checked = check_target_name(os_, target_dir);
    return {std::move(lowered), std::move(target_dir), std::move(checked)};
  }

  platform::Platform& os_;
  const std::string& prefix_;
  std::optional<ExtensionFolder> without_extension_;
  // Keyed by the extension as stored.
  std::unordered_map<NativeName, ExtensionFolder, Hash, std::equal_to<>> by_extension_;
};

// One loose file that organising takes.
struct LooseFile {
  FolderEntry& entry;
  const std::string& lowered_extension;
  const std::string& target_dir;
};

// The selection's test of one entry: the loose file it is when organising
// takes it (a file, not excluded, not one that stays on the Desktop: a
// shortcut, the folder's settings, in use by `in_use`), else nothing. A file
// whose target folder name cannot stand on the Desktop (a prefix such as
// "../x" or "a/") fails with the name check's error.
Result<std::optional<LooseFile>> select_loose_file(FolderEntry& entry, ExtensionFolders& folders,
                                                   const std::vector<std::string>& excluded,
                                                   const InUseNames& in_use) {
  if (!is_candidate(entry, platform::EntryKind::kFile, excluded)) {
    return std::nullopt;
  }
  const ExtensionFolder& folder = folders.of(entry.name);
  if (stays_on_desktop(entry.name, folder.lowered_extension, in_use)) {
    return std::nullopt;
  }
  if (!folder.target_checked) {
    return std::unexpected(folder.target_checked.error());
  }
  return LooseFile{entry, folder.lowered_extension, folder.target_dir};
}

// The selection shared by the preview and the run over the whole Desktop.
// The whole listing is read first (whether a file is in use depends on the
// names beside it), then gone through under `run`'s watch: calls
// `take(const LooseFile&)` for each file taken, in listing order. A file
// whose target folder name is refused ends the selection with that error,
// so the preview refuses what the run would refuse, at the same file.
template <class Take>
Result<void> select_loose_files(platform::Platform& os, const std::filesystem::path& desktop,
                                const std::string& prefix, const std::vector<std::string>& excluded,
                                RunContext& run, Take&& take) {
  ExtensionFolders folders(os, prefix);
  InUseNames in_use;
  const auto survey = [&](const std::vector<platform::DirEntry>& entries) {
    for (const platform::DirEntry& entry : entries) {
      in_use.saw(entry.name);
    }
  };
  const auto select = [&](FolderEntry& entry) -> Result<void> {
    auto file = select_loose_file(entry, folders, excluded, in_use);
    if (!file) {
      return std::unexpected(std::move(file.error()));
    }
    if (!*file) {
      return {};
    }
    return take(**file);
  };
  // The run's total: the files it takes, as the preview counts them.
  const auto takes = [&](const FolderEntry& entry) {
    return is_candidate(entry, platform::EntryKind::kFile, excluded) &&
           !stays_on_desktop(entry.name, folders.of(entry.name).lowered_extension, in_use);
  };
  return for_each_listed_entry(os, desktop, run, survey, takes, select);
}

// Moves one selected file into its extension folder; a file gone by then
// is passed over.
Result<void> move_loose_file(RecordedMoves& moves, const LooseFile& file) {
  const NameParts parts = split_name(file.entry.name);
  auto moved =
      moves.move(file.entry.name, file.target_dir, parts.stem, native_name(file.lowered_extension));
  if (!moved) {
    return std::unexpected(std::move(moved.error()));
  }
  return {};
}

}  // namespace

std::string extension_folder_name(const std::string& prefix, const std::string& lowered_extension) {
  if (lowered_extension.empty()) {
    return prefix + "NO_EXTENSION";
  }
  return prefix + to_upper(lowered_extension);
}

Result<void> show_organization_preview(platform::Platform& os, const std::string& prefix,
                                       const std::vector<std::string>& excluded,
                                       const PreviewSink& show) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  auto targets = TargetProbe::open(os, *desktop);
  if (!targets) {
    return std::unexpected(std::move(targets.error()));
  }
  return select_loose_files(os, *desktop, prefix, excluded, unwatched_run(),
                            [&](LooseFile& file) -> Result<void> {
                              // The run would stop at this file.
                              if (auto accepted = targets->check(file.target_dir); !accepted) {
                                return accepted;
                              }
                              show.show_or(file.entry.name, "unknown", file.target_dir);
                              return {};
                            });
}

Result<std::vector<OrganizationPreviewItem>> get_organization_preview(
    platform::Platform& os, const std::string& prefix, const std::vector<std::string>& excluded) {
  std::vector<OrganizationPreviewItem> items;
  const PreviewTextSink keep([&](std::string filename, std::string_view target_dir) {
    items.push_back({std::move(filename), std::string(target_dir)});
  });
  auto shown = show_organization_preview(os, prefix, excluded, keep);
  if (!shown) {
    return std::unexpected(std::move(shown.error()));
  }
  return items;
}

Result<std::uint64_t> organize_files(platform::Platform& os, state::AppState& state,
                                     const std::string& prefix,
                                     const std::vector<std::string>& excluded, RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  auto moves = RecordedMoves::open(os, *desktop);
  if (!moves) {
    return std::unexpected(std::move(moves.error()));
  }
  auto moved = select_loose_files(os, *desktop, prefix, excluded, run,
                                  [&](LooseFile& file) { return move_loose_file(*moves, file); });
  // What moved before a failure is recorded as well: undo puts it back.
  const std::uint64_t count = moves->record(state.history, run);
  if (!moved) {
    if (count > 0) {
      run.recorded_before_failure(count);
    }
    return std::unexpected(std::move(moved.error()));
  }
  return count;
}

Result<NamedFilesOrganized> organize_named_files(
    platform::Platform& os, state::AppState& state,
    std::shared_ptr<const platform::FolderHandle> opened, const std::string& prefix,
    const std::vector<std::string>& excluded, const std::vector<NativeName>& names,
    state::BatchOrigin origin) {
  const std::filesystem::path desktop = opened->path();
  NamedFilesOrganized outcome;
  RecordedMoves moves = RecordedMoves::on(os, std::move(opened));
  ExtensionFolders folders(os, prefix);
  // The caller follows the Desktop and holds back the files that a download
  // or lock file stands beside; the names themselves are still tested.
  const InUseNames in_use;
  for (const NativeName& name : names) {
    // Only a name of one entry directly on the Desktop: joined to it, any
    // other would reach elsewhere.
    if (!os.check_entry_name(name)) {
      continue;
    }
    FolderEntry entry{desktop, name, platform::EntryKind::kOther};
    // As a listing that does not know the kind: read with links followed.
    entry.kind = entry_kind(os, entry.path(), std::nullopt);
    auto file = select_loose_file(entry, folders, excluded, in_use);
    if (!file) {
      outcome.failures.push_back(std::move(file.error()));
      outcome.failed.push_back(name);
      continue;
    }
    if (!*file) {
      continue;
    }
    if (auto moved = move_loose_file(moves, **file); !moved) {
      outcome.failures.push_back(std::move(moved.error()));
      outcome.failed.push_back(name);
    }
  }
  const RecordedMoves::Recorded recorded = moves.record(state.history, origin);
  outcome.moved = recorded.moves;
  outcome.record = recorded.id;
  return outcome;
}

}  // namespace tidex_lib::commands
