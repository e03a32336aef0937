#include "StrevioCore/Engine/M3UPlaylistParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Foundation/UuidBatch.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"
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

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string lowercased(std::string_view text) {
  if (!isAscii(text)) return platform::UnicodeText::lowercased(text);
  std::string out(text);
  for (char& c : out) c = platform::AsciiText::lower(c);
  return out;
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
  return url.isWebURL() || platform::AsciiText::equalsIgnoringCase(schemeOf(url), "file");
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

    // Without a "scheme:" start no reading of the text has a scheme: it is a relative reference.
    if (platform::Url::leadingSchemeLength(value) > 0) {
      if (auto url = platform::LenientUrl::parse(value); url && !schemeOf(*url).empty()) {
        if (hasAllowedScheme(*url)) return url;
        return std::nullopt;
      }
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

// Where the run of white space that ends at `end` begins: skipWhitespaceBackward, without the call
// when the byte before is ASCII and no blank, as it is between `name="value"` pairs.
std::size_t blanksBefore(std::string_view text, std::size_t end) {
  if (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80 && byte != ' ' && byte != '\t') return end;
  }
  return scan::skipWhitespaceBackward(text, end);
}

// The attribute part of an #EXTINF line and the values of `name = "value"` attributes in it.
template <std::size_t N>
struct AttributePart {
  // The first comma outside double quotes, where the title begins; the text's size when there is none.
  std::size_t end = 0;
  // Empty when absent or blank.
  std::array<std::string_view, N> values;
};

// One pass over the quotes (and, with `endAtComma`, the commas) of the text. The attribute part ends at
// the first comma outside quotes, quotes and commas joined by a combining mark not counting. Within it,
// an "=" followed by blanks and a quote opens a value that the next quote of any kind closes, and the
// name ending before the "=" (blanks between allowed, compared without regard to ASCII case) is
// matched against the end of the text before it, so that "x-tvg-name" matches "tvg-name" too. Each
// name takes its leftmost match, and a value without a closing quote ends the matching. Since only
// blanks lie between an opening "=" and its quote, taking the quotes in order takes the "=" signs in
// order.
template <std::size_t N>
AttributePart<N> readAttributePart(std::string_view text, const std::array<std::string_view, N>& names,
                                   bool endAtComma) {
  AttributePart<N> part;
  part.end = text.size();
  std::array<bool, N> matched{};
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t open = kNone;
  std::size_t nameEnd = 0;
  bool inQuotes = false;
  for (std::size_t i = scan::findAnyOf<'"', ','>(text); i < text.size(); i = scan::findAnyOf<'"', ','>(text, i + 1)) {
    if (text[i] == ',') {
      if (endAtComma && !inQuotes && scan::isStandaloneCharacter(text, i)) {
        part.end = i;
        break;
      }
      continue;
    }
    if (open != kNone) {
      for (std::size_t k = 0; k < N; ++k) {
        const std::string_view name = names[k];
        if (matched[k] || nameEnd < name.size()) continue;
        if (!platform::AsciiText::equalsIgnoringCase(text.substr(nameEnd - name.size(), name.size()), name)) continue;
        matched[k] = true;
        part.values[k] = scan::trimWhitespaceAndNewlines(text.substr(open + 1, i - open - 1));
      }
    }
    const std::size_t blanks = blanksBefore(text, i);
    open = blanks > 0 && text[blanks - 1] == '=' ? i : kNone;
    if (open != kNone) nameEnd = blanksBefore(text, blanks - 1);
    if (scan::isStandaloneCharacter(text, i)) inQuotes = !inQuotes;
  }
  return part;
}

std::optional<std::string> ownedUnlessEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// What the lines before an entry said about it, as views into the list's text. Empty views are
// absent values; the logo is kept as written and read only for an entry that is accepted.
struct PendingEntry {
  std::string_view title;
  std::string_view groupTitle;
  std::string_view logo;
  std::optional<double> durationSeconds;
  // A line of the entry was too long to read: the entry is dropped.
  bool oversized = false;
};

PendingEntry readExtInfLine(std::string_view line) {
  const std::string_view body = line.substr(std::min<std::size_t>(8, line.size()));
  const AttributePart<3> part = readAttributePart<3>(body, {kGroupTitle, kLogo, kName}, true);
  const std::string_view attributes = body.substr(0, part.end);

  PendingEntry entry;
  if (part.end < body.size()) entry.title = scan::trimWhitespaceAndNewlines(body.substr(part.end + 1));

  const std::string_view durationPart = scan::trimWhitespace(attributes);
  // "-1", the usual mark of a live channel, and every other text with a minus reads as no duration.
  if (!durationPart.starts_with('-')) {
    entry.durationSeconds = positiveSeconds(durationPart.substr(0, scan::firstWhitespaceOffset(durationPart)));
  }

  const auto& [group, logo, name] = part.values;
  entry.groupTitle = group;
  entry.logo = logo;
  if (entry.title.empty()) entry.title = name;
  return entry;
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

std::optional<std::string_view> presentUnlessEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Hands one accepted entry to the visitor; a title that the list does not give is made from the address.
void visitEntry(ChannelVisitor& visitor, std::size_t piece, std::string_view title, platform::Url& url,
                std::string_view groupTitle, std::string_view logo, std::optional<double> durationSeconds) {
  std::string inferred;
  if (title.empty()) {
    inferred = StrevioMediaItem::inferTitle(url);
    title = scan::trimWhitespaceAndNewlines(inferred);
  }
  ChannelView channel{title, url, presentUnlessEmpty(groupTitle), logo, durationSeconds};
  visitor.visit(piece, channel);
}

// The channels of one run of whole lines that starts with nothing pending.
void readLines(std::string_view text, const EntryResolver& resolver, std::size_t piece, ChannelVisitor& visitor) {
  visitor.beginPiece(piece, text.size());
  PendingEntry pending;
  forEachLine(text, [&](std::string_view rawLine) {
    const std::string_view line = scan::trimWhitespaceAndNewlines(rawLine);
    if (line.empty()) return;
    const bool oversized = line.size() > kLongestLineBytes;
    if (line.front() == '#') {
      if (scan::startsWithCharacters(line, "#EXTINF:")) {
        if (oversized) {
          pending = PendingEntry{};
          pending.oversized = true;
        } else {
          pending = readExtInfLine(line);
        }
        return;
      }
      if (scan::startsWithCharacters(line, "#EXTGRP:")) {
        const std::string_view group = scan::trimWhitespaceAndNewlines(line.substr(8));
        if (oversized) {
          pending.oversized = true;
        } else if (!group.empty()) {
          pending.groupTitle = group;
        }
        return;
      }
      // Directives ("#EXTM3U" included) and comments leave the pending values alone.
      if (scan::isStandaloneCharacter(line, 0)) return;
    }

    if (!oversized && !pending.oversized) {
      if (std::optional<platform::Url> url = resolver.resolve(line)) {
        visitEntry(visitor, piece, pending.title, *url, pending.groupTitle, pending.logo, pending.durationSeconds);
      }
    }
    // A refused entry takes its metadata with it, so the next entry does not inherit it.
    pending = PendingEntry{};
  });
}

// The lines of a normalised extended M3U text, cut into pieces for `workers` threads.
void readExtendedM3U(std::string_view normalizedText, const std::optional<platform::Url>& baseURL, std::size_t workers,
                     ChannelVisitor& visitor) {
  const EntryResolver resolver(baseURL);
  workers = std::min(workers, kMostPieces);
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < workers; ++k) {
    const std::size_t cut =
        cutAfterEntryLine(normalizedText, std::max(cuts.back(), normalizedText.size() / workers * k));
    if (cut >= normalizedText.size()) break;
    cuts.push_back(cut);
  }
  cuts.push_back(normalizedText.size());
  if (cuts.size() == 2) return readLines(normalizedText, resolver, 0, visitor);

  const std::size_t pieces = cuts.size() - 1;
  std::vector<std::exception_ptr> failures(pieces);
  auto readPiece = [&](std::size_t i) {
    try {
      readLines(normalizedText.substr(cuts[i], cuts[i + 1] - cuts[i]), resolver, i, visitor);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(pieces - 1);
  for (std::size_t i = 1; i < pieces; ++i) {
    try {
      threads.emplace_back(readPiece, i);
    } catch (const std::system_error&) {
      // No thread to be had: this piece is read here instead.
      readPiece(i);
    }
  }
  readPiece(0);
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The numbered File/Title/Length keys of a normalised PLS text, in ascending entry order, as piece 0.
// Returns the number of channels.
std::size_t readPLS(std::string_view normalizedText, const std::optional<platform::Url>& baseURL,
                    ChannelVisitor& visitor) {
  const EntryResolver resolver(baseURL);
  std::map<int64_t, platform::Url> addresses;
  std::map<int64_t, std::string> titles;
  std::map<int64_t, double> lengths;
  std::set<int64_t> oversized;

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

    const bool tooLong = line.size() > kLongestLineBytes;
    if (const auto number = entryNumber(key, "file")) {
      if (tooLong) {
        oversized.insert(*number);
      } else if (auto url = resolver.resolve(value)) {
        // A refused address leaves an earlier accepted one in place.
        addresses.insert_or_assign(*number, std::move(*url));
      }
    } else if (const auto number = entryNumber(key, "title")) {
      if (tooLong) {
        oversized.insert(*number);
      } else {
        titles[*number] = std::string(value);
      }
    } else if (const auto number = entryNumber(key, "length")) {
      if (const auto seconds = positiveSeconds(value)) lengths[*number] = *seconds;
    }
  });
  for (int64_t number : oversized) addresses.erase(number);

  if (addresses.empty()) return 0;
  visitor.beginPiece(0, normalizedText.size());
  for (auto& [number, url] : addresses) {
    const auto title = titles.find(number);
    const auto length = lengths.find(number);
    const std::string_view channelTitle =
        title != titles.end() ? scan::trimWhitespaceAndNewlines(title->second) : std::string_view();
    visitEntry(visitor, 0, channelTitle, url, {}, {},
               length != lengths.end() ? std::optional<double>(length->second) : std::nullopt);
  }
  return addresses.size();
}

// The channels as parse() returns them, each piece collected on its own thread.
class ChannelCollector final : public ChannelVisitor {
 public:
  void beginPiece(std::size_t piece, std::size_t textBytes) override {
    // Extended lists carry about two lines per channel of some 80 bytes or more.
    pieces_[piece].channels.reserve(textBytes / 160 + 1);
  }

  void visit(std::size_t piece, ChannelView& channel) override {
    Piece& into = pieces_[piece];
    into.channels.emplace_back(into.identities.next(), std::string(channel.title), std::move(channel.url),
                               channel.groupTitle ? std::optional<std::string>(*channel.groupTitle) : std::nullopt,
                               logoURL(channel.logo), channel.durationSeconds);
  }

  std::vector<M3UChannelItem> take() {
    std::size_t total = 0;
    for (const Piece& piece : pieces_) total += piece.channels.size();
    if (total == 0) return {};
    for (Piece& piece : pieces_) {
      if (piece.channels.size() == total) return std::move(piece.channels);
    }
    std::vector<M3UChannelItem> channels;
    channels.reserve(total);
    // Each piece is let go once moved, so that the list is not held twice over.
    for (Piece& piece : pieces_) {
      std::move(piece.channels.begin(), piece.channels.end(), std::back_inserter(channels));
      std::vector<M3UChannelItem>().swap(piece.channels);
    }
    return channels;
  }

 private:
  // A cache line each: the threads of neighbouring pieces would otherwise keep taking it from each other.
  struct alignas(64) Piece {
    std::vector<M3UChannelItem> channels;
    platform::UuidBatch identities;
  };
  std::array<Piece, kMostPieces> pieces_;
};

// Lists of many megabytes are read in parallel pieces; small ones on the calling thread.
std::size_t parallelWorkers(std::size_t textSize) {
  constexpr std::size_t kBytesPerWorker = std::size_t{2} << 20;
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({hardware, kMostPieces, textSize / kBytesPerWorker}));
}

// A descriptor closed on scope exit.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

platform::FileError readError(const std::string& path, std::string_view cause, int errorNumber) {
  return platform::FileError(
      fmt::format("The file '{}' couldn't be read: {}", platform::FilePaths::lastComponent(path), cause), path,
      errorNumber);
}

platform::FileError tooLarge(const std::string& path, int64_t size) {
  return readError(path,
                   fmt::format("It is {} bytes ({:.1f} GiB), more than the {} bytes (1 GiB) a playlist may have", size,
                               static_cast<double>(size) / static_cast<double>(int64_t{1} << 30), kLargestFileBytes),
                   EFBIG);
}

}  // namespace

