/*
 * Looks for a full disk from three sides: the file system's own count, the files a pass left
 * behind and the text of error lines. The functions share no state and need no order of calls. A
 * false from the playlist check means that no sign was found, not that there is room, since an
 * unreadable playlist gives false too.
 */
#include "StrevioCore/Services/BridgeDiskSpace.h"

#include <sys/statvfs.h>

#include <exception>
#include <string_view>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextScanning.h"

namespace strevio::BridgeDiskSpace {

std::optional<uint64_t> availableBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes, not of f_bsize. Both are widened before multiplying,
  // so narrower fields cannot overflow: 1000 blocks of 4096 give 4096000.
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

bool passLeftEmptyFiles(const platform::Url& passDirectory) {
  const std::string folder = passDirectory.path();
  const std::string playlistPath = platform::FilePaths::appending(folder, "stream.m3u8");
  const platform::FileStatus playlist = platform::FileIO::status(playlistPath);
  if (!playlist.exists) return false;
  if (playlist.logicalSize == 0) return true;
  std::string text;
  try {
    text = platform::FileIO::readFile(playlistPath);
  } catch (const std::exception&) {
    return false;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    // Either line-end character splits, so "\r\n" yields an extra empty line, which is skipped
    // below.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line =
        platform::TextScanning::trimWhitespace(std::string_view(text).substr(start, end - start));
    start = end + 1;
    // Tags and comments start with '#'. A name with a slash could lead out of the pass folder, and
    // a NUL would cut the path short in a system call, so neither is looked up.
    if (line.empty() || line.front() == '#' || line.find('/') != std::string_view::npos ||
        line.find('\0') != std::string_view::npos) {
      continue;
    }
    const platform::FileStatus segment = platform::FileIO::status(platform::FilePaths::appending(folder, line));
    if (segment.exists && segment.isRegularFile && segment.logicalSize == 0) return true;
  }
  return false;
}

bool reportsNoSpace(const std::vector<std::string>& errorLines) {
  for (const std::string& line : errorLines) {
    // The line is lowercased first, so the text searched for must stay in lower case.
    if (platform::AsciiText::lowercased(line).find("no space left on device") != std::string::npos) return true;
  }
  return false;
}

}  // namespace strevio::BridgeDiskSpace
