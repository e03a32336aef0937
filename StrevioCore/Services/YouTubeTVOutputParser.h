#pragma once
// Reads what yt-dlp prints for the TV service: a flat search result into videos, and one video's
// description into a playable stream. Never throws; unreadable input gives nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "StrevioCore/Models/ResolvedTVStream.h"
#include "StrevioCore/Models/TVVideoItem.h"

namespace strevio::YouTubeTVOutputParser {

// Host of the site's still images, used when a search entry names no thumbnail.
inline constexpr std::string_view kStillImageHost = "https://i.ytimg.com";
// Entries shorter than this (and not 0) count as short clips.
inline constexpr double kShortVideoSeconds = 45;
// Short clips are left out only when at least this many longer videos remain.
inline constexpr std::size_t kMinimumLongFormCount = 3;

// "<host>/vi/<id>/hqdefault.jpg".
std::string stillImageURL(std::string_view videoID);

// The videos of a "--flat-playlist --dump-single-json" search, in order, each id once, deleted and
// private entries left out; only the long ones when there are enough of them.
std::vector<TVVideoItem> parseSearch(std::string_view bytes);

// The stream of a "--dump-single-json" description: the first http or https address among the
// requested formats' manifests, the top-level manifest, the top-level address and the formats' HLS
// manifests and progressive MP4 files. Nothing when none qualifies or the text is not a JSON object.
std::optional<ResolvedTVStream> parseResolvedStream(std::string_view bytes,
                                                    const std::optional<std::string>& fallbackTitle,
                                                    const std::optional<std::string>& fallbackChannel,
                                                    platform::Date now);

// An address the player may be handed: it parses, its scheme is http or https and it names a host.
std::optional<platform::Url> playableAddress(std::string_view text);

}  // namespace strevio::YouTubeTVOutputParser