FileText openFile(const std::string& path) {
  // Without blocking: a FIFO would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw readError(path, platform::FileIO::describeError(errno), errno);
  const OpenFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw readError(path, platform::FileIO::describeError(errno), errno);
  if (S_ISDIR(info.st_mode)) throw readError(path, platform::FileIO::describeError(EISDIR), EISDIR);
  if (!S_ISREG(info.st_mode)) throw readError(path, "Not a regular file", EINVAL);
  if (info.st_size > kLargestFileBytes) throw tooLarge(path, info.st_size);

  FileText result;
  if (info.st_size > 0) {
    // Checked piece by piece as it is read, so that a file of zeros is refused after its first piece.
    // Known to be text up to `checked`; a UTF-8 sequence cut by the end of a piece is checked with the next.
    std::size_t checked = 0;
    bool isText = true;
    const auto checkPiece = [&](std::string_view soFar) {
      const std::size_t stop = scan::firstNonTextOffset(soFar, checked);
      if (stop < soFar.size() && soFar.size() - stop >= 4) return isText = false;
      checked = stop;
      return true;
    };
    if (!result.whole_.read(fd, static_cast<std::size_t>(info.st_size), checkPiece)) {
      throw readError(path, platform::FileIO::describeError(errno), errno);
    }
    const std::string_view text = result.whole_.view();
    if (!isText || scan::firstNonTextOffset(text, checked) < text.size()) {
      throw readError(path, "It is not UTF-8 text", EILSEQ);
    }
    return result;
  }

  // No size to map by: read until the end.
  result.read_ = true;
  std::string& text = result.storage_;
  constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  const auto chunk = std::make_unique<char[]>(kChunkBytes);
  // Known to be text up to here; a UTF-8 sequence cut by the end of a chunk is checked with the next.
  std::size_t checked = 0;
  while (true) {
    const ssize_t got = ::read(fd, chunk.get(), kChunkBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw readError(path, platform::FileIO::describeError(errno), errno);
    }
    const bool atEnd = got == 0;
    text.append(chunk.get(), static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (static_cast<int64_t>(text.size()) > kLargestFileBytes) {
      throw tooLarge(path, static_cast<int64_t>(text.size()));
    }
    const std::size_t stop = scan::firstNonTextOffset(text, checked);
    if (stop < text.size() && (atEnd || text.size() - stop >= 4)) {
      throw readError(path, "It is not UTF-8 text", EILSEQ);
    }
    checked = stop;
    if (atEnd) return result;
  }
}

std::string readFile(const std::string& path) { return std::string(openFile(path).text()); }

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

void visitChannels(std::string_view text, const std::optional<platform::Url>& baseURL, ChannelVisitor& visitor) {
  if (isHLSManifest(text)) return;
  std::string storage;
  const std::string_view normalized = detail::normalize(text, storage);
  if (looksLikePLS(normalized) && readPLS(normalized, baseURL, visitor) > 0) return;
  readExtendedM3U(normalized, baseURL, parallelWorkers(normalized.size()), visitor);
}

std::vector<M3UChannelItem> parse(std::string_view text, const std::optional<platform::Url>& baseURL) {
  ChannelCollector collector;
  visitChannels(text, baseURL, collector);
  return collector.take();
}

// Logos are shown, never resolved against the list: only absolute web addresses count.
std::optional<platform::Url> logoURL(std::string_view logo) {
  if (logo.empty()) return std::nullopt;
  auto url = platform::LenientUrl::parse(logo);
  if (url && url->isWebURL()) return url;
  return std::nullopt;
}

namespace detail {

std::vector<M3UChannelItem> parseExtendedM3U(std::string_view normalizedText,
                                             const std::optional<platform::Url>& baseURL, std::size_t workers) {
  ChannelCollector collector;
  readExtendedM3U(normalizedText, baseURL, workers, collector);
  return collector.take();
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
  ChannelCollector collector;
  readPLS(normalizedText, baseURL, collector);
  return collector.take();
}

ExtInfMetadata parseExtInfLine(std::string_view line) {
  const PendingEntry entry = readExtInfLine(line);
  return ExtInfMetadata{ownedUnlessEmpty(entry.title), ownedUnlessEmpty(entry.groupTitle), logoURL(entry.logo),
                        entry.durationSeconds};
}

std::optional<platform::Url> resolveSafeURL(std::string_view value, const std::optional<platform::Url>& baseURL) {
  return EntryResolver(baseURL).resolve(value);
}

std::optional<std::string> extractAttribute(std::string_view name, std::string_view text) {
  if (name.empty()) return std::nullopt;
  std::string lowercaseName(name);
  for (char& c : lowercaseName) c = platform::AsciiText::lower(c);
  return ownedUnlessEmpty(readAttributePart<1>(text, {lowercaseName}, false).values[0]);
}

}  // namespace detail
}  // namespace strevio::M3UPlaylistParser
