// Built from a contract with one command more than src/core/handlers.cpp
// handles: its link must fail and name the missing handler
// (the contract-missing-handler test). It is never run.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "contract/handlers.hpp"
#include "core/commands/classify.hpp"

namespace {

// The least a dispatch needs of the bridge's call.
struct ProbeCall {
  using Reply = std::expected<std::string, std::string>;
  ProbeCall(const tidex_lib::contract::Command&, std::string_view) {}
  template <class T>
  std::expected<T, std::string> take(const tidex_lib::contract::Argument&) {
    return T{};
  }
  template <class T>
  std::expected<std::optional<T>, std::string> take_optional(const tidex_lib::contract::Argument&) {
    return std::optional<T>();
  }
  Reply count(const tidex_lib::commands::Result<std::uint64_t>&) { return std::string("0"); }
  Reply json(const tidex_lib::commands::Result<tidex_lib::JsonText>&) { return std::string("{}"); }
  template <class Run>
  Reply preview(std::string_view, std::string_view, Run&&) {
    return std::string("[]");
  }
};

}  // namespace

// Dispatches every command of the contract, so each handler is referenced.
std::optional<ProbeCall::Reply> dispatch_probe(std::string_view name,
                                               tidex_lib::platform::Platform& os,
                                               tidex_lib::state::AppState& state,
                                               tidex_lib::RunContext& run) {
  return tidex_lib::contract::run_command<ProbeCall>(name, "{}", os, state, run);
}

int main() {
  return 0;
}
