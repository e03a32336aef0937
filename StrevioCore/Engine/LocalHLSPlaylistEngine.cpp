#include "StrevioCore/Engine/LocalHLSPlaylistEngine.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextScanning.h"

namespace strevio {
namespace {

constexpr int64_t kMinimumTargetDuration = 4;

// Splits at LF, VT, FF, CR, U+0085, U+2028 and U+2029, dropping empty lines (so CR LF needs no rule of
// its own).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  auto cut = [&](std::size_t end, std::size_t breakLength) {
    if (end > start) lines.push_back(text.substr(start, end - start));
    i = end + breakLength;
    start = i;
  };
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r') {
      cut(i, 1);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      cut(i, 2);
    } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      cut(i, 3);
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return platform::TextScanning::startsWithCharacters(text, prefix);
}

// A name the playlist may list and the server can serve: a bare file name in the pass folder. A
// backslash is refused by the server, and a NUL byte cannot be part of a file name.
bool isBareFileName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The value of URI="..." on a map line; nullopt when the attribute or its closing quote is missing.
std::optional<std::string_view> mapURI(std::string_view line) {
  constexpr std::string_view kAttribute = "URI=\"";
  const std::size_t at = line.find(kAttribute);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = at + kAttribute.size();
  const std::size_t close = line.find('"', valueStart);
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(valueStart, close - valueStart);
}

// Ready means written: a regular file (not a folder or a FIFO that would block the server) with bytes.
bool isReadySegmentFile(const std::string& path) {
  const platform::FileStatus status = platform::FileIO::status(path);
  return status.exists && status.isRegularFile && status.logicalSize > 0;
}

}  // namespace

LocalHLSPassPlaylist LocalHLSPlaylistEngine::parsePassPlaylist(std::string_view text, int64_t passIndex,
                                                               const platform::Url& passDirectory) {
  constexpr std::string_view kTargetDuration = "#EXT-X-TARGETDURATION:";
  constexpr std::string_view kMap = "#EXT-X-MAP:";
  constexpr std::string_view kInf = "#EXTINF:";
  constexpr std::string_view kEndList = "#EXT-X-ENDLIST";

  LocalHLSPassPlaylist result;
  const std::string folder = passDirectory.path();
  // A duration waits for the next file name line; plain fields, as g++ misreads an optional<double> here.
  double pendingDuration = 0;
  bool hasPendingDuration = false;
  std::optional<std::string> currentMap;

  for (std::string_view rawLine : splitLines(text)) {
    const std::string_view line = platform::TextScanning::trimWhitespaceAndNewlines(rawLine);
    if (line.empty()) continue;
    if (startsWith(line, kTargetDuration)) {
      const auto value =
          platform::NumberText::parseInt64(platform::TextScanning::trimWhitespace(line.substr(kTargetDuration.size())));
      if (value && *value > 0 && *value > result.targetDuration) result.targetDuration = *value;
    } else if (startsWith(line, kMap)) {
      const auto uri = mapURI(line);
      // An empty name would point the player at the pass folder itself.
      if (uri && !uri->empty() && isBareFileName(*uri)) currentMap = std::string(*uri);
    } else if (startsWith(line, kInf)) {
      const std::string_view piece = platform::TextScanning::trimWhitespace(
          platform::TextScanning::firstNonEmptyPiece(line.substr(kInf.size()), ','));
      const auto duration = platform::NumberText::parseFiniteDouble(piece);
      if (duration && *duration > 0) {
        pendingDuration = *duration;
        hasPendingDuration = true;
      }
    } else if (line == kEndList) {
      result.isEnded = true;
    } else if (line.front() == '#') {
      continue;
    } else if (hasPendingDuration) {
      const double duration = pendingDuration;
      hasPendingDuration = false;
      if (!isBareFileName(line)) continue;
      std::string name(line);
      if (!isReadySegmentFile(platform::FilePaths::appending(folder, name))) continue;
      result.segments.push_back(LocalHLSSegmentEntry{passIndex, std::move(name), duration, currentMap});
    }
  }
  result.targetDuration = std::max(result.targetDuration, kMinimumTargetDuration);
  return result;
}

LocalHLSJoinedPlaylist LocalHLSPlaylistEngine::synthesizePlaylist(const LocalHLSSessionState& session) {
  const int64_t passCount = std::max<int64_t>(session.passCount, 1);
  const std::string root = session.rootDirectory.path();

  int64_t targetDuration = kMinimumTargetDuration;
  std::vector<std::vector<LocalHLSSegmentEntry>> groups;
  LocalHLSJoinedPlaylist result;

  for (int64_t pass = 0; pass < passCount; ++pass) {
    const std::string folder = platform::FilePaths::appending(root, fmt::format("p{}", pass));
    std::string text;
    try {
      text = platform::FileIO::readFile(platform::FilePaths::appending(folder, "stream.m3u8"));
    } catch (const platform::FileError&) {
      // Not written yet, or gone: the pass adds nothing.
      continue;
    }
    if (!platform::TextScanning::isValidUTF8(text)) continue;
    LocalHLSPassPlaylist parsed = parsePassPlaylist(text, pass, platform::Url::fileURL(folder, true));
    // An ended pass's last segment stops wherever its input stopped, mid-way through a group of pictures;
    // the next pass starts at that segment's first frame and carries it whole. It is held back while a
    // later pass may still replace it, so that nothing is shown twice and nothing listed ever goes away.
    const bool isLastPass = pass == passCount - 1;
    if (parsed.isEnded && !parsed.segments.empty() && (!isLastPass || !session.isFinished)) {
      parsed.segments.pop_back();
    }
    if (parsed.segments.empty()) continue;
    targetDuration = std::max(targetDuration, parsed.targetDuration);
    double passDuration = 0;
    for (const auto& segment : parsed.segments) passDuration += segment.durationSeconds;
    result.segmentCount += static_cast<int64_t>(parsed.segments.size());
    result.totalDurationSeconds += passDuration;
    groups.push_back(std::move(parsed.segments));
  }

  std::string& out = result.m3u8;
  out += "#EXTM3U\n";
  out += session.usesFMP4 ? "#EXT-X-VERSION:7\n" : "#EXT-X-VERSION:3\n";
  out += fmt::format("#EXT-X-TARGETDURATION:{}\n", targetDuration);
  out += "#EXT-X-MEDIA-SEQUENCE:0\n";
  out += "#EXT-X-PLAYLIST-TYPE:EVENT\n";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& group = groups[g];
    if (g > 0) out += "#EXT-X-DISCONTINUITY\n";
    if (session.usesFMP4) {
      // Named once per group, from its first segment.
      const LocalHLSSegmentEntry& first = group.front();
      out += fmt::format("#EXT-X-MAP:URI=\"p{}/{}\"\n", first.passIndex, first.mapFilename.value_or("init.mp4"));
    }
    for (const auto& segment : group) {
      // fmt::sprintf ignores the process locale: the decimal separator is always a point.
      out += fmt::sprintf("#EXTINF:%.3f,\n", segment.durationSeconds);
      out += fmt::format("p{}/{}\n", segment.passIndex, segment.filename);
    }
  }
  if (!groups.empty() && session.isFinished) out += "#EXT-X-ENDLIST\n";
  return result;
}

}  // namespace strevio
