// Arbitrary text as an IPTV list (extended M3U, PLS, HLS by mistake) under no base, a file base and a web
// base, and its pieces on their own. Whatever comes back must keep the parser's promises: only allowed
// schemes, web logos, positive finite durations, trimmed non-empty groups, and the same channels however
// the text is split between threads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "StrevioCore/Engine/M3UPlaylistParser.h"

namespace {

using namespace strevio;

bool schemeIsOneOf(const platform::Url& url, std::initializer_list<std::string_view> schemes) {
  const std::string scheme = url.scheme();
  for (std::string_view allowed : schemes) {
    if (scheme == allowed) return true;
  }
  return false;
}

void check(const std::vector<M3UChannelItem>& channels) {
  for (const auto& channel : channels) {
    if (!schemeIsOneOf(channel.url, {"http", "https", "file"})) __builtin_trap();
    if (channel.logoURL && !schemeIsOneOf(*channel.logoURL, {"http", "https"})) __builtin_trap();
    if (channel.durationSeconds && !(std::isfinite(*channel.durationSeconds) && *channel.durationSeconds > 0)) {
      __builtin_trap();
    }
    if (channel.groupTitle && channel.groupTitle->empty()) __builtin_trap();
    (void)channel.toStrevioMediaItem();
  }
}

std::string rows(const std::vector<M3UChannelItem>& channels) {
  std::string out;
  for (const auto& channel : channels) {
    out += channel.title + '\x1F' + channel.url.absoluteString() + '\x1F' + channel.groupTitle.value_or("") + '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::Url fileBase = *platform::Url::parse("file:///srv/tv/lists/main.m3u");
  static const platform::Url webBase = *platform::Url::parse("https://example.com/lists/main.m3u?token=1");
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  check(M3UPlaylistParser::parse(text));
  check(M3UPlaylistParser::parse(text, fileBase));
  check(M3UPlaylistParser::parse(text, webBase));
  (void)M3UPlaylistParser::isHLSManifest(text);

  std::string storage;
  const std::string_view normalized = M3UPlaylistParser::detail::normalize(text, storage);
  check(M3UPlaylistParser::detail::parsePLS(normalized, fileBase));
  // Starting threads is slow next to a small input: every fourth length is enough to try the cuts.
  if (size % 4 == 0 && rows(M3UPlaylistParser::detail::parseExtendedM3U(normalized, webBase, 1)) !=
                           rows(M3UPlaylistParser::detail::parseExtendedM3U(normalized, webBase, 3))) {
    __builtin_trap();
  }
  (void)M3UPlaylistParser::detail::parseExtInfLine(text);
  (void)M3UPlaylistParser::detail::extractAttribute("tvg-name", text);
  (void)M3UPlaylistParser::detail::resolveSafeURL(text, fileBase);
  (void)M3UPlaylistParser::detail::resolveSafeURL(text, webBase);
  return 0;
}
