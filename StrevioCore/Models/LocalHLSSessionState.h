#pragma once
// One session the loopback server serves: a root folder holding one subfolder "p0", "p1", ... per
// ffmpeg pass, each with its own "stream.m3u8" and segment files.
#include <cstdint>
#include <string>

#include "Platform/Url/Url.h"

namespace strevio {

struct LocalHLSSessionState {
  LocalHLSSessionState(std::string sessionID, platform::Url rootDirectory, bool usesFMP4, int64_t passCount,
                       bool isFinished);

  // The session's path element in URLs.
  std::string sessionID;
  // File URL of the folder that holds "p0", "p1", ...
  platform::Url rootDirectory;
  // Fragmented MP4 segments that need an initialisation segment; otherwise MPEG-TS.
  bool usesFMP4;
  // Passes to join; values below 1 count as 1.
  int64_t passCount;
  // No further segments will come: the joined playlist is closed.
  bool isFinished;
};

}  // namespace strevio
