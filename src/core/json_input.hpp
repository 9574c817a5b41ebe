#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>

// Parsing JSON text that comes from outside the program (the page, a script).
// Nesting is bounded so that nothing built from the text, and nothing that
// walks it later (serialising, copying, comparing), can recurse without limit.
namespace tidex_lib {

// The deepest nesting of arrays and objects that input may have: `[]` is one
// level, `[[]]` two; a scalar alone is none.
inline constexpr int kMaxJsonDepth = 128;

// The reason given for input nested deeper than that.
inline constexpr std::string_view kJsonTooDeep = "recursion limit exceeded";

enum class JsonInputError : std::uint8_t {
  kMalformed,  // not one complete JSON value
  kTooDeep,    // nested deeper than the limit before any syntax error
};

// Parses `text` as exactly one JSON value (whitespace around it allowed).
// Fails with kTooDeep as soon as an array or object would open below
// `max_depth` levels, without reading further; with kMalformed at the first
// syntax error. Bad input never throws (only a failed allocation may). Instantiated for
// nlohmann::json and nlohmann::ordered_json.
template <class Json>
std::expected<Json, JsonInputError> parse_json_input(std::string_view text,
                                                     int max_depth = kMaxJsonDepth);

}  // namespace tidex_lib
