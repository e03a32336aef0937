/*
 * Searches for videos and resolves them to playable streams by running yt-dlp and parsing its
 * output. The coroutines check their input, run the blocking tool on a worker and then turn its
 * result into values or a YouTubeTVError. Resolved streams go into a cache guarded by a mutex,
 * because prefetches fill it from worker threads. A prefetch takes the same steps synchronously,
 * so that a later resolution of the same item can be answered from the cache.
 */
#include "StrevioCore/Services/YouTubeTVService.h"

#include <algorithm>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/TVChannelGuideHelper.h"
#include "StrevioCore/Services/YouTubeTVError.h"
#include "StrevioCore/Services/YouTubeTVOutputParser.h"
#include "StrevioCore/Services/YouTubeTVToolEnvironment.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace strevio {
namespace {

std::shared_ptr<platform::Clock> systemClock() {
  // The system clock lives for the whole process; the pointer only borrows it.
  return std::shared_ptr<platform::Clock>(&platform::Clock::system(), [](platform::Clock*) {});
}

}  // namespace

// The service must be owned by a shared_ptr, since its methods call shared_from_this and
// weak_from_this; this factory establishes that ownership.
std::shared_ptr<YouTubeTVService> YouTubeTVService::create(std::optional<platform::Url> ytDlpURL,
                                                           std::shared_ptr<platform::Clock> clock) {
  return std::shared_ptr<YouTubeTVService>(new YouTubeTVService(std::move(ytDlpURL), std::move(clock)));
}

// A null clock is replaced by the system clock, so clock_ can be used without a check.
YouTubeTVService::YouTubeTVService(std::optional<platform::Url> ytDlpURL, std::shared_ptr<platform::Clock> clock)
    : ytDlpURL_(std::move(ytDlpURL)), clock_(clock ? std::move(clock) : systemClock()) {}

// Returns a copy, so the caller does not depend on the map once the lock is released. A stale
// entry reads as missing and stays in the map until store overwrites it.
std::optional<ResolvedTVStream> YouTubeTVService::cachedStream(const std::string& videoID) const {
  const platform::Date now = clock_->now();
  std::lock_guard lock(cacheMutex_);
  const auto found = streamCache_.find(videoID);
  if (found == streamCache_.end() || !found->second.isFresh(now, kStreamMaxAgeSeconds)) return std::nullopt;
  return found->second;
}

void YouTubeTVService::store(const std::string& videoID, const ResolvedTVStream& stream) {
  std::lock_guard lock(cacheMutex_);
  streamCache_.insert_or_assign(videoID, stream);
}

// The last argument is yt-dlp's search form: a count of 20 and the query "jazz" give
// "ytsearch20:jazz". The flat listing avoids resolving each hit, and the single JSON document is
// what the search parser expects.
std::vector<std::string> YouTubeTVService::searchArguments(int64_t count, std::string_view discoveryQuery) {
  return {"--flat-playlist",
          "--dump-single-json",
          "--no-warnings",
          "--ignore-errors",
          "--socket-timeout",
          std::string(kSearchSocketTimeout),
          "ytsearch" + std::to_string(count) + ":" + std::string(discoveryQuery)};
}

// With --no-playlist, an address that names both a video and a playlist yields just the video. The
// result is then one description, as the stream parser expects.
std::vector<std::string> YouTubeTVService::resolutionArguments(const platform::Url& watchURL) {
  return {"--no-warnings",
          "--no-playlist",
          "--socket-timeout",
          std::string(kResolutionSocketTimeout),
          "--dump-single-json",
          "-f",
          std::string(kFormatSelector),
          watchURL.absoluteString()};
}

std::string YouTubeTVService::errorExcerpt(const tarn::TarnProcessResult& result, std::size_t maxCharacters) {
  // Decoding replaces broken sequences, and the cut counts whole characters, so the excerpt never ends
  // inside a character.
  const std::string text = platform::UnicodeText::trimmingWhitespaceAndNewlines(result.stderrString());
  // A tool that failed silently still gets a message: exit code 1 with blank error output gives
  // "exit 1".
  if (text.empty()) return "exit " + std::to_string(result.exitCode);
  return platform::UnicodeText::graphemePrefix(text, maxCharacters);
}

