/*
 * Keeps a URL as its text and works out the components from it on each call. Parsing accepts
 * common forms in one pass with isPlainUriReference and asks uriparser about the rest; resolving
 * against a base goes through uriparser. Most accessors cut the text with split, while host and
 * port parse it again. The editing methods split, change the still encoded path and write it back
 * with compose, which carries the query and fragment along. Their results are not parsed again, so
 * whatever they insert has to be percent-encoded first.
 */
#include "Platform/Url/Url.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Files/FilePaths.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextScanning.h"

namespace platform {
namespace {

// "/", "?", "#" and "%" are absent, so text encoded with this set stays within one path segment.
constexpr std::string_view kComponentAllowedCharacters = "!$&'()*+,;=:@";

// uriparser's view of a text, freed on scope exit. The text must outlive it.
class ParsedUri {
 public:
  explicit ParsedUri(std::string_view text) {
    static const char kEmpty[] = "";
    // An empty view may hold a null pointer, so the parser is given a real address for it.
    const char* first = text.empty() ? kEmpty : text.data();
    const char* errorPosition = nullptr;
    valid_ = uriParseSingleUriExA(&uri_, first, first + text.size(), &errorPosition) == URI_SUCCESS;
  }
  ~ParsedUri() {
    if (valid_) uriFreeUriMembersA(&uri_);
  }
  // A copy would share the parser's members, and both destructors would free them.
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;

  bool valid() const { return valid_; }
  const UriUriA& uri() const { return uri_; }

