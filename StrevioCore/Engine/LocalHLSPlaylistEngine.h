#pragma once
// Reads the media playlist of one ffmpeg pass and joins the passes of a session into the one EVENT
// playlist the loopback server hands to the player. Stateless: every call reads the playlists and
// segment sizes as they are at that moment, so it may run on any thread.
#include <cstdint>
#include <string_view>

#include "Platform/Url/Url.h"
#include "StrevioCore/Models/LocalHLSJoinedPlaylist.h"
#include "StrevioCore/Models/LocalHLSPassPlaylist.h"
#include "StrevioCore/Models/LocalHLSSessionState.h"

namespace strevio {

class LocalHLSPlaylistEngine {
 public:
  // Never fails: lines it cannot use are skipped. A segment counts once its file name follows a valid
  // "#EXTINF:" line, holds no path part and names a non-empty regular file in the pass folder.
  static LocalHLSPassPlaylist parsePassPlaylist(std::string_view text, int64_t passIndex,
                                                const platform::Url& passDirectory);
  // Joins "p0" ... "p<passCount-1>" under the session root; passes without a readable playlist or
  // without a ready segment add nothing. Never fails.
  static LocalHLSJoinedPlaylist synthesizePlaylist(const LocalHLSSessionState& session);
};

}  // namespace strevio
