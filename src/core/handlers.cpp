// The handler of each command of the contract (contract/contract.json),
// declared by the generated contract/handlers.hpp: the bridge has decoded the
// arguments and encodes what a handler returns.
#include "contract/handlers.hpp"

#include "core/commands/classify.hpp"
#include "core/commands/duplicates.hpp"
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

commands::Result<std::uint64_t> handle_delete_duplicate_files(Os& os, State&, RunContext& run,
                                                              const TextList& excluded) {
  return commands::delete_duplicate_files(os, excluded, run);
}

commands::Result<std::uint64_t> handle_delete_new_folders(Os& os, State&, RunContext& run,
                                                          const TextList& excluded) {
  return commands::delete_new_folders(os, excluded, run);
}

commands::Result<std::uint64_t> handle_empty_recycle_bin(Os& os, State&, RunContext& run) {
  return commands::empty_recycle_bin(os, run);
}

}  // namespace tidex_lib
