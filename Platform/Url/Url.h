#pragma once
// One value type for file and network URLs (RFC 3986, through uriparser).
// File URLs are written the way the system always wrote them: "file:///a/b%20c.srt"
// (path percent-encoded except for unreserved characters and "/", "!$&'()*+,;=:@").
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct UrlQueryItem {
  std::string name;
  std::optional<std::string> value;  // nullopt for "?flag" without "="
  friend bool operator==(const UrlQueryItem&, const UrlQueryItem&) = default;
};

class Url {
 public:
  // A syntactically valid absolute URL or relative reference; nullopt otherwise (blanks, bad escapes,
  // characters that must be percent-encoded). Kept as given: absoluteString() returns the same text.
  // An empty text is no URL.
  static std::optional<Url> parse(std::string_view text);
  // Resolves a reference against a base (RFC 3986 section 5, strict); nullopt when the reference is
  // invalid or the base is itself relative. An empty reference gives the base without its fragment.
  static std::optional<Url> parse(std::string_view reference, const Url& base);
  // A file URL for an absolute path (a relative path is made absolute against the working folder;
  // repeated "/" collapsed, dot segments kept). A directory URL, or a path ending in "/", ends with "/".
  // The file system is not consulted.
  static Url fileURL(std::string_view path, bool isDirectory = false);
  // The length of "scheme:" at the start of the text (a letter, then letters, digits, "+", "-" or ".",
  // then ":"); 0 when the text does not begin with a scheme.
  static std::size_t leadingSchemeLength(std::string_view text);
  // http or https, in any case.
  bool isWebURL() const;

  const std::string& absoluteString() const { return text_; }
  // Lower-cased scheme, "" for a relative reference.
  std::string scheme() const;
  bool isFileURL() const;
  // Percent-decoded, brackets of an IP literal removed; nullopt when there is no host or it is empty
  // ("file:///a").
  std::optional<std::string> host() const;
  std::optional<int> port() const;  // nullopt when absent, empty or above 65535
  // Percent-decoded path ("/a/b c.srt"); for a file URL the file-system path. A trailing "/" is
  // dropped except for "/" itself; "" when the URL has no path ("http://h").
  std::string path() const;
  // Percent-encoded path as written.
  std::string encodedPath() const;
  std::optional<std::string> query() const;     // encoded, without "?"
  std::optional<std::string> fragment() const;  // encoded, without "#"
  // Percent-decoded items split at "&" and the first "="; "+" is kept as "+". Empty when there is no
  // query or it is empty; "a&&b" gives an item with an empty name between them.
  std::vector<UrlQueryItem> queryItems() const;

  // The last segment of the path, trailing "/" ignored ("file:///a/b/" gives "b"); "/" for a root path,
  // "" for an empty path. Percent-decoded; encodedLastPathComponent() gives it as written.
  std::string lastPathComponent() const;
  std::string encodedLastPathComponent() const;
  // True when the path ends with "/".
  bool hasDirectoryPath() const;
  // Without the dot, "" when none; a leading dot alone is no extension (".hidden" has none).
  std::string pathExtension() const;
  // The path operations below keep the query and fragment. The last segment is removed as written
  // ("/a/b" and "/a/b/" both give "/a/"); a root or empty path stays as it is, a relative single
  // segment gives "./".
  Url deletingLastPathComponent() const;
  Url deletingPathExtension() const;
  // The component is percent-encoded as a path ("%" becomes "%25"); a "/" in it separates segments.
  Url appendingPathComponent(std::string_view component) const;
  // Unchanged for an empty extension, one holding "/", or a URL without a last component.
  Url appendingPathExtension(std::string_view extension) const;
  // "." and ".." segments removed (never above the root; a relative reference keeps leading ".."),
  // symbolic links not resolved. File URLs also lose repeated "/".
  Url standardized() const;

  // Characters kept by percentEncode besides ALPHA, DIGIT and "-._~".
  static constexpr std::string_view kPathAllowedCharacters = "!$&'()*+,;=:@/";
  static constexpr std::string_view kQueryAllowedCharacters = "!$&'()*+,;=:@/?";
  // Upper-case "%XX" for every byte that is neither unreserved nor in `allowed` (UTF-8 bytes one by one).
  static std::string percentEncode(std::string_view text, std::string_view allowed);
  // nullopt when a "%" is not followed by two hex digits.
  static std::optional<std::string> percentDecode(std::string_view text);

  friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

 private:
  explicit Url(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace platform
