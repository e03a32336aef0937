#include "StrevioCore/Engine/M3UPlaylistParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Foundation/UuidBatch.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/LenientUrl.h"
#include "StrevioCore/Models/StrevioMediaItem.h"

namespace strevio::M3UPlaylistParser {
namespace {

namespace scan = platform::TextScanning;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kHLSSniffCharacters = 4096;
constexpr std::size_t kPLSSniffCharacters = 256;

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string lowercased(std::string_view text) {
  if (!isAscii(text)) return platform::UnicodeText::lowercased(text);
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalsIgnoringASCIICase(std::string_view text, std::string_view lowercaseWord) {
  if (text.size() != lowercaseWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (asciiLower(text[i]) != lowercaseWord[i]) return false;
  }
  return true;
}

// The scheme of a URL as written, empty for a relative reference: what Url::scheme() finds, without
// splitting the whole address for every entry of a long list.
std::string_view schemeOf(const platform::Url& url) {
  const std::string_view text = url.absoluteString();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i > 0 ? text.substr(0, i) : std::string_view();
    if (c == '/' || c == '?' || c == '#') break;
  }
  return {};
}

// The members of allowedSchemes(), compared without building a lower-cased copy.
bool hasAllowedScheme(const platform::Url& url) {
  const std::string_view scheme = schemeOf(url);
  return equalsIgnoringASCIICase(scheme, "http") || equalsIgnoringASCIICase(scheme, "https") ||
         equalsIgnoringASCIICase(scheme, "file");
}

bool hasWebScheme(const platform::Url& url) {
  const std::string_view scheme = schemeOf(url);
  return equalsIgnoringASCIICase(scheme, "http") || equalsIgnoringASCIICase(scheme, "https");
}

// The offset of the next '"' or ',' at or after `from`, text.size() when there is none; eight bytes at
// a time, since attribute parts run to a hundred bytes and more on every line of a list.
std::size_t nextQuoteOrComma(std::string_view text, std::size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = from;
  while (i + 8 <= text.size()) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    const uint64_t quotes = word ^ (kOnes * '"');
    const uint64_t commas = word ^ (kOnes * ',');
    // A byte of either is zero exactly when the word holds that character.
    const uint64_t found = ((quotes - kOnes) & ~quotes & kHighs) | ((commas - kOnes) & ~commas & kHighs);
    if (found) break;
    i += 8;
  }
  while (i < text.size() && text[i] != '"' && text[i] != ',') ++i;
  return i;
}

// A relative path that standardizing could change: "." and ".." steps, empty steps.
bool mayNeedStandardizing(std::string_view relativePath) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relativePath.find('/', start);
    const std::string_view step = relativePath.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (step.empty() || step == "." || step == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// Positive finite seconds; "-1" (live), 0 and texts that are no number give none. An infinite length is
// no length either: it would make the channel impossible to write as JSON.
std::optional<double> positiveSeconds(std::string_view text) {
  const std::optional<double> value = platform::NumberText::parseFiniteDouble(text);
  if (value && *value > 0) return value;
  return std::nullopt;
}

// Each line of a normalised text, without its line feed.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (true) {
    if (start == text.size()) {
      visit(std::string_view());
      return;
    }
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    const std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    visit(text.substr(start, end - start));
    if (!found) return;
    start = end + 1;
  }
}

// resolveSafeURL with the base's folder worked out once for a whole list.
class EntryResolver {
 public:
  explicit EntryResolver(const std::optional<platform::Url>& baseURL) : base_(baseURL) {
    if (base_ && base_->isFileURL()) {
      folder_ = base_->deletingLastPathComponent();
      folderIsStandard_ = folder_->standardized() == *folder_;
    }
  }

  std::optional<platform::Url> resolve(std::string_view value) const {
    if (scan::startsWithCharacters(value, "/")) return platform::Url::fileURL(value);

    if (auto url = platform::LenientUrl::parse(value); url && !schemeOf(*url).empty()) {
      if (hasAllowedScheme(*url)) return url;
      return std::nullopt;
    }

    // A relative reference.
    if (!base_) return std::nullopt;
    if (folder_) {
      platform::Url joined = folder_->appendingPathComponent(value);
      if (folderIsStandard_ && !mayNeedStandardizing(value)) return joined;
      return joined.standardized();
    }
    auto resolved = platform::LenientUrl::parse(value, *base_);
    if (!resolved || !hasAllowedScheme(*resolved)) return std::nullopt;
    return resolved;
  }

