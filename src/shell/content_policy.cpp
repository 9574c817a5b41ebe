#include "shell/content_policy.hpp"

#include <QByteArray>
#include <QCryptographicHash>

namespace tidex_lib::shell {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the case-blind `needle` (lower case) first occurs in `text` from `from`.
std::size_t find_blind(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && lower(text[at + i]) == needle[i]) {
      ++i;
    }
    if (i == needle.size()) {
      return at;
    }
  }
  return std::string_view::npos;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The next start tag `<NAME` (followed by a space, "/" or ">") from `from`:
// where it begins, or npos.
std::size_t find_start_tag(std::string_view html, std::string_view name, std::size_t from) {
  const std::string open = "<" + std::string(name);
  for (std::size_t at = find_blind(html, open, from); at != std::string_view::npos;
       at = find_blind(html, open, at + 1)) {
    const std::size_t after = at + open.size();
    if (after < html.size() &&
        (is_space(html[after]) || html[after] == '>' || html[after] == '/')) {
      return at;
    }
  }
  return std::string_view::npos;
}

// True when the attributes text of a start tag has an attribute `name`.
bool has_attribute(std::string_view attributes, std::string_view name) {
  for (std::size_t at = find_blind(attributes, name, 0); at != std::string_view::npos;
       at = find_blind(attributes, name, at + 1)) {
    const bool starts = at == 0 || is_space(attributes[at - 1]);
    const std::size_t after = at + name.size();
    const bool ends = after == attributes.size() || is_space(attributes[after]) ||
                      attributes[after] == '=' || attributes[after] == '>' ||
                      attributes[after] == '/';
    if (starts && ends) {
      return true;
    }
  }
  return false;
}

// The texts of the elements `name` in `html`; with `skip_src`, those with a
// src attribute are left out (they are not inline).
std::vector<std::string_view> element_texts(std::string_view html, std::string_view name,
                                            bool skip_src) {
  std::vector<std::string_view> texts;
  const std::string close = "</" + std::string(name);
  std::size_t at = 0;
  while ((at = find_start_tag(html, name, at)) != std::string_view::npos) {
    const std::size_t tag_end = html.find('>', at);
    if (tag_end == std::string_view::npos) {
      break;
    }
    const std::size_t end = find_blind(html, close, tag_end + 1);
    if (end == std::string_view::npos) {
      break;
    }
    const auto attributes = html.substr(at + 1 + name.size(), tag_end - at - 1 - name.size());
    if (!skip_src || !has_attribute(attributes, "src")) {
      texts.push_back(html.substr(tag_end + 1, end - tag_end - 1));
    }
    at = end + close.size();
  }
  return texts;
}

// `directive`'s value in `policy` with `sources` appended to it.
std::string with_sources(std::string policy, std::string_view directive,
                         std::span<const std::string_view> texts) {
  if (texts.empty()) {
    return policy;
  }
  const std::string key = std::string(directive) + " ";
  std::size_t at = policy.find(key);
  const std::size_t end = at == std::string::npos ? std::string::npos : policy.find(';', at);
  std::string sources;
  for (const auto text : texts) {
    sources += " " + hash_source(text);
  }
  policy.insert(end == std::string::npos ? policy.size() : end, sources);
  return policy;
}

}  // namespace

InlineElements inline_elements(std::string_view html) {
  return {.scripts = element_texts(html, "script", true),
          .styles = element_texts(html, "style", false)};
}

std::string hash_source(std::string_view text) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
  return "'sha256-" + digest.toBase64().toStdString() + "'";
}

std::string content_security_policy(std::span<const std::string_view> scripts,
                                    std::span<const std::string_view> styles) {
  return with_sources(with_sources(std::string(kContentSecurityPolicy), "script-src", scripts),
                      "style-src", styles);
}

std::string with_content_security_policy(std::string_view html) {
  const auto elements = inline_elements(html);
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           content_security_policy(elements.scripts, elements.styles) + "\">";
  // The first "<head" that opens the element ("<head>" or "<head ...>").
  const std::size_t head = find_start_tag(html, "head", 0);
  const std::size_t close = head == std::string_view::npos ? head : html.find('>', head);
  std::string out;
  out.reserve(html.size() + meta.size());
  if (close == std::string_view::npos) {
    out.append(meta).append(html);
  } else {
    out.append(html.substr(0, close + 1)).append(meta).append(html.substr(close + 1));
  }
  return out;
}

}  // namespace tidex_lib::shell