 private:
  UriUriA uri_{};
  bool valid_ = false;
};

std::string_view rangeText(const UriTextRangeA& range) {
  // An unset range has null pointers and reads as empty, so callers cannot tell a missing
  // component from an empty one.
  if (!range.first || !range.afterLast) return {};
  return std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
}

// The five components of a valid URI reference, split the way RFC 3986 Appendix B does.
struct Parts {
  // An optional tells a missing component from an empty one: "a?" has an empty query, "a" has
  // none. The views point into the text that was split, which must outlive them.
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

Parts split(std::string_view text) {
  Parts parts;
  const std::size_t schemeEnd = TextScanning::findAnyOf<':', '/', '?', '#'>(text, 0);
  // The ":" counts only if it comes before any "/", "?" or "#", so "a/b:c" has no scheme and ":x"
  // stays a path.
  if (schemeEnd < text.size() && schemeEnd > 0 && text[schemeEnd] == ':') {
    parts.scheme = text.substr(0, schemeEnd);
    text.remove_prefix(schemeEnd + 1);
  }
  if (text.substr(0, 2) == "//") {
    const std::size_t end = TextScanning::findAnyOf<'/', '?', '#'>(text, 2);
    parts.authority = text.substr(2, end - 2);
    text.remove_prefix(end);
  }
  const std::size_t pathEnd = TextScanning::findAnyOf<'?', '#'>(text, 0);
  parts.path = text.substr(0, pathEnd);
  text.remove_prefix(pathEnd);
  // Only the first "?" opens the query; later ones belong to it, up to the "#".
  if (!text.empty() && text.front() == '?') {
    std::size_t end = text.find('#');
    if (end == std::string_view::npos) end = text.size();
    parts.query = text.substr(1, end - 1);
    text.remove_prefix(end);
  }
  if (!text.empty() && text.front() == '#') parts.fragment = text.substr(1);
  return parts;
}

// Writes the parts back with a replaced path, adding what keeps the path from being read as
// something else: a "/" after an authority, "/." before "//" without one (RFC 3986 section 5.3),
// "./" before a first segment with ":" in a reference without a scheme (section 4.2).
std::string compose(const Parts& parts, std::string_view path) {
  std::string text;
  if (parts.scheme) {
    text += *parts.scheme;
    text += ':';
  }
  if (parts.authority) {
    text += "//";
    text += *parts.authority;
    if (!path.empty() && path.front() != '/') text += '/';
  } else if (path.substr(0, 2) == "//") {
    // Without this the path "//x" would be read back as the host "x"; it is written "/.//x".
    text += "/.";
  } else if (!parts.scheme && !path.empty() && path.front() != '/' &&
             path.substr(0, path.find('/')).find(':') != std::string_view::npos) {
    // Otherwise "a:b" would come back as scheme "a"; it is written "./a:b".
    text += "./";
  }
  text += path;
  if (parts.query) {
    text += '?';
    text += *parts.query;
  }
  if (parts.fragment) {
    text += '#';
    text += *parts.fragment;
  }
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For texts that passed the parser, whose escapes are all well-formed.
std::string decodeValid(std::string_view text) { return Url::percentDecode(text).value_or(std::string(text)); }

// The encoded path split into its last segment and what follows it (the trailing "/" run).
struct LastSegment {
  std::size_t start = 0;  // of the segment
  std::size_t end = 0;    // where the trailing "/" run begins
};

std::optional<LastSegment> lastSegment(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  // Nothing but slashes, or an empty path, has no last segment. For "/a/b//" the result is start 3
  // and end 4.
  if (end == 0) return std::nullopt;
  std::size_t slash = path.rfind('/', end - 1);
  return LastSegment{slash == std::string_view::npos ? 0 : slash + 1, end};
}

std::size_t extensionDot(std::string_view segment) {
  std::size_t dot = segment.rfind('.');
  // A leading or final dot marks no extension, so ".profile" and "name." have none; in "a.tar.gz"
  // the dot at 5 counts.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == segment.size()) return std::string_view::npos;
  return dot;
}

// Gives at least one segment. A trailing "/" shows as an empty last one: "a/" gives "a" and "".
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      segments.push_back(path.substr(start));
      return segments;
    }
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// "." or ".." also when written with escapes ("%2E%2E"), which name the same segment.
std::string_view dotSegmentKind(std::string_view segment) {
  if (segment == "." || segment == "..") return segment;
  // The longest escaped form, "%2E%2E", has six characters, so longer segments need no decoding.
  // The results below are literals because a view of the local string would dangle.
  if (segment.find('%') == std::string_view::npos || segment.size() > 6) return {};
  std::string decoded = decodeValid(segment);
  if (decoded == ".") return ".";
  if (decoded == "..") return "..";
  return {};
}

// RFC 3986 section 5.2.4 on segments: ".." never climbs above the first segment of an absolute path.
// A relative path (no scheme, no authority, no leading "/") keeps the ".." it cannot resolve.
std::string removeDotSegments(std::string_view path, bool keepLeadingParents) {
  if (path.empty()) return {};
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> input = segmentsOf(rooted ? path.substr(1) : path);
  std::vector<std::string_view> output;
  // A final "." or ".." names a folder, so the result must end in "/": "/a/b/.." becomes "/a/". An
  // ordinary trailing "/" needs no flag, as its empty segment is copied to the output.
  bool trailingSlash = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const bool last = i + 1 == input.size();
    std::string_view kind = dotSegmentKind(input[i]);
    if (kind == ".") {
      trailingSlash = last;
    } else if (kind == "..") {
      // A kept ".." must not be cancelled by the next one: "../a/../../b" becomes "../../b". Where
      // parents are not kept, a ".." with nothing left to remove is dropped.
      if (!output.empty() && !(keepLeadingParents && output.back() == "..")) {
        output.pop_back();
      } else if (keepLeadingParents && !rooted) {
        output.push_back("..");
      }
      trailingSlash = last;
    } else {
      output.push_back(input[i]);
      trailingSlash = false;
    }
  }
  std::string result = rooted ? "/" : "";
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (i > 0) result += '/';
    result += output[i];
  }
  if (trailingSlash && !output.empty()) result += '/';
  // An empty path in a reference would mean the base document itself, so a relative path that
  // cancels out is written as the current folder. standardized clears this again for URLs with a
  // scheme or authority.
  if (!rooted && result.empty()) return "./";
  return result;
}

// Turns each run of slashes into one: "/a//b///" becomes "/a/b/".
std::string collapseSlashes(std::string_view path) {
  std::string result;
  result.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result += c;
  }
  return result;
}