 private:
  const std::optional<platform::Url>& base_;
  std::optional<platform::Url> folder_;
  bool folderIsStandard_ = false;
};

constexpr std::string_view kGroupTitle = "group-title";
constexpr std::string_view kLogo = "tvg-logo";
constexpr std::string_view kName = "tvg-name";

// The values of several attributes in one pass over the "=" signs of the text. For each name the
// first "=" that completes `name = "value"` is its leftmost match, since later signs can only belong
// to matches that start later.
template <std::size_t N>
std::array<std::optional<std::string>, N> extractAttributes(std::string_view text,
                                                            const std::array<std::string_view, N>& names) {
  std::array<std::optional<std::string>, N> values;
  std::array<bool, N> matched{};
  std::size_t unmatched = N;
  for (std::size_t equals = text.find('='); equals != std::string_view::npos && unmatched > 0;
       equals = text.find('=', equals + 1)) {
    const std::size_t open = scan::skipWhitespace(text, equals + 1);
    if (open >= text.size() || text[open] != '"') continue;
    const std::size_t close = text.find('"', open + 1);
    // Without a closing quote no later sign can complete a match either.
    if (close == std::string_view::npos) break;
    const std::size_t nameEnd = scan::skipWhitespaceBackward(text, equals);
    for (std::size_t k = 0; k < N; ++k) {
      const std::string_view name = names[k];
      if (matched[k] || nameEnd < name.size()) continue;
      if (!equalsIgnoringASCIICase(text.substr(nameEnd - name.size(), name.size()), name)) continue;
      matched[k] = true;
      --unmatched;
      const std::string_view value = scan::trimWhitespaceAndNewlines(text.substr(open + 1, close - open - 1));
      if (!value.empty()) values[k] = std::string(value);
    }
  }
  return values;
}

bool isHLSManifestUppercased(std::string_view upper) {
  static constexpr std::string_view kMarkers[] = {"#EXT-X-STREAM-INF", "#EXT-X-TARGETDURATION", "#EXT-X-MEDIA-SEQUENCE",
                                                  "#EXT-X-PART-INF"};
  for (std::string_view marker : kMarkers) {
    if (upper.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

bool looksLikePLS(std::string_view normalizedText) {
  const std::string head = lowercased(scan::characterPrefix(normalizedText, kPLSSniffCharacters));
  return head.find("[playlist]") != std::string::npos;
}

// An entry number: a whole decimal of 1 or more, an optional sign allowed, nothing else.
std::optional<int64_t> entryNumber(std::string_view key, std::string_view prefix) {
  if (!key.starts_with(prefix)) return std::nullopt;
  const std::optional<int64_t> number = platform::NumberText::parseInt64(key.substr(prefix.size()));
  if (!number || *number < 1) return std::nullopt;
  return number;
}

// A line that names an entry: not empty, and not a directive or comment (a "#" of its own first).
bool isEntryLine(std::string_view line) {
  return !line.empty() && !(line.front() == '#' && scan::isStandaloneCharacter(line, 0));
}

// The start of the line after the first entry line that starts after `from`, text.size() when there is
// none. Every entry line leaves nothing pending, so the lines after it read the same on their own.
std::size_t cutAfterEntryLine(std::string_view text, std::size_t from) {
  const std::size_t lineFeed = text.find('\n', from);
  std::size_t start = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (isEntryLine(scan::trimWhitespaceAndNewlines(text.substr(start, end - start)))) {
      return end == text.size() ? end : end + 1;
    }
    start = end + 1;
  }
  return text.size();
}

// The channels of one run of whole lines that starts with nothing pending.
std::vector<M3UChannelItem> parseLines(std::string_view text, const EntryResolver& resolver) {
  platform::UuidBatch identities;
  std::vector<M3UChannelItem> channels;
  // Extended lists carry about two lines per channel of some 80 bytes or more.
  channels.reserve(text.size() / 160 + 1);
  detail::ExtInfMetadata pending;
  forEachLine(text, [&](std::string_view rawLine) {
    const std::string_view line = scan::trimWhitespaceAndNewlines(rawLine);
    if (line.empty()) return;
    if (line.front() == '#') {
      if (scan::startsWithCharacters(line, "#EXTINF:")) {
        pending = detail::parseExtInfLine(line);
        return;
      }
      if (scan::startsWithCharacters(line, "#EXTGRP:")) {
        const std::string_view group = scan::trimWhitespaceAndNewlines(line.substr(8));
        if (!group.empty()) pending.groupTitle = std::string(group);
        return;
      }
      // Directives ("#EXTM3U" included) and comments leave the pending values alone.
      if (scan::isStandaloneCharacter(line, 0)) return;
    }

    if (std::optional<platform::Url> url = resolver.resolve(line)) {
      std::string title =
          pending.title && !pending.title->empty() ? std::move(*pending.title) : StrevioMediaItem::inferTitle(*url);
      channels.emplace_back(identities.next(), std::move(title), std::move(*url), std::move(pending.groupTitle),
                            std::move(pending.logoURL), pending.durationSeconds);
    }
    // A refused entry takes its metadata with it, so the next entry does not inherit it.
    pending = detail::ExtInfMetadata{};
  });
  return channels;
}

// Lists of many megabytes are read in parallel pieces; small ones on the calling thread.
std::size_t parallelWorkers(std::size_t textSize) {
  constexpr std::size_t kBytesPerWorker = std::size_t{2} << 20;
  constexpr std::size_t kMostWorkers = 8;
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({hardware, kMostWorkers, textSize / kBytesPerWorker}));
}

}  // namespace