// Builds the watch address and reads the id back out of it; the id is accepted only if it returns
// unchanged as the single query item "v". If "a&t=9" came back as v=a and t=9, there would be two
// items and the id would be refused.
bool YouTubeTVService::formsWatchAddress(const TVVideoItem& item) {
  if (platform::UnicodeText::trimmingWhitespaceAndNewlines(item.id).empty()) return false;
  // An id holding "&", "=" or the like would name another page, or add to the watch page's query.
  const std::vector<platform::UrlQueryItem> items = item.watchURL().queryItems();
  return items.size() == 1 && items[0].name == "v" && items[0].value == item.id;
}

// Blocks until the tool has finished, so it belongs on a worker thread. It dereferences ytDlpURL_
// unchecked; each caller has to rule out a missing tool first.
tarn::TarnProcessResult YouTubeTVService::runTool(const std::vector<std::string>& arguments) const {
  return tarn::TarnProcessRunner::run(*ytDlpURL_, arguments, std::nullopt,
                                      YouTubeTVToolEnvironment::enrichedEnvironment(), true);
}

asio::awaitable<std::vector<TVVideoItem>> YouTubeTVService::searchChannelVideos(std::string query, int64_t limit,
                                                                                int64_t page,
                                                                                std::set<std::string> excludingIDs) {
  // Held in the coroutine frame, this keeps the service alive across the suspension. An asio
  // awaitable starts only when awaited, so the caller must keep the service alive until then, and
  // the errors below surface at the co_await, not at the call.
  const std::shared_ptr<YouTubeTVService> self = shared_from_this();
  if (!ytDlpURL_) throw YouTubeTVError::ytDlpUnavailable();
  const std::string discovery = TVChannelGuideHelper::discoveryQuery(query, page);
  if (discovery.empty()) throw YouTubeTVError::noVideosFound(query);
  // A limit outside the range is moved to the nearest bound rather than refused.
  const int64_t count = std::clamp(limit, kMinimumSearchLimit, kMaximumSearchLimit);

  // The task owns its arguments and a reference to the service, so it does not depend on the
  // coroutine's locals.
  auto work = [self, arguments = searchArguments(count, discovery)] { return self->runTool(arguments); };
  const tarn::TarnProcessResult result = co_await platform::runOnWorker(std::move(work));
  // Empty output counts as a failure even with exit code 0, as there is nothing to parse.
  if (result.exitCode != 0 || result.stdout.empty()) {
    throw YouTubeTVError::searchFailed(errorExcerpt(result, kSearchErrorExcerptLength));
  }

  std::vector<TVVideoItem> videos = parseSearchJSON(result.stdout);
  // Of 5 results with 3 excluded, 2 remain; with all 5 excluded, all 5 are kept.
  if (!excludingIDs.empty()) {
    std::vector<TVVideoItem> kept;
    for (const TVVideoItem& video : videos) {
      if (!excludingIDs.contains(video.id)) kept.push_back(video);
    }
    // A channel that has seen every result replays them rather than going dark.
    if (!kept.empty()) videos = std::move(kept);
  }
  videos = TVChannelGuideHelper::interleaveByCreator(videos);
  // This error carries the discovery query that was actually searched; the earlier one carries the
  // caller's text, because there the discovery query was empty.
  if (videos.empty()) throw YouTubeTVError::noVideosFound(discovery);
  co_return videos;
}

// A missing tool is reported before a bad id, so the user first learns what blocks every video.
void YouTubeTVService::checkResolvable(const TVVideoItem& item) const {
  if (!ytDlpURL_) throw YouTubeTVError::ytDlpUnavailable();
  if (!formsWatchAddress(item)) {
    throw YouTubeTVError::streamResolutionFailed(
        tarn::tarnText("The video id \"" + item.id + "\" does not form a watch address.",
                       "\"" + item.id + "\" video kimliğinden izleme adresi oluşturulamıyor."));
  }
}

void YouTubeTVService::checkWatchAddress(const platform::Url& watchURL) {
  // The address is the tool's last argument: a relative reference such as "--exec=..." would be read
  // as an option, and a file address would have the tool read local files.
  if (YouTubeTVOutputParser::playableAddress(watchURL.absoluteString())) return;
  throw YouTubeTVError::streamResolutionFailed(
      tarn::tarnText("\"" + watchURL.absoluteString() + "\" is not a web address.",
                     "\"" + watchURL.absoluteString() + "\" bir web adresi değil."));
}

