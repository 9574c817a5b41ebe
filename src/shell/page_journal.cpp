#include "shell/page_journal.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/bridge.hpp"

namespace tidex_lib::shell {

std::expected<void, std::string> PageJournal::record(std::string_view args_json) {
  const auto& declared = contract::kPageRecordArguments;
  static_assert(declared[0].key == "status" && declared[1].key == "view" &&
                declared[3].key == "keep" && declared[4].key == "focus");
  const CallArguments args(contract::kPageRecord, args_json);
  auto status = args.text(declared[0]);
  if (!status) {
    return std::unexpected(std::move(status.error()));
  }
  auto view = args.text(declared[1]);
  if (!view) {
    return std::unexpected(std::move(view.error()));
  }
  auto history = args.json(declared[2]);
  if (!history) {
    return std::unexpected(std::move(history.error()));
  }
  auto keep = args.boolean(declared[3]);
  if (!keep) {
    return std::unexpected(std::move(keep.error()));
  }
  auto focus = args.text_or(declared[4], "");
  if (!focus) {
    return std::unexpected(std::move(focus.error()));
  }
  recorded_ = true;
  keep_ = *keep;
  recorded_at_ = clock_();
  status_ = std::move(*status);
  view_ = std::move(*view);
  history_ = std::move(*history);
  focus_ = std::move(*focus);
  return {};
}

std::string PageJournal::read() const {
  using nlohmann::json;
  if (!recorded_) {
    return "null";
  }
  json out = {{"status", status_}, {"view", view_}, {"history", json::parse(history_)}};
  if (!focus_.empty()) {
    out["focus"] = focus_;
  }
  // Text the page wrote comes back as it was; bytes that are not UTF-8
  // (which a page cannot send) would be replaced rather than throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tidex_lib::shell