std::string toText(const UriUriA& uri) {
  int required = 0;
  if (uriToStringCharsRequiredA(&uri, &required) != URI_SUCCESS || required < 0) return {};
  // The required count leaves out the terminating NUL that uriToStringA writes, hence the extra
  // character, which the resize below cuts off. An empty return means failure.
  std::string text(static_cast<std::size_t>(required) + 1, '\0');
  int written = 0;
  if (uriToStringA(text.data(), &uri, required + 1, &written) != URI_SUCCESS) return {};
  text.resize(static_cast<std::size_t>(required));
  return text;
}

// Works byte by byte, so a non-ASCII character becomes several escapes. A "%" is escaped too
// unless `allowed` lists it, so text that is already encoded would be encoded twice.
void appendPercentEncoded(std::string& out, std::string_view text, std::string_view allowed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    // NUL and bytes from 0x80 up are escaped whatever `allowed` holds.
    if (unreserved || (byte != 0 && byte < 0x80 && allowed.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
  }
}

// Character classes of RFC 3986.
enum CharacterClass : uint8_t {
  kUnreservedOrSubDelimiter = 1,  // ALPHA DIGIT "-._~" and "!$&'()*+,;="
  kColon = 2,
  kSchemeCharacter = 4,  // ALPHA DIGIT "+-."
  kSlash = 8,
  kQuestionMark = 16,
  kAt = 32,
};

// Built at compile time, so that skipRun can test a byte against several classes with one lookup.
// "%" belongs to no class here, because it is valid only with its two digits.
constexpr std::array<uint8_t, 256> makeCharacterClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool alpha = AsciiText::isLetter(static_cast<char>(c));
    const bool digit = c >= '0' && c <= '9';
    if (alpha || digit) classes[c] |= kUnreservedOrSubDelimiter | kSchemeCharacter;
  }
  for (char c : std::string_view("-._~!$&'()*+,;="))
    classes[static_cast<unsigned char>(c)] |= kUnreservedOrSubDelimiter;
  for (char c : std::string_view("+-.")) classes[static_cast<unsigned char>(c)] |= kSchemeCharacter;
  classes[':'] |= kColon;
  classes['@'] |= kAt;
  classes['/'] |= kSlash;
  classes['?'] |= kQuestionMark;
  return classes;
}

constexpr std::array<uint8_t, 256> kCharacterClasses = makeCharacterClasses();

bool isHexDigit(char c) { return hexValue(c) >= 0; }

// Steps over the characters of `classes` and "%XX" escapes from `i`; returns where the run ends.
std::size_t skipRun(std::string_view text, std::size_t i, uint8_t classes) {
  while (i < text.size()) {
    const char c = text[i];
    if (kCharacterClasses[static_cast<unsigned char>(c)] & classes) {
      ++i;
    } else if (c == '%') {
      // An incomplete escape ends the run at its "%", so callers see that the run stopped early.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return i;
      i += 3;
    } else {
      return i;
    }
  }
  return i;
}

