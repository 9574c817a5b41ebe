#include "shell/page_journal.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace tidex_lib::shell {

namespace {

using nlohmann::json;

std::expected<std::string, std::string> text_field(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return std::unexpected(std::string("`") + key + "` must be a string");
  }
  std::string text = it->get<std::string>();
  if (text.size() > PageJournal::kMaxTextBytes) {
    return std::unexpected(std::string("`") + key + "` is too long");
  }
  return text;
}

}  // namespace

std::expected<void, std::string> PageJournal::record(const json& record) {
  if (!record.is_object()) {
    return std::unexpected("expected a JSON object");
  }
  auto status = text_field(record, "status");
  if (!status) {
    return std::unexpected(status.error());
  }
  auto view = text_field(record, "view");
  if (!view) {
    return std::unexpected(view.error());
  }
  if (*view != "main" && *view != "settings") {
    return std::unexpected("`view` must be \"main\" or \"settings\"");
  }
  const auto keep = record.find("keep");
  if (keep == record.end() || !keep->is_boolean()) {
    return std::unexpected("`keep` must be a boolean");
  }
  std::string focus;
  if (record.contains("focus")) {
    auto named = text_field(record, "focus");
    if (!named) {
      return std::unexpected(named.error());
    }
    focus = std::move(*named);
  }
  const auto history = record.find("history");
  if (history == record.end() || !history->is_array()) {
    return std::unexpected("`history` must be a list");
  }
  if (history->size() > kMaxHistory) {
    return std::unexpected("`history` has more than " + std::to_string(kMaxHistory) + " entries");
  }
  std::vector<HistoryLine> lines;
  lines.reserve(history->size());
  for (const json& entry : *history) {
    if (!entry.is_object()) {
      return std::unexpected("each entry of `history` must be an object");
    }
    auto time = text_field(entry, "time");
    if (!time) {
      return std::unexpected("history: " + time.error());
    }
    auto msg = text_field(entry, "msg");
    if (!msg) {
      return std::unexpected("history: " + msg.error());
    }
    bool automatic = false;
    if (const auto mark = entry.find("auto"); mark != entry.end()) {
      if (!mark->is_boolean()) {
        return std::unexpected("history: `auto` must be a boolean");
      }
      automatic = mark->get<bool>();
    }
    lines.push_back({std::move(*time), std::move(*msg), automatic});
  }
  recorded_ = true;
  keep_ = keep->get<bool>();
  recorded_at_ = clock_();
  status_ = std::move(*status);
  view_ = std::move(*view);
  history_ = std::move(lines);
  focus_ = std::move(focus);
  return {};
}

std::string PageJournal::read() const {
  if (!recorded_) {
    return "null";
  }
  json history = json::array();
  for (const auto& line : history_) {
    json entry = {{"time", line.time}, {"msg", line.msg}};
    if (line.automatic) {
      entry["auto"] = true;
    }
    history.push_back(std::move(entry));
  }
  json out = {{"status", status_}, {"view", view_}, {"history", std::move(history)}};
  if (!focus_.empty()) {
    out["focus"] = focus_;
  }
  // Text the page wrote comes back as it was; bytes that are not UTF-8
  // (which a page cannot send) would be replaced rather than throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tidex_lib::shell
