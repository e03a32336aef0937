#pragma once
// Pure helpers of the TV mode: a channel's default accent and icon, the search text of each discovery
// page, interest topics, merging and spreading queues, renumbering and zapping, and telling the video
// site's addresses apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Url/Url.h"
#include "StrevioCore/Models/TVChannel.h"
#include "StrevioCore/Models/TVVideoItem.h"

namespace strevio::TVChannelGuideHelper {

struct MergedVideos {
  std::vector<TVVideoItem> merged;
  // New videos found, counted before the cap cut any.
  int64_t addedCount = 0;
};

// The palette entry of a channel number; numbers below 1 take the first entry; repeats every 9 channels.
std::string accentHex(int64_t channelNumber);
// The symbol of the first keyword row the lower-cased text contains; "tv.fill" when none matches.
std::string suggestedSymbol(std::string_view text);
// The trimmed query with the page's suffix (English or Turkish by the query's language); "" for a blank
// query; the bare query on pages 0 and below, on every eighth page and when it already holds the suffix.
std::string discoveryQuery(std::string_view query, int64_t page);
// Pieces between commas, semicolons and line feeds, trimmed, blanks dropped, the first of each
// case-insensitive repeat kept.
std::vector<std::string> parseInterestTopics(std::string_view interestQuery);
// New unique videos (non-empty ids not yet in the queue) before or after the queue, cut to at least one.
MergedVideos mergeUniqueVideos(const std::vector<TVVideoItem>& existing, const std::vector<TVVideoItem>& incoming,
                               bool prependNew, int64_t maxPoolSize);
// The same videos with their creators taking turns, in order of each creator's first video.
std::vector<TVVideoItem> interleaveByCreator(const std::vector<TVVideoItem>& videos);
// The channels in the same order, numbered from 1.
std::vector<TVChannel> renumbered(std::vector<TVChannel> channels);
// The position reached by stepping `delta` channels, wrapping at both ends; absent without channels.
std::optional<int64_t> zappedIndex(std::optional<int64_t> current, int64_t count, int64_t delta);
// True for the site's short-link host, its main domain and every subdomain of it.
bool isYouTubeURL(const platform::Url& url);

}  // namespace strevio::TVChannelGuideHelper