// Whether the text is a URI reference (RFC 3986) without an IP literal, a port-less ":" or an empty
// host before a port or after user information: the addresses of lists and commands, checked in one
// pass. False says only that uriparser must decide.
bool isPlainUriReference(std::string_view text) {
  constexpr uint8_t kPathCharacter = kUnreservedOrSubDelimiter | kColon | kAt;
  std::size_t i = 0;
  std::size_t schemeEnd = 0;
  const auto isSchemeCharacter = [&](std::size_t k) {
    return (kCharacterClasses[static_cast<unsigned char>(text[k])] & kSchemeCharacter) != 0;
  };
  if (!text.empty() && AsciiText::isLetter(text[0])) {
    schemeEnd = 1;
    while (schemeEnd < text.size() && isSchemeCharacter(schemeEnd)) ++schemeEnd;
  }
  if (schemeEnd > 0 && schemeEnd < text.size() && text[schemeEnd] == ':') {
    i = schemeEnd + 1;
  } else {
    // A relative reference whose first segment holds a ":" is none.
    for (std::size_t k = 0; k < text.size() && text[k] != '/' && text[k] != '?' && text[k] != '#'; ++k) {
      // uriparser then decides; a text such as "1a:b" ends up here because a scheme must begin
      // with a letter.
      if (text[k] == ':') return false;
    }
  }

  if (text.substr(i, 2) == "//") {
    const std::size_t start = i + 2;
    const std::size_t end = TextScanning::findAnyOf<'/', '?', '#'>(text, start);
    const std::string_view authority = text.substr(start, end - start);
    // User information runs to the first "@" and may hold ":"; the host holds neither.
    std::size_t hostStart = 0;
    std::size_t at = 0;
    while (at < authority.size() && authority[at] != '@') ++at;
    if (at < authority.size()) {
      // The run has to stop exactly at the "@"; an earlier stop means a character or escape that
      // does not belong there.
      if (skipRun(authority, 0, kUnreservedOrSubDelimiter | kColon) != at) return false;
      hostStart = at + 1;
      if (hostStart == authority.size()) return false;
    }
    const std::size_t hostEnd = skipRun(authority, hostStart, kUnreservedOrSubDelimiter);
    if (hostEnd < authority.size()) {
      if (authority[hostEnd] != ':' || hostEnd == hostStart || hostEnd + 1 == authority.size()) return false;
      // Only digits are checked here, not the size of the number; port applies the limit.
      for (std::size_t k = hostEnd + 1; k < authority.size(); ++k) {
        if (authority[k] < '0' || authority[k] > '9') return false;
      }
    }
    i = end;
  }

  // Each run stops at the first character it may not hold, so reaching the end proves the whole
  // text. In "a#b#c" the second "#" stops the last run and the answer is false.
  i = skipRun(text, i, kPathCharacter | kSlash);
  if (i < text.size() && text[i] == '?') i = skipRun(text, i + 1, kPathCharacter | kSlash | kQuestionMark);
  if (i < text.size() && text[i] == '#') i = skipRun(text, i + 1, kPathCharacter | kSlash | kQuestionMark);
  return i == text.size();
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  // An empty text is refused before either check.
  if (text.empty()) return std::nullopt;
  if (!isPlainUriReference(text) && !ParsedUri(text).valid()) return std::nullopt;
  return Url(std::string(text));
}

