#include "StrevioCLI/PlaylistCommand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonStreamWriter.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/DisplayText.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/PlaylistPayload.h"
#include "StrevioCLI/StrevioCLI.h"
#include "StrevioCore/Engine/M3UPlaylistParser.h"

namespace strevio::StrevioCLI {

const char* const playlistUsage = "Usage: strevio m3u-list <playlist.m3u> [--group <name>] [--json]";

namespace {

constexpr std::size_t kTextModeChannelLimit = 50;

M3UPlaylistParser::FileText readPlaylistOrExit(const std::string& path, bool jsonMode) {
  // The reader refuses what is not UTF-8 text ("It is not UTF-8 text").
  try {
    return M3UPlaylistParser::openFile(path);
  } catch (const platform::FileError& error) {
    emitError(error.what(), jsonMode, 1);
  }
}

// `filter` is lower-cased already; an empty one keeps every channel.
bool isInGroup(const std::optional<std::string_view>& group, const std::string& filter) {
  if (filter.empty()) return true;
  return group && platform::UnicodeText::lowercased(*group).find(filter) != std::string::npos;
}

std::vector<M3UChannelItem> filteredByGroup(std::vector<M3UChannelItem> channels, const std::string& filter) {
  if (filter.empty()) return channels;
  std::vector<M3UChannelItem> kept;
  for (auto& channel : channels) {
    if (!channel.groupTitle || !isInGroup(*channel.groupTitle, filter)) continue;
    kept.push_back(std::move(channel));
  }
  return kept;
}

// The rows of the JSON result written as the list is read, each piece of the list into a text of its
// own on the thread that reads it: no channel is kept, and the rows need no pass of their own.
class JsonRowWriter final : public M3UPlaylistParser::ChannelVisitor {
 public:
  explicit JsonRowWriter(const std::string& filter) : filter_(filter) {}

  void beginPiece(std::size_t piece, std::size_t textBytes) override {
    // Rows take fewer bytes than the lines they come from, and capacity never written costs no memory.
    pieces_[piece].text.reserve(textBytes + 64);
  }

  void visit(std::size_t piece, M3UPlaylistParser::ChannelView& channel) override {
    if (!isInGroup(channel.groupTitle, filter_)) return;
    Piece& rows = pieces_[piece];
    rows.text += ',';
    PlaylistPayload::appendRowJson(rows.text, {channel.title, channel.url.absoluteString(), channel.groupTitle});
    ++rows.count;
  }

  int64_t count() const {
    int64_t total = 0;
    for (const Piece& piece : pieces_) total += piece.count;
    return total;
  }

  // The rows joined by commas: every row was written with one in front.
  void write(const std::function<void(std::string_view)>& sink) const {
    bool first = true;
    for (const Piece& piece : pieces_) {
      if (piece.text.empty()) continue;
      sink(first ? std::string_view(piece.text).substr(1) : std::string_view(piece.text));
      first = false;
    }
  }

 private:
  // A cache line each: the threads of neighbouring pieces would otherwise keep taking it from each other.
  struct alignas(64) Piece {
    std::string text;
    int64_t count = 0;
  };
  const std::string& filter_;
  std::array<Piece, M3UPlaylistParser::kMostPieces> pieces_;
};

std::string summaryOf(std::size_t count, const std::string& path) {
  return "Parsed " + std::to_string(count) + " IPTV/M3U channel(s) from " + platform::FilePaths::lastComponent(path) +
         ".";
}

// The JSON result written while the list is read. False, with nothing written, when a text is not
// valid UTF-8.
bool writeJsonRows(std::string_view text, const std::string& path, JsonRowWriter& rows) {
  std::string tail;
  try {
    M3UPlaylistParser::visitChannels(text, platform::Url::fileURL(path), rows);
    tail = "],\"count\":" + std::to_string(rows.count()) + ",\"ok\":true,\"summary\":";
    platform::JsonStreamWriter::appendString(tail, summaryOf(static_cast<std::size_t>(rows.count()), path));
  } catch (const platform::JsonEncodingError&) {
    return false;
  }
  tail += "}\n";
  // Keys in code-point order at every level.
  writeOut(stdout, "{\"channels\":[");
  rows.write([](std::string_view piece) { writeOut(stdout, piece); });
  writeOut(stdout, tail);
  return true;
}

// Lists come from strangers: a title or group could otherwise clear the screen, set the window title
// or write the clipboard.
void printText(const std::string& summary, const std::vector<M3UChannelItem>& channels) {
  using platform::DisplayText::forTerminal;
  std::string out = forTerminal(summary) + "\n";
  const std::size_t shown = std::min(channels.size(), kTextModeChannelLimit);
  for (std::size_t i = 0; i < shown; ++i) {
    const M3UChannelItem& channel = channels[i];
    out += "  ";
    if (channel.groupTitle) {
      out += '[';
      out += forTerminal(*channel.groupTitle);
      out += "] ";
    }
    out += forTerminal(channel.title);
    out += " \u2014 ";
    out += forTerminal(channel.url.absoluteString());
    out += '\n';
  }
  writeOut(stdout, out);
}

}  // namespace

void runPlaylist(const std::vector<std::string>& rest, bool jsonMode) {
  const auto positionals = collectPositionals(rest, {"--group"});
  if (positionals.empty()) emitError(playlistUsage, jsonMode, 2);
  const std::string path = resolvePathArgument(positionals.front());
  const std::optional<std::string> groupOption = optionValue("--group", rest);
  const std::string filter = groupOption ? platform::UnicodeText::lowercased(*groupOption) : std::string();

  const M3UPlaylistParser::FileText file = readPlaylistOrExit(path, jsonMode);
  if (jsonMode) {
    JsonRowWriter rows(filter);
    // The process ends with the rows still held: megabytes of text need no unmapping.
    if (writeJsonRows(file.text(), path, rows)) exitProcess(0);
  }

  std::vector<M3UChannelItem> channels =
      filteredByGroup(M3UPlaylistParser::parse(file.text(), platform::Url::fileURL(path)), filter);
  const std::string summary = summaryOf(channels.size(), path);
  if (!jsonMode) {
    printText(summary, channels);
    return;
  }
  // The playlist's own text is UTF-8, but the file name in the summary and the locations made from the
  // playlist's path need not be: shown with U+FFFD instead.
  using platform::DisplayText::forJson;
  PlaylistPayload payload;
  payload.count = static_cast<int64_t>(channels.size());
  payload.channels.reserve(channels.size());
  for (auto& channel : channels) {
    std::optional<std::string> group;
    if (channel.groupTitle) group = forJson(std::move(*channel.groupTitle));
    payload.channels.push_back(
        ChannelRow{forJson(std::move(channel.title)), forJson(channel.url.absoluteString()), std::move(group)});
  }
  payload.summary = forJson(summary);
  payload.writeJsonText([](std::string_view piece) { writeOut(stdout, piece); });
  writeOut(stdout, "\n");
  // A large list's thousands of strings need no freeing one by one: the process ends here.
  exitProcess(0);
}

}  // namespace strevio::StrevioCLI
