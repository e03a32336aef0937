#include "StrevioCLI/PlaylistCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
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

std::vector<M3UChannelItem> filteredByGroup(std::vector<M3UChannelItem> channels, const std::string& filter) {
  if (filter.empty()) return channels;
  std::vector<M3UChannelItem> kept;
  for (auto& channel : channels) {
    if (!channel.groupTitle) continue;
    if (platform::UnicodeText::lowercased(*channel.groupTitle).find(filter) == std::string::npos) continue;
    kept.push_back(std::move(channel));
  }
  return kept;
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
  std::vector<M3UChannelItem> channels =
      filteredByGroup(M3UPlaylistParser::parse(file.text(), platform::Url::fileURL(path)), filter);

  const std::string summary = "Parsed " + std::to_string(channels.size()) + " IPTV/M3U channel(s) from " +
                              platform::FilePaths::lastComponent(path) + ".";
  if (!jsonMode) {
    printText(summary, channels);
    return;
  }
  auto sink = [](std::string_view piece) { writeOut(stdout, piece); };
  try {
    // Written straight from the channels: a hundred thousand rows need no second copy.
    PlaylistPayload::writeRowsJsonText(
        channels.size(),
        [&channels](std::size_t i) {
          const M3UChannelItem& channel = channels[i];
          return PlaylistPayload::RowView{
              channel.title, channel.url.absoluteString(),
              channel.groupTitle ? std::optional<std::string_view>(*channel.groupTitle) : std::nullopt};
        },
        true, static_cast<int64_t>(channels.size()), summary, sink);
  } catch (const platform::JsonEncodingError&) {
    // Nothing is written yet. The playlist's own text is UTF-8, but the file name in the summary and the
    // locations made from the playlist's path need not be: shown with U+FFFD instead.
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
    payload.writeJsonText(sink);
  }
  writeOut(stdout, "\n");
  // A large list's thousands of strings need no freeing one by one: the process ends here.
  exitProcess(0);
}

}  // namespace strevio::StrevioCLI