const std::set<std::string, std::less<>>& allowedSchemes() {
  static const std::set<std::string, std::less<>> schemes{"http", "https", "file"};
  return schemes;
}

bool isHLSManifest(std::string_view text) {
  const std::string_view head = scan::characterPrefix(text, kHLSSniffCharacters);
  if (isAscii(head)) {
    std::string upper(head);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return isHLSManifestUppercased(upper);
  }
  // Full case mapping: "ſ" and "ı" upper-case to ASCII letters.
  return isHLSManifestUppercased(platform::UnicodeText::uppercased(head));
}

std::vector<M3UChannelItem> parse(std::string_view text, const std::optional<platform::Url>& baseURL) {
  if (isHLSManifest(text)) return {};
  std::string storage;
  const std::string_view normalized = detail::normalize(text, storage);

  if (looksLikePLS(normalized)) {
    std::vector<M3UChannelItem> channels = detail::parsePLS(normalized, baseURL);
    if (!channels.empty()) return channels;
  }

  return detail::parseExtendedM3U(normalized, baseURL, parallelWorkers(normalized.size()));
}

namespace detail {

std::vector<M3UChannelItem> parseExtendedM3U(std::string_view normalizedText,
                                             const std::optional<platform::Url>& baseURL, std::size_t workers) {
  const EntryResolver resolver(baseURL);
  if (workers < 2) return parseLines(normalizedText, resolver);
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < workers; ++k) {
    const std::size_t cut =
        cutAfterEntryLine(normalizedText, std::max(cuts.back(), normalizedText.size() / workers * k));
    if (cut >= normalizedText.size()) break;
    cuts.push_back(cut);
  }
  cuts.push_back(normalizedText.size());
  if (cuts.size() == 2) return parseLines(normalizedText, resolver);

  std::vector<std::vector<M3UChannelItem>> pieces(cuts.size() - 1);
  std::vector<std::exception_ptr> failures(pieces.size());
  auto parsePiece = [&](std::size_t i) {
    try {
      pieces[i] = parseLines(normalizedText.substr(cuts[i], cuts[i + 1] - cuts[i]), resolver);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(pieces.size() - 1);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    try {
      threads.emplace_back(parsePiece, i);
    } catch (const std::system_error&) {
      // No thread to be had: this piece is read here instead.
      parsePiece(i);
    }
  }
  parsePiece(0);
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }

  std::size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  std::vector<M3UChannelItem> channels;
  channels.reserve(total);
  for (auto& piece : pieces) std::move(piece.begin(), piece.end(), std::back_inserter(channels));
  return channels;
}

std::string_view normalize(std::string_view text, std::string& storage) {
  const bool hasMark = text.find(kByteOrderMark) != std::string_view::npos;
  const bool hasReturn = std::memchr(text.data(), '\r', text.size()) != nullptr;
  if (!hasMark && !hasReturn) return text;

  storage.clear();
  storage.reserve(text.size());
  if (hasMark) {
    std::size_t start = 0;
    for (std::size_t mark = text.find(kByteOrderMark); mark != std::string_view::npos;
         mark = text.find(kByteOrderMark, start)) {
      storage.append(text.substr(start, mark - start));
      start = mark + kByteOrderMark.size();
    }
    storage.append(text.substr(start));
  } else {
    storage.assign(text);
  }
  if (hasReturn) {
    // In place: the text only shrinks.
    std::size_t out = 0;
    for (std::size_t i = 0; i < storage.size(); ++i) {
      if (storage[i] == '\r') {
        storage[out++] = '\n';
        if (i + 1 < storage.size() && storage[i + 1] == '\n') ++i;
      } else {
        storage[out++] = storage[i];
      }
    }
    storage.resize(out);
  }
  return storage;
}

