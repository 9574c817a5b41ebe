#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The content security policy of the program's pages, and how it gets into
// them. The build puts it into every HTML file it embeds (tools/
// embed_assets.cpp), so the page is served as stored, without a copy.
namespace tidex_lib::shell {

// The policy with no inline element allowed: scripts, styles, images, fonts
// and everything else only from the program's own origin; no connections,
// frames, plug-ins, forms or base URL elsewhere.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "font-src 'self'; manifest-src 'self'; connect-src 'none'; frame-src 'none'; "
    "worker-src 'none'; object-src 'none'; media-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// The texts of the inline <script> (no src attribute) and <style> elements of
// `html`, in document order, each as the browser hashes it (the bytes between
// the start and the end tag). Tag names are matched without regard to case.
struct InlineElements {
  std::vector<std::string_view> scripts;
  std::vector<std::string_view> styles;
};
InlineElements inline_elements(std::string_view html);

// "'sha256-BASE64'": the source expression that allows exactly the inline
// element whose text is `text`.
std::string hash_source(std::string_view text);

// kContentSecurityPolicy with each of `scripts` and `styles` (element texts)
// allowed by its hash in script-src or style-src. Never 'unsafe-inline'.
std::string content_security_policy(std::span<const std::string_view> scripts,
                                    std::span<const std::string_view> styles);

// `html` with the policy that allows its own inline elements and nothing else
// as the first element in <head> (a meta element: Qt 6.4's scheme handler
// cannot send reply headers), or at its start when it has no <head>.
std::string with_content_security_policy(std::string_view html);

}  // namespace tidex_lib::shell
