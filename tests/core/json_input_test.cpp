// Parsing outside JSON with bounded nesting.
#include "core/json_input.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tidex_lib {
namespace {

using Ordered = nlohmann::ordered_json;

// `depth` arrays, one inside the other, around `core`.
std::string nested(int depth, const std::string& core = "") {
  return std::string(depth, '[') + core + std::string(depth, ']');
}

TEST(JsonInput, NestingUpToTheLimitParsesAndBeyondIsRefused) {
  struct Case {
    std::string text;
    std::optional<JsonInputError> error;
  };
  const std::vector<Case> cases = {
      {"5", std::nullopt},
      {nested(kMaxJsonDepth), std::nullopt},
      {nested(kMaxJsonDepth + 1), JsonInputError::kTooDeep},
      // Objects count as levels as arrays do.
      {"{\"a\":" + nested(kMaxJsonDepth - 1) + "}", std::nullopt},
      {"{\"a\":" + nested(kMaxJsonDepth) + "}", JsonInputError::kTooDeep},
      {nested(kMaxJsonDepth - 1, "{}"), std::nullopt},
      {nested(kMaxJsonDepth, "{}"), JsonInputError::kTooDeep},
      // Siblings do not add up: only the deepest chain counts.
      {"[" + nested(kMaxJsonDepth - 1) + "," + nested(kMaxJsonDepth - 1) + "]", std::nullopt},
      // Far too deep, and never closed: refused at the limit, not read on.
      {std::string(200000, '['), JsonInputError::kTooDeep},
      {std::string(200000, '{'), JsonInputError::kMalformed},  // `{{` is a syntax error first
      {"{\"a\":" + std::string(200000, '['), JsonInputError::kTooDeep},
      // A syntax error before the limit is reached is a syntax error.
      {"[[x" + nested(kMaxJsonDepth + 1), JsonInputError::kMalformed},
      {nested(kMaxJsonDepth) + " trailing", JsonInputError::kMalformed},
      {"", JsonInputError::kMalformed},
      {"\"\xff\"", JsonInputError::kMalformed},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_json_input<Ordered>(c.text);
    const std::string shown = c.text.substr(0, 40);
    if (c.error) {
      ASSERT_FALSE(parsed.has_value()) << shown;
      EXPECT_EQ(parsed.error(), *c.error) << shown;
    } else {
      EXPECT_TRUE(parsed.has_value()) << shown;
    }
  }
}

TEST(JsonInput, BuildsTheSameValueAsTheLibrary) {
  const std::string texts[] = {
      R"({"prefix":"◇","excluded":["a","b\"c"],"rules":[{"name":"W","extensions":["html"]}]})",
      R"({"b":1,"a":2,"b":3})",  // a repeated key: the last one holds
      R"([null,true,false,-3,18446744073709551615,1.5e3,"",{},[]])",
      R"(  {"nested":{"deeper":[[{"x":[1,{"y":null}]}]]}}  )",
  };
  for (const auto& text : texts) {
    const auto ordered = parse_json_input<Ordered>(text);
    ASSERT_TRUE(ordered.has_value()) << text;
    EXPECT_EQ(ordered->dump(), Ordered::parse(text).dump()) << text;
    const auto plain = parse_json_input<nlohmann::json>(text);
    ASSERT_TRUE(plain.has_value()) << text;
    EXPECT_EQ(plain->dump(), nlohmann::json::parse(text).dump()) << text;
  }
}

}  // namespace
}  // namespace tidex_lib