std::vector<M3UChannelItem> parsePLS(std::string_view normalizedText, const std::optional<platform::Url>& baseURL) {
  const EntryResolver resolver(baseURL);
  std::map<int64_t, platform::Url> addresses;
  std::map<int64_t, std::string> titles;
  std::map<int64_t, double> lengths;

  forEachLine(normalizedText, [&](std::string_view rawLine) {
    const std::string_view line = scan::trimWhitespaceAndNewlines(rawLine);
    if (line.empty() || scan::startsWithCharacters(line, ";") || scan::startsWithCharacters(line, "#") ||
        scan::startsWithCharacters(line, "[")) {
      return;
    }
    const std::size_t equals = scan::findCharacter(line, '=');
    if (equals == std::string_view::npos) return;
    const std::string key = lowercased(scan::trimWhitespace(line.substr(0, equals)));
    const std::string_view value = scan::trimWhitespaceAndNewlines(line.substr(equals + 1));
    if (value.empty()) return;

    if (const auto number = entryNumber(key, "file")) {
      // A refused address leaves an earlier accepted one in place.
      if (auto url = resolver.resolve(value)) addresses.insert_or_assign(*number, std::move(*url));
    } else if (const auto number = entryNumber(key, "title")) {
      titles[*number] = std::string(value);
    } else if (const auto number = entryNumber(key, "length")) {
      if (const auto seconds = positiveSeconds(value)) lengths[*number] = *seconds;
    }
  });

  platform::UuidBatch identities;
  std::vector<M3UChannelItem> channels;
  channels.reserve(addresses.size());
  for (auto& [number, url] : addresses) {
    const auto title = titles.find(number);
    const auto length = lengths.find(number);
    std::string channelTitle = title != titles.end() ? title->second : StrevioMediaItem::inferTitle(url);
    channels.emplace_back(identities.next(), std::move(channelTitle), std::move(url), std::nullopt, std::nullopt,
                          length != lengths.end() ? std::optional<double>(length->second) : std::nullopt);
  }
  return channels;
}

ExtInfMetadata parseExtInfLine(std::string_view line) {
  const std::string_view body = line.substr(std::min<std::size_t>(8, line.size()));

  // The first comma outside double quotes ends the attribute part.
  std::size_t split = std::string_view::npos;
  bool inQuotes = false;
  for (std::size_t i = nextQuoteOrComma(body, 0); i < body.size(); i = nextQuoteOrComma(body, i + 1)) {
    if (!scan::isStandaloneCharacter(body, i)) continue;
    if (body[i] == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      split = i;
      break;
    }
  }
  const std::string_view attributes = split == std::string_view::npos ? body : body.substr(0, split);

  ExtInfMetadata metadata;
  if (split != std::string_view::npos) {
    const std::string_view title = scan::trimWhitespaceAndNewlines(body.substr(split + 1));
    if (!title.empty()) metadata.title = std::string(title);
  }

  const std::string_view durationPart = scan::trimWhitespace(attributes);
  // "-1", the usual mark of a live channel, and every other text with a minus reads as no duration.
  if (!durationPart.starts_with('-')) {
    metadata.durationSeconds = positiveSeconds(durationPart.substr(0, scan::firstWhitespaceOffset(durationPart)));
  }

  auto [group, logo, name] = extractAttributes<3>(attributes, {kGroupTitle, kLogo, kName});
  metadata.groupTitle = std::move(group);
  if (logo) {
    // Logos are shown, never resolved against the list: only absolute web addresses count.
    auto url = platform::LenientUrl::parse(*logo);
    if (url && hasWebScheme(*url)) metadata.logoURL = std::move(url);
  }
  if (!metadata.title) metadata.title = std::move(name);
  return metadata;
}

std::optional<platform::Url> resolveSafeURL(std::string_view value, const std::optional<platform::Url>& baseURL) {
  return EntryResolver(baseURL).resolve(value);
}

std::optional<std::string> extractAttribute(std::string_view name, std::string_view text) {
  if (name.empty()) return std::nullopt;
  std::string lowercaseName(name);
  for (char& c : lowercaseName) c = asciiLower(c);
  return extractAttributes<1>(text, {lowercaseName})[0];
}

}  // namespace detail
}  // namespace strevio::M3UPlaylistParser
