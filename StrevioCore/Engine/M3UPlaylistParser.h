#pragma once
// IPTV channel lists, extended M3U/M3U8 or PLS, into ordered channels. Stateless; every function may be
// called from any thread. It never fails: lines it cannot read and entries whose address is refused are
// dropped, and the worst result is an empty list. HLS playlists describe one stream, not a list of
// channels, and give none. Entry addresses are limited to http, https and file, so that a list cannot
// smuggle in other kinds of addresses. An entry is read within bounds: one whose address, #EXTINF or
// #EXTGRP line (or, in PLS, whose File or Title line) is longer than kLongestLineBytes is dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Files/FileBytes.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/M3UChannelItem.h"

namespace strevio::M3UPlaylistParser {

inline constexpr std::size_t kLongestLineBytes = std::size_t{64} << 10;
inline constexpr int64_t kLargestFileBytes = int64_t{1} << 30;

// The text of a playlist file for parse(), read through one descriptor. Throws platform::FileError
// naming the file: when it cannot be read, is no regular file, is larger than kLargestFileBytes (known
// before reading) or is no UTF-8 text; NUL bytes make no text either, and the reading stops at the
// first stretch that shows it, so a preallocated file of zeros fails at once.
std::string readFile(const std::string& path);

// The same text without a further copy: read into memory of its own in one go, or read on into a
// string when the file reports no size (as those of /proc do). Same checks and failures as readFile.
class FileText {
 public:
  std::string_view text() const { return read_ ? std::string_view(storage_) : whole_.view(); }

 private:
  friend FileText openFile(const std::string& path);
  platform::FileBytes whole_;
  std::string storage_;
  bool read_ = false;
};
FileText openFile(const std::string& path);

// "http", "https" and "file".
const std::set<std::string, std::less<>>& allowedSchemes();

// `baseURL` is the address of the playlist itself (the file, or the remote address it came from), not
// its folder; relative entries resolve against it as a reference resolves against its document.
std::vector<M3UChannelItem> parse(std::string_view text, const std::optional<platform::Url>& baseURL = std::nullopt);

// One channel as the reader finds it, before it becomes an M3UChannelItem: no identity drawn and the
// logo not read yet. Valid only during ChannelVisitor::visit.
struct ChannelView {
  // Trimmed as M3UChannelItem::title is; may be empty.
  std::string_view title;
  // May be moved from.
  platform::Url& url;
  // Trimmed and not empty when present.
  std::optional<std::string_view> groupTitle;
  // As written in the list; logoURL() gives what parse() keeps of it.
  std::string_view logo;
  std::optional<double> durationSeconds;
};

// The most pieces a list is cut into.
inline constexpr std::size_t kMostPieces = 8;

// Receives the channels of visitChannels() piece by piece.
class ChannelVisitor {
 public:
  virtual ~ChannelVisitor() = default;
  // Before the first channel of a piece, with the number of bytes of list text the piece spans.
  virtual void beginPiece(std::size_t piece, std::size_t textBytes) {
    (void)piece;
    (void)textBytes;
  }
  virtual void visit(std::size_t piece, ChannelView& channel) = 0;
};

// The channels of parse(), in order, handed to a visitor instead of being collected: for callers that
// look at each channel once (a listing) and need no M3UChannelItem. A large list is cut into pieces
// (numbered from 0 in list order, at most kMostPieces) that are read on threads of their own at
// once; the calls for one piece come from one thread, in order, so a visitor that keeps its state per
// piece needs no lock. Joining the pieces in order gives parse()'s list. An exception thrown by the
// visitor is thrown here once every piece is done.
void visitChannels(std::string_view text, const std::optional<platform::Url>& baseURL, ChannelVisitor& visitor);

// What parse() keeps of a logo as written: an absolute web address, nothing else.
std::optional<platform::Url> logoURL(std::string_view logo);

// One of the HLS tags that channel lists never carry within the first 4096 characters.
bool isHLSManifest(std::string_view text);

// Building blocks of the parser, exposed for their tests.
namespace detail {

struct ExtInfMetadata {
  std::optional<std::string> title;
  std::optional<std::string> groupTitle;
  std::optional<platform::Url> logoURL;
  std::optional<double> durationSeconds;

  friend bool operator==(const ExtInfMetadata&, const ExtInfMetadata&) = default;
};

// Every U+FEFF removed, then CR LF and lone CR turned into LF. Returns the input itself (no copy) when
// there is nothing to change.
std::string_view normalize(std::string_view text, std::string& storage);
// The lines of a normalised extended M3U text. With more than one worker (kMostPieces at most) the text
// is cut after entry lines (where nothing is pending) and the pieces are read on their own threads; the
// result is the same.
std::vector<M3UChannelItem> parseExtendedM3U(std::string_view normalizedText,
                                             const std::optional<platform::Url>& baseURL, std::size_t workers);
// The numbered File/Title/Length keys of a normalised PLS text, in ascending entry order.
std::vector<M3UChannelItem> parsePLS(std::string_view normalizedText, const std::optional<platform::Url>& baseURL);
// A line that begins with "#EXTINF:".
ExtInfMetadata parseExtInfLine(std::string_view line);
// The entry's address when it is a local absolute path, an address with an allowed scheme, or a
// relative reference that resolves under the base to one; nullopt when refused.
std::optional<platform::Url> resolveSafeURL(std::string_view value, const std::optional<platform::Url>& baseURL);
// The double-quoted value of the first `name = "value"` in the text, the name matched without regard
// to case and anywhere (so "x-tvg-name" matches "tvg-name"); trimmed, and nullopt when empty.
std::optional<std::string> extractAttribute(std::string_view name, std::string_view text);

}  // namespace detail
}  // namespace strevio::M3UPlaylistParser
