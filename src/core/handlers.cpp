// The handler of each command of the contract (contract/contract.json),
// declared by the generated contract/handlers.hpp: the bridge has decoded the
// arguments and encodes what a handler returns.
#include "contract/handlers.hpp"

#include "contract/results.hpp"
#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
#include "core/commands/history_view.hpp"
#include "core/commands/new_folders.hpp"
#include "core/commands/organize/organize.hpp"
#include "core/commands/organize/today.hpp"
#include "core/commands/recycle_bin.hpp"
#include "core/commands/undo.hpp"

namespace tidex_lib {

using Os = platform::Platform;
using State = state::AppState;
using Text = std::string;
using TextList = std::vector<std::string>;
using RuleList = std::vector<commands::CategoryRule>;

commands::Result<void> handle_get_organization_preview(Os& os, State&, RunContext&,
                                                       const Text& prefix, const TextList& excluded,
                                                       const commands::PreviewSink& show) {
  return commands::show_organization_preview(os, prefix, excluded, show);
}

commands::Result<std::uint64_t> handle_organize_files(Os& os, State& state, RunContext& run,
                                                      const Text& prefix,
                                                      const TextList& excluded) {
  return commands::organize_files(os, state, prefix, excluded, run);
}

commands::Result<std::uint64_t> handle_organize_today_files(Os& os, State& state, RunContext& run,
                                                            const Text& today_prefix,
                                                            const Text& folder_name,
                                                            const TextList& excluded) {
  return commands::organize_today_files(os, state, today_prefix, folder_name, excluded, run);
}

commands::Result<std::uint64_t> handle_undo_last_operation(Os& os, State& state, RunContext& run) {
  return commands::undo_last_operation(os, state, run);
}

commands::Result<void> handle_get_classification_preview(Os& os, State&, RunContext&,
                                                         const Text& prefix,
                                                         const TextList& excluded,
                                                         const RuleList& rules,
                                                         const commands::PreviewSink& show) {
  return commands::show_classification_preview(os, prefix, excluded, rules, show);
}

commands::Result<std::uint64_t> handle_classify_folders(Os& os, State& state, RunContext& run,
                                                        const Text& prefix,
                                                        const TextList& excluded,
                                                        const RuleList& rules) {
  return commands::classify_folders(os, state, prefix, excluded, rules, run);
}

commands::Result<JsonText> handle_get_duplicate_preview(Os& os, State&, RunContext& run,
                                                        const TextList& excluded) {
  auto items = commands::preview_duplicate_files(os, excluded, run);
  if (!items) {
    return std::unexpected(std::move(items.error()));
  }
  contract::results::DuplicatePreviewItemList list;
  for (const commands::DuplicatePreviewItem& item : *items) {
    list.add({.filename = JsonField::name(item.name),
              .base = JsonField::text(item.base),
              .size = item.size,
              .same_content = item.same_content});
  }
  return std::move(list).take();
}

commands::Result<std::uint64_t> handle_delete_duplicate_files(Os& os, State& state, RunContext& run,
                                                              const TextList& excluded,
                                                              const std::optional<TextList>& only) {
  state::DeletionBatch deleted;
  auto count =
      commands::delete_duplicate_files(os, excluded, run, only ? &*only : nullptr, &deleted);
  commands::record_deletions(state.history, run, std::move(deleted));
  return count;
}

commands::Result<JsonText> handle_get_new_folder_preview(Os& os, State&, RunContext&,
                                                         const TextList& excluded) {
  auto names = commands::preview_new_folders(os, excluded);
  if (!names) {
    return std::unexpected(std::move(names.error()));
  }
  contract::results::NewFolderPreviewItemList list;
  for (const platform::NativeName& name : *names) {
    list.add({.filename = JsonField::name(name)});
  }
  return std::move(list).take();
}

commands::Result<std::uint64_t> handle_delete_new_folders(Os& os, State& state, RunContext& run,
                                                          const TextList& excluded,
                                                          const std::optional<TextList>& only) {
  // What was removed before a failure is recorded too.
  state::DeletionBatch deleted;
  auto count = commands::delete_new_folders(os, excluded, run, only ? &*only : nullptr, &deleted);
  commands::record_deletions(state.history, run, std::move(deleted));
  return count;
}

commands::Result<JsonText> handle_get_recycle_bin_size(Os& os, State&, RunContext&) {
  auto size = commands::measure_recycle_bin(os);
  if (!size) {
    return std::unexpected(std::move(size.error()));
  }
  return contract::results::result_json(
      contract::results::RecycleBinSize{.items = size->items, .bytes = size->bytes});
}

commands::Result<std::uint64_t> handle_empty_recycle_bin(Os& os, State& state, RunContext& run) {
  state::DeletionBatch deleted;
  auto bytes = commands::empty_recycle_bin(os, run, &deleted);
  commands::record_deletions(state.history, run, std::move(deleted));
  return bytes;
}

commands::Result<JsonText> handle_get_history_rows(Os&, State& state, RunContext&,
                                                   const std::uint64_t& batch,
                                                   const std::uint64_t& first,
                                                   const std::uint64_t& count,
                                                   const std::optional<Text>& text) {
  return commands::history_rows(state.history, batch, first, count, text);
}

commands::Result<JsonText> handle_find_in_history(Os&, State& state, RunContext&,
                                                  const Text& text) {
  return commands::find_in_history(state.history, text);
}

}  // namespace tidex_lib
