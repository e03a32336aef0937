// Arbitrary text as the media playlist of an ffmpeg pass, read on its own and joined with a fixed first
// pass. Whatever comes back must keep the reader's promises: segments name non-empty files in their pass
// folder by a bare name, durations are finite and positive, the target duration is at least 4, and the
// joined text lists exactly the counted segments.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzScratchFolder.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Engine/LocalHLSPlaylistEngine.h"

namespace {

using namespace strevio;

// A session root with a ready first pass and a second pass folder that holds a few segment files under
// the names the seed inputs use.
std::string makeSessionRoot() {
  static const fuzz::FuzzScratchFolder folder("hls-fuzz");
  const std::string& pattern = folder.path();
  using platform::FileIO::createDirectories;
  using platform::FileIO::writeFileAtomically;
  createDirectories(pattern + "/p0");
  createDirectories(pattern + "/p1/dir.ts");
  writeFileAtomically(pattern + "/p0/stream.m3u8", "#EXTM3U\n#EXTINF:2.0,\na.ts\n");
  writeFileAtomically(pattern + "/p0/a.ts", "x");
  for (const char* name : {"seg0.ts", "seg1.ts", "seg2.m4s", "init.mp4", "init_0.mp4"}) {
    writeFileAtomically(pattern + "/p1/" + name, "data");
  }
  writeFileAtomically(pattern + "/p1/empty.ts", "");
  return pattern;
}

void checkPass(const LocalHLSPassPlaylist& pass) {
  if (pass.targetDuration < 4) __builtin_trap();
  for (const auto& segment : pass.segments) {
    if (segment.passIndex != 1) __builtin_trap();
    if (!(std::isfinite(segment.durationSeconds) && segment.durationSeconds > 0)) __builtin_trap();
    const std::string_view name = segment.filename;
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
      __builtin_trap();
    }
    if (segment.mapFilename && (segment.mapFilename->empty() || segment.mapFilename->find('/') != std::string::npos ||
                                segment.mapFilename->find("..") != std::string::npos)) {
      __builtin_trap();
    }
  }
}

std::size_t countLinesStartingWith(std::string_view text, std::string_view prefix) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start).starts_with(prefix)) ++count;
    start = end + 1;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = makeSessionRoot();
  static const platform::Url rootURL = platform::Url::fileURL(root, true);
  static const platform::Url passURL = platform::Url::fileURL(root + "/p1", true);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const LocalHLSPassPlaylist pass = LocalHLSPlaylistEngine::parsePassPlaylist(text, 1, passURL);
  checkPass(pass);

  platform::FileIO::writeFileAtomically(root + "/p1/stream.m3u8", text);
  for (bool fmp4 : {false, true}) {
    const LocalHLSJoinedPlaylist joined =
        LocalHLSPlaylistEngine::synthesizePlaylist(LocalHLSSessionState("fuzz", rootURL, fmp4, 2, size % 2 == 0));
    if (joined.segmentCount < 1) __builtin_trap();  // p0 always has its segment
    if (countLinesStartingWith(joined.m3u8, "#EXTINF:") != static_cast<std::size_t>(joined.segmentCount)) {
      __builtin_trap();
    }
    if (countLinesStartingWith(joined.m3u8, "#EXTM3U") != 1) __builtin_trap();
    if (joined.m3u8.empty() || joined.m3u8.back() != '\n') __builtin_trap();
  }
  return 0;
}