std::optional<Url> Url::parse(std::string_view reference, const Url& base) {
  // Both parsed views must live until toText is done, since the resolved URI may point into their
  // texts.
  ParsedUri parsedReference(reference);
  ParsedUri parsedBase(base.text_);
  if (!parsedReference.valid() || !parsedBase.valid()) return std::nullopt;
  UriUriA resolved{};
  // Strict resolution takes a reference that has a scheme as absolute, even when the base has the
  // same scheme.
  if (uriAddBaseUriExA(&resolved, &parsedReference.uri(), &parsedBase.uri(), URI_RESOLVE_STRICTLY) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::string text = toText(resolved);
  uriFreeUriMembersA(&resolved);
  // toText reports failure with an empty string. The joined text is parsed once more before it
  // becomes a Url.
  if (text.empty() || !ParsedUri(text).valid()) return std::nullopt;
  return Url(std::move(text));
}

Url Url::fileURL(std::string_view path, bool isDirectory) {
  std::string absolute = collapseSlashes(FilePaths::makeAbsolute(path));
  // The trailing "/" is what hasDirectoryPath looks for. A slash already at the end stays even
  // when isDirectory is false.
  if (isDirectory && absolute.back() != '/') absolute += '/';
  // The path must start with "/": the authority is then empty, and the first segment is not taken
  // for a host.
  return Url("file://" + percentEncode(absolute, kPathAllowedCharacters));
}

std::string Url::scheme() const {
  Parts parts = split(text_);
  return parts.scheme ? AsciiText::lowercased(*parts.scheme) : std::string();
}

bool Url::isFileURL() const { return scheme() == "file"; }

std::size_t Url::leadingSchemeLength(std::string_view text) {
  if (text.empty() || !AsciiText::isLetter(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i + 1;
    if (!AsciiText::isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

bool Url::isWebURL() const {
  const std::size_t length = leadingSchemeLength(text_);
  if (length == 0) return false;
  const std::string_view scheme = std::string_view(text_).substr(0, length - 1);
  return AsciiText::equalsIgnoringCase(scheme, "http") || AsciiText::equalsIgnoringCase(scheme, "https");
}

std::optional<std::string> Url::host() const {
  ParsedUri parsed(text_);
  if (!parsed.valid()) return std::nullopt;
  std::string_view host = rangeText(parsed.uri().hostText);
  if (host.empty()) return std::nullopt;
  return decodeValid(host);
}

std::optional<int> Url::port() const {
  ParsedUri parsed(text_);
  if (!parsed.valid()) return std::nullopt;
  std::string_view digits = rangeText(parsed.uri().portText);
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the value from overflowing: it never goes beyond 655359,
    // however many digits follow.
    if (value > 65535) return std::nullopt;
  }
  return value;
}

std::string Url::path() const {
  // Decoding turns "%2F" into a plain "/", which can then no longer be told from a separator;
  // encodedPath keeps the difference. Trailing slashes go, except for the root: "/a/b/" gives
  // "/a/b".
  std::string decoded = decodeValid(split(text_).path);
  while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

std::string Url::encodedPath() const { return std::string(split(text_).path); }

std::optional<std::string> Url::query() const {
  Parts parts = split(text_);
  if (!parts.query) return std::nullopt;
  return std::string(*parts.query);
}

std::optional<std::string> Url::fragment() const {
  Parts parts = split(text_);
  if (!parts.fragment) return std::nullopt;
  return std::string(*parts.fragment);
}

// Splits at "&" and the first "=" before decoding, so an escaped "%26" or "%3D" stays inside its
// item. "a=1&b&c=" gives a with "1", b without a value and c with an empty one. A "+" stays a "+".
std::vector<UrlQueryItem> Url::queryItems() const {
  std::vector<UrlQueryItem> items;
  Parts parts = split(text_);
  if (!parts.query || parts.query->empty()) return items;
  std::string_view query = *parts.query;
  while (true) {
    std::size_t ampersand = query.find('&');
    std::string_view item = query.substr(0, ampersand);
    std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      items.push_back({decodeValid(item), std::nullopt});
    } else {
      items.push_back({decodeValid(item.substr(0, equals)), decodeValid(item.substr(equals + 1))});
    }
    // The test comes after the item is stored, so a query ending in "&" yields one last item with
    // an empty name.
    if (ampersand == std::string_view::npos) break;
    query.remove_prefix(ampersand + 1);
  }
  return items;
}

std::string Url::encodedLastPathComponent() const {
  std::string_view path = split(text_).path;
  if (path.empty()) return {};
  auto last = lastSegment(path);
  // The path holds only slashes, and the root is named "/".
  if (!last) return "/";
  return std::string(path.substr(last->start, last->end - last->start));
}

std::string Url::lastPathComponent() const { return decodeValid(encodedLastPathComponent()); }

bool Url::hasDirectoryPath() const {
  std::string_view path = split(text_).path;
  return !path.empty() && path.back() == '/';
}

std::string Url::pathExtension() const {
  std::string_view path = split(text_).path;
  auto last = lastSegment(path);
  if (!last) return {};
  std::string_view segment = path.substr(last->start, last->end - last->start);
  // The dot is looked for before decoding, so an escaped "%2E" starts no extension.
  std::size_t dot = extensionDot(segment);
  return dot == std::string_view::npos ? std::string() : decodeValid(segment.substr(dot + 1));
}

Url Url::deletingLastPathComponent() const {
  Parts parts = split(text_);
  auto last = lastSegment(parts.path);
  if (!last) return *this;
  // A single relative segment leaves the current folder, "./", since an empty path would mean
  // something else in a reference.
  if (last->start == 0) return Url(compose(parts, "./"));
  // The slash before the removed segment stays, so the result is a folder: "/a/b/" becomes "/a/".
  return Url(compose(parts, parts.path.substr(0, last->start)));
}

Url Url::deletingPathExtension() const {
  Parts parts = split(text_);
  auto last = lastSegment(parts.path);
  if (!last) return *this;
  std::string_view segment = parts.path.substr(last->start, last->end - last->start);
  std::size_t dot = extensionDot(segment);
  if (dot == std::string_view::npos) return *this;
  std::string path(parts.path.substr(0, last->start + dot));
  // Puts the trailing slashes back: "/a/b.ts/" becomes "/a/b/".
  path += parts.path.substr(last->end);
  return Url(compose(parts, path));
}

Url Url::appendingPathComponent(std::string_view component) const {
  // "/" is kept by the encoding and nothing else becomes one: leading ones can go first.
  const std::size_t firstKept = component.find_first_not_of('/');
  if (firstKept == std::string_view::npos) return *this;
  component.remove_prefix(firstKept);
  Parts parts = split(text_);
  // With no query or fragment the text ends with the path, so adding to the text is the same as
  // adding to the path. Both ways must encode the component alike.
  if (!parts.query && !parts.fragment && !parts.path.empty() && parts.path.back() == '/') {
    // A folder URL (every entry of a list resolves under one): the text just grows.
    std::string text;
    text.reserve(text_.size() + component.size() + component.size() / 2);
    text += text_;
    appendPercentEncoded(text, component, kPathAllowedCharacters);
    return Url(std::move(text));
  }
  const std::string encoded = percentEncode(component, kPathAllowedCharacters);
  std::string path(parts.path);
  if (path.empty()) {
    // After an authority the path needs a "/", or the component would run into the host.
    path = parts.authority ? "/" + encoded : encoded;
  } else {
    if (path.back() != '/') path += '/';
    path += encoded;
  }
  return Url(compose(parts, path));
}

Url Url::appendingPathExtension(std::string_view extension) const {
  // A "/" would start a new segment, so such an extension leaves the URL unchanged, as an empty
  // one does.
  if (extension.empty() || extension.find('/') != std::string_view::npos) return *this;
  Parts parts = split(text_);
  auto last = lastSegment(parts.path);
  if (!last) return *this;
  // The extension goes before the trailing slashes: "/a/b/" with "ts" becomes "/a/b.ts/".
  std::string path(parts.path.substr(0, last->end));
  path += '.';
  path += percentEncode(extension, kComponentAllowedCharacters);
  path += parts.path.substr(last->end);
  return Url(compose(parts, path));
}

Url Url::standardized() const {
  Parts parts = split(text_);
  if (parts.path.empty()) return *this;
  const bool relativeReference = !parts.scheme && !parts.authority;
  std::string path;
  if (isFileURL()) {
    // Repeated slashes are merged for file URLs only; elsewhere an empty segment is part of the
    // address and is kept.
    path = removeDotSegments(collapseSlashes(parts.path), false);
  } else {
    path = removeDotSegments(parts.path, relativeReference);
  }
  // With a scheme or authority an empty path is no reference to a base, so "x:a/.." becomes "x:".
  if (!relativeReference && path == "./") path.clear();
  return Url(compose(parts, path));
}

std::string Url::percentEncode(std::string_view text, std::string_view allowed) {
  std::string result;
  result.reserve(text.size());
  appendPercentEncoded(result, text, allowed);
  return result;
}

// One malformed escape fails the whole text rather than being copied through. The result is raw
// bytes: it may hold a NUL and need not be valid UTF-8.
std::optional<std::string> Url::percentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Joins the two digits into one byte: "%41" gives 4 and 1, which make 0x41, "A".
    result += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return result;
}

}  // namespace platform
