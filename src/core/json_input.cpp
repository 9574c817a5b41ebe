#include "core/json_input.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tidex_lib {
namespace {

// Builds the value from the parser's events, refusing to open a container
// below the depth limit. Only the chain of open containers is held by
// pointer: a container is changed only while it is the innermost open one,
// so none of those pointers moves.
template <class Json>
class DepthLimitedBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit DepthLimitedBuilder(int max_depth) : max_depth_(max_depth) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool key(string_t& key) {
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const typename Json::exception& /*error*/) {
    error_ = JsonInputError::kMalformed;
    return false;
  }

  JsonInputError error() const { return error_; }
  Json take() { return std::move(root_); }

 private:
  // Places `value` where the parser is now; returns where it landed.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (std::ssize(open_) >= max_depth_) {
      error_ = JsonInputError::kTooDeep;
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  int max_depth_;
  Json root_;
  std::vector<Json*> open_;
  string_t key_;
  JsonInputError error_ = JsonInputError::kMalformed;
};

}  // namespace

template <class Json>
std::expected<Json, JsonInputError> parse_json_input(std::string_view text, int max_depth) {
  DepthLimitedBuilder<Json> builder(max_depth);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    return std::unexpected(builder.error());
  }
  return builder.take();
}

template std::expected<nlohmann::json, JsonInputError> parse_json_input<nlohmann::json>(
    std::string_view, int);
template std::expected<nlohmann::ordered_json, JsonInputError>
parse_json_input<nlohmann::ordered_json>(std::string_view, int);

}  // namespace tidex_lib
