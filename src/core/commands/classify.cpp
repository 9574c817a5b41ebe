#include "core/commands/classify.hpp"

#include <unordered_set>
#include <utility>

#include "base/unicode.hpp"
#include "core/commands/recorded_moves.hpp"

namespace tidex_lib::commands {
namespace {

// The category of folders that no rule takes.
constexpr const char* kNoCategoryName = "NoCategories";

// The rules with their extensions lower-cased once per run.
class CompiledRules {
 public:
  CompiledRules(const std::string& prefix, const std::vector<CategoryRule>& rules)
      : prefix_(prefix), rules_(rules) {
    lowered_.reserve(rules.size());
    for (const CategoryRule& rule : rules) {
      std::vector<std::string> extensions;
      extensions.reserve(rule.extensions.size());
      for (const std::string& extension : rule.extensions) {
        extensions.push_back(to_lower(extension));
      }
      lowered_.push_back(std::move(extensions));
    }
  }

  Result<std::string> category_of(platform::Platform& os,
                                  const std::filesystem::path& folder) const {
    std::unordered_set<std::string> found;
    auto listed = for_each_entry(os, folder, [&](FolderEntry& entry) -> Result<void> {
      if (entry.kind != platform::EntryKind::kFile) {
        return {};
      }
      const NameParts parts = split_name(entry.name);
      if (parts.extension && is_unicode_name(*parts.extension)) {
        found.insert(to_lower(name_text(*parts.extension)));
      }
      return {};
    });
    if (!listed) {
      return std::unexpected(std::move(listed.error()));
    }
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      for (const std::string& extension : lowered_[i]) {
        if (found.contains(extension)) {
          return prefix_ + rules_[i].name;
        }
      }
    }
    return prefix_ + kNoCategoryName;
  }

  const std::vector<CategoryRule>& rules() const { return rules_; }

 private:
  const std::string& prefix_;
  const std::vector<CategoryRule>& rules_;
  std::vector<std::vector<std::string>> lowered_;
};

// Checks every category name the rules can give as a target folder name.
Result<void> check_category_names(platform::Platform& os, const std::string& prefix,
                                  const std::vector<CategoryRule>& rules) {
  for (const CategoryRule& rule : rules) {
    if (auto checked = check_target_name(os, prefix + rule.name); !checked) {
      return checked;
    }
  }
  return check_target_name(os, prefix + kNoCategoryName);
}

// One folder that classification takes.
struct Candidate {
  FolderEntry& entry;
  std::filesystem::path path;  // listed for the category, moved by the run
  std::string category;
};

// The selection shared by the preview and the run: folders, not excluded,
// whose names do not begin with the prefix, each with its category. Calls
// `take(const Candidate&)` for each, in listing order, while the listing goes
// on. Every category name the rules can give is checked as a target folder
// name when the first candidate is met, before it is taken: the preview
// refuses what the run would refuse, and nothing moves when a name is bad.
// For a run (`run` not null) the whole listing is read first, and gone
// through under its watch.
template <class Take>
Result<void> select_candidates(platform::Platform& os, const std::filesystem::path& desktop,
                               const std::string& prefix_text,
                               const std::vector<std::string>& excluded, const CompiledRules& rules,
                               RunContext* run, Take&& take) {
  const TextPrefix prefix(prefix_text);
  bool names_checked = false;
  const auto select = [&](FolderEntry& entry) -> Result<void> {
    if (!is_candidate(entry, platform::EntryKind::kFolder, excluded)) {
      return {};
    }
    if (prefix.begins(entry.name)) {
      return {};
    }
    std::filesystem::path path = entry.path();
    auto category = rules.category_of(os, path);
    if (!category) {
      // A folder gone since it was listed is passed over.
      if (category.error().kind == CommandError::Kind::kNotFound && category.error().path == path &&
          !os.entry_exists(path)) {
        return {};
      }
      return std::unexpected(std::move(category.error()));
    }
    if (!names_checked) {
      if (auto checked = check_category_names(os, prefix_text, rules.rules()); !checked) {
        return checked;
      }
      names_checked = true;
    }
    Candidate candidate{entry, std::move(path), std::move(*category)};
    return take(candidate);
  };
  if (run != nullptr) {
    // The run's total: the folders it takes (their categories unread).
    const auto takes = [&](const FolderEntry& entry) {
      return is_candidate(entry, platform::EntryKind::kFolder, excluded) &&
             !prefix.begins(entry.name);
    };
    return for_each_listed_entry(os, desktop, *run, kNoSurvey, takes, select);
  }
  return for_each_entry(os, desktop, select);
}

}  // namespace

Result<void> show_classification_preview(platform::Platform& os, const std::string& prefix,
                                         const std::vector<std::string>& excluded,
                                         const std::vector<CategoryRule>& rules,
                                         const PreviewSink& show) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  const CompiledRules compiled(prefix, rules);
  auto targets = TargetProbe::open(os, *desktop);
  if (!targets) {
    return std::unexpected(std::move(targets.error()));
  }
  return select_candidates(os, *desktop, prefix, excluded, compiled, nullptr,
                           [&](Candidate& candidate) -> Result<void> {
                             // The run would stop at this folder.
                             if (auto accepted = targets->check(candidate.category); !accepted) {
                               return accepted;
                             }
                             show.show(candidate.entry.name, candidate.category);
                             return {};
                           });
}

Result<std::vector<ClassificationPreviewItem>> get_classification_preview(
    platform::Platform& os, const std::string& prefix, const std::vector<std::string>& excluded,
    const std::vector<CategoryRule>& rules) {
  std::vector<ClassificationPreviewItem> items;
  const PreviewTextSink keep([&](std::string folder_name, std::string_view category) {
    items.push_back({std::move(folder_name), std::string(category)});
  });
  auto shown = show_classification_preview(os, prefix, excluded, rules, keep);
  if (!shown) {
    return std::unexpected(std::move(shown.error()));
  }
  return items;
}

Result<std::uint64_t> classify_folders(platform::Platform& os, state::AppState& state,
                                       const std::string& prefix,
                                       const std::vector<std::string>& excluded,
                                       const std::vector<CategoryRule>& rules, RunContext& run) {
  auto desktop = locate_desktop(os);
  if (!desktop) {
    return std::unexpected(std::move(desktop.error()));
  }
  const CompiledRules compiled(prefix, rules);
  auto moves = RecordedMoves::open(os, *desktop);
  if (!moves) {
    return std::unexpected(std::move(moves.error()));
  }
  auto moved = select_candidates(
      os, *desktop, prefix, excluded, compiled, &run, [&](Candidate& candidate) -> Result<void> {
        // A folder keeps its whole name before the time suffix.
        const NativeNameView name = candidate.entry.name;
        auto taken = moves->move(name, candidate.category, name, NativeNameView());
        if (!taken) {
          return std::unexpected(std::move(taken.error()));
        }
        return {};
      });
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

}  // namespace tidex_lib::commands
