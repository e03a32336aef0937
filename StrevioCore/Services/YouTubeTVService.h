#pragma once
// The TV mode's bridge to the video site, all through yt-dlp: a channel's interest keyword becomes a
// page of videos, and a chosen video becomes an address the player opens directly. Resolved streams
// are kept in memory by video id and served again while younger than 1500 seconds.
//
// One instance is shared by every task that uses it, so it lives in a shared_ptr (see create). Tool
// runs block a worker thread, never the caller's executor; they have no time limit beyond the socket
// time-out handed to the tool, and cancelling the caller does not stop them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/ResolvedTVStream.h"
#include "StrevioCore/Models/TVVideoItem.h"
#include "TarnKit/System/TarnProcessResult.h"

namespace strevio {

class YouTubeTVService : public std::enable_shared_from_this<YouTubeTVService> {
 public:
  static constexpr double kStreamMaxAgeSeconds = 1500;
  static constexpr int64_t kMinimumSearchLimit = 6;
  static constexpr int64_t kMaximumSearchLimit = 40;
  static constexpr std::string_view kSearchSocketTimeout = "14";
  static constexpr std::string_view kResolutionSocketTimeout = "12";
  // Characters of the tool's error output kept in a search and a resolution failure.
  static constexpr std::size_t kSearchErrorExcerptLength = 180;
  static constexpr std::size_t kResolutionErrorExcerptLength = 200;
  static constexpr std::string_view kFormatSelector =
      "bestvideo[vcodec^=avc1][protocol^=m3u8][height<=1080]+bestaudio[protocol^=m3u8]"
      "/best[ext=mp4][vcodec^=avc1][acodec!=none]/best[ext=mp4][acodec!=none][vcodec!=none]/best";

  // Without a tool address the service is unavailable. The clock judges freshness and stamps resolved
  // streams; without one it is the system clock.
  static std::shared_ptr<YouTubeTVService> create(std::optional<platform::Url> ytDlpURL,
                                                  std::shared_ptr<platform::Clock> clock = nullptr);

  YouTubeTVService(const YouTubeTVService&) = delete;
  YouTubeTVService& operator=(const YouTubeTVService&) = delete;

  const std::optional<platform::Url>& ytDlpURL() const { return ytDlpURL_; }
  bool isAvailable() const { return ytDlpURL_.has_value(); }

  // The cached stream of the id while it is fresh.
  std::optional<ResolvedTVStream> cachedStream(const std::string& videoID) const;

  // Videos for the keyword's discovery page, `limit` clamped to 6...40, the excluded ids left out
  // unless that would leave none, creators taking turns. Throws YouTubeTVError, or the runner's own
  // error when the tool cannot start.
  asio::awaitable<std::vector<TVVideoItem>> searchChannelVideos(std::string query, int64_t limit, int64_t page,
                                                                std::set<std::string> excludingIDs);

  // The item's stream, from the cache while fresh; a new one is cached under the item's id. An id that
  // does not make the item's own watch address fails with streamResolutionFailed.
  asio::awaitable<ResolvedTVStream> resolvePlayableStream(TVVideoItem item);
  // Always runs the tool; the result is cached under the id the tool reports, when it reports one. An
  // address other than http or https fails with streamResolutionFailed before any run.
  asio::awaitable<ResolvedTVStream> resolvePlayableStream(platform::Url watchURL,
                                                          std::optional<std::string> fallbackTitle,
                                                          std::optional<std::string> fallbackChannel);

  // Returns at once; resolves the item in the background unless it is cached and fresh. The background
  // work holds the service weakly until it starts and drops its result and any error.
  void prefetchStream(const TVVideoItem& item);

  static std::vector<TVVideoItem> parseSearchJSON(std::string_view bytes);
  // `now` stamps the stream.
  static std::optional<ResolvedTVStream> parseResolvedStreamJSON(std::string_view bytes,
                                                                 const std::optional<std::string>& fallbackTitle,
                                                                 const std::optional<std::string>& fallbackChannel,
                                                                 platform::Date now = platform::Date::now());

  // The command lines, without the executable.
  static std::vector<std::string> searchArguments(int64_t count, std::string_view discoveryQuery);
  static std::vector<std::string> resolutionArguments(const platform::Url& watchURL);
  // The tool's error output trimmed and cut to `maxCharacters` user-perceived characters; "exit <code>"
  // when it is empty.
  static std::string errorExcerpt(const tarn::TarnProcessResult& result, std::size_t maxCharacters);
  // Whether the id makes a watch address that names exactly that video.
  static bool formsWatchAddress(const TVVideoItem& item);

 private:
  YouTubeTVService(std::optional<platform::Url> ytDlpURL, std::shared_ptr<platform::Clock> clock);

  tarn::TarnProcessResult runTool(const std::vector<std::string>& arguments) const;
  // Throws unless the item may be resolved by the tool.
  void checkResolvable(const TVVideoItem& item) const;
  // Throws unless the watch address is an http or https address with a host.
  static void checkWatchAddress(const platform::Url& watchURL);
  // Judges a finished resolution run, caching its stream under the reported id.
  ResolvedTVStream finishResolution(const tarn::TarnProcessResult& result,
                                    const std::optional<std::string>& fallbackTitle,
                                    const std::optional<std::string>& fallbackChannel);
  void store(const std::string& videoID, const ResolvedTVStream& stream);
  // The blocking road of a background prefetch.
  void resolveNow(const TVVideoItem& item);

  const std::optional<platform::Url> ytDlpURL_;
  const std::shared_ptr<platform::Clock> clock_;
  mutable std::mutex cacheMutex_;
  std::map<std::string, ResolvedTVStream> streamCache_;
};

}  // namespace strevio