// Shared by the coroutine and the prefetch, so both judge the tool's result and fill the cache in
// the same way.
ResolvedTVStream YouTubeTVService::finishResolution(const tarn::TarnProcessResult& result,
                                                    const std::optional<std::string>& fallbackTitle,
                                                    const std::optional<std::string>& fallbackChannel) {
  if (result.exitCode != 0 || result.stdout.empty()) {
    throw YouTubeTVError::streamResolutionFailed(errorExcerpt(result, kResolutionErrorExcerptLength));
  }
  // The clock is read after the tool has finished, so the time spent waiting for it is not counted
  // in the timestamp passed on.
  std::optional<ResolvedTVStream> stream =
      parseResolvedStreamJSON(result.stdout, fallbackTitle, fallbackChannel, clock_->now());
  if (!stream) {
    throw YouTubeTVError::streamResolutionFailed(
        tarn::tarnText("No compatible AVPlayer stream URL returned.", "AVPlayer uyumlu akış adresi bulunamadı."));
  }
  // Stored under the id the tool reported, which may differ from the one asked for; without an id
  // nothing is stored here. The copy is made before the stream is moved out below.
  if (!stream->videoID().empty()) store(stream->videoID(), *stream);
  return std::move(*stream);
}

asio::awaitable<ResolvedTVStream> YouTubeTVService::resolvePlayableStream(TVVideoItem item) {
  const std::shared_ptr<YouTubeTVService> self = shared_from_this();
  // A fresh cached stream is returned before any check or tool run.
  if (std::optional<ResolvedTVStream> cached = cachedStream(item.id)) co_return std::move(*cached);
  checkResolvable(item);
  // Named rather than built inside the co_await: g++ 12 mishandles temporaries there.
  platform::Url watchURL = item.watchURL();
  std::optional<std::string> title = item.title;
  std::optional<std::string> channel = item.channelName;
  ResolvedTVStream stream = co_await resolvePlayableStream(std::move(watchURL), std::move(title), std::move(channel));
  // Stored again under the requested id, since that is the key the next lookup uses. If the tool
  // reported the same id, this merely overwrites the entry.
  store(item.id, stream);
  co_return stream;
}

asio::awaitable<ResolvedTVStream> YouTubeTVService::resolvePlayableStream(platform::Url watchURL,
                                                                          std::optional<std::string> fallbackTitle,
                                                                          std::optional<std::string> fallbackChannel) {
  const std::shared_ptr<YouTubeTVService> self = shared_from_this();
  if (!ytDlpURL_) throw YouTubeTVError::ytDlpUnavailable();
  // Checked before the worker is engaged, because callers may pass an address that was not built
  // from a video item.
  checkWatchAddress(watchURL);
  auto work = [self, arguments = resolutionArguments(watchURL)] { return self->runTool(arguments); };
  const tarn::TarnProcessResult result = co_await platform::runOnWorker(std::move(work));
  co_return finishResolution(result, fallbackTitle, fallbackChannel);
}

// Does the work of the item coroutine on the calling thread. It bypasses the address overload, so
// it has to call checkWatchAddress itself. Errors are thrown to the caller.
void YouTubeTVService::resolveNow(const TVVideoItem& item) {
  if (cachedStream(item.id)) return;
  checkResolvable(item);
  const platform::Url watchURL = item.watchURL();
  checkWatchAddress(watchURL);
  const ResolvedTVStream stream =
      finishResolution(runTool(resolutionArguments(watchURL)), item.title, item.channelName);
  store(item.id, stream);
}

void YouTubeTVService::prefetchStream(const TVVideoItem& item) {
  // Without the tool a prefetch is silently skipped; it never reports an error.
  if (!ytDlpURL_) return;
  if (cachedStream(item.id)) return;
  // The weak pointer keeps a queued prefetch from prolonging the service's life; once it runs, the
  // locked pointer holds the service until the end. The item is copied because the caller's may be
  // gone by then. resolveNow looks in the cache again, as another resolution may have filled it
  // while this one was queued.
  asio::post(platform::WorkerPool::shared(), [weak = weak_from_this(), item] {
    const std::shared_ptr<YouTubeTVService> self = weak.lock();
    if (!self) return;
    try {
      self->resolveNow(item);
    } catch (...) {
      // A prefetch only warms the cache; its failures are the next resolution's to report.
    }
  });
}

std::vector<TVVideoItem> YouTubeTVService::parseSearchJSON(std::string_view bytes) {
  return YouTubeTVOutputParser::parseSearch(bytes);
}

std::optional<ResolvedTVStream> YouTubeTVService::parseResolvedStreamJSON(
    std::string_view bytes, const std::optional<std::string>& fallbackTitle,
    const std::optional<std::string>& fallbackChannel, platform::Date now) {
  return YouTubeTVOutputParser::parseResolvedStream(bytes, fallbackTitle, fallbackChannel, now);
}

}  // namespace strevio
