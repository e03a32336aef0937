// Arbitrary text as a URL, and as a reference against a network and a file base; every accessor and
// path operation must work on whatever the parser accepts, and the parser accepts what uriparser does.
#include <uriparser/Uri.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Url/Url.h"

namespace {

void exercise(const platform::Url& url) {
  (void)url.scheme();
  (void)url.isFileURL();
  (void)url.host();
  (void)url.port();
  (void)url.path();
  (void)url.encodedPath();
  (void)url.query();
  (void)url.fragment();
  (void)url.queryItems();
  (void)url.lastPathComponent();
  (void)url.encodedLastPathComponent();
  (void)url.hasDirectoryPath();
  (void)url.pathExtension();
  // Each derived URL must itself be a URL the parser accepts.
  const platform::Url derived[] = {
      url.deletingLastPathComponent(),   url.deletingPathExtension(), url.appendingPathComponent("a b/%.x"),
      url.appendingPathExtension("srt"), url.standardized(),          url.standardized().standardized(),
  };
  for (const platform::Url& d : derived) {
    if (!d.absoluteString().empty() && !platform::Url::parse(d.absoluteString())) __builtin_trap();
    (void)d.path();
    (void)d.lastPathComponent();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::Url httpBase = *platform::Url::parse("http://a/b/c/d;p?q");
  static const platform::Url fileBase = platform::Url::fileURL("/music/lists/radio.m3u");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Url::parse checks plain references itself: it must agree with uriparser on every text.
  UriUriA uri{};
  const char* errorPosition = nullptr;
  const bool uriparserAccepts =
      size > 0 && uriParseSingleUriExA(&uri, text.data(), text.data() + size, &errorPosition) == URI_SUCCESS;
  if (uriparserAccepts) uriFreeUriMembersA(&uri);
  if (platform::Url::parse(text).has_value() != uriparserAccepts) __builtin_trap();
  if (auto url = platform::Url::parse(text)) exercise(*url);
  if (auto url = platform::Url::parse(text, httpBase)) exercise(*url);
  if (auto url = platform::Url::parse(text, fileBase)) exercise(*url);
  (void)platform::Url::percentDecode(text);
  exercise(platform::Url::fileURL(text.empty() ? std::string_view("/") : text));
  return 0;
}
