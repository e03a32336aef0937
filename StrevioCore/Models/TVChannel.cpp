/*
 * Gives a channel its place in the video queue, its watched history and its JSON form.
 * currentVideoIndex is stored raw and wrapped into the queue only when read, so the queue may
 * shrink or be replaced without touching it. nextVideo joins that wrapped position with
 * nextUnwatchedIndex, which consults the history that markVideoWatched maintains. None of these
 * methods moves the position: a caller that plays the next video has to store the new index
 * itself. fromJson hands what it read to the constructor, so loaded and new channels share one set
 * of defaults and limits.
 */
#include "StrevioCore/Models/TVChannel.h"

#include <fmt/format.h>

#include <unordered_set>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/RecordCoding.h"
#include "StrevioCore/Models/TVChannelGuideHelper.h"

namespace strevio {
namespace {

// The oldest ids stand at the front, so the surplus is cut there: of 253 ids the first 3 go. The
// size test is needed because, for a shorter list, end minus the limit would lie before the
// beginning.
std::vector<std::string> newestHistory(std::vector<std::string> ids) {
  const auto limit = static_cast<std::size_t>(TVChannel::maxWatchedHistoryCount);
  if (ids.size() > limit) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(limit));
  return ids;
}

// A missing key gives an empty list, but a single element that is not a string fails the whole
// decoding, with the element's position in the message.
std::vector<std::string> decodeStringArray(const platform::JsonObjectReader& reader, std::string_view key) {
  std::vector<std::string> out;
  const nlohmann::json* array = reader.optionalArray(key);
  if (!array) return out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    const nlohmann::json& element = (*array)[i];
    if (!element.is_string()) {
      throw platform::JsonDecodingError(fmt::format("{}: expected a string", reader.elementPath(key, i)));
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace

// Members are initialised in the order of their declaration, and the icon and accent defaults read
// name, interestQuery and channelNumber through this->. Those three must stay declared ahead of
// them, or the defaults would read members not yet built. The parameters would not do instead: the
// two texts have already been moved from, and the number is not yet corrected.
TVChannel::TVChannel(platform::Uuid id, int64_t channelNumber, std::string name, std::string interestQuery,
                     std::optional<std::string> iconSymbol, std::optional<std::string> accentHex,
                     std::vector<TVVideoItem> videos, int64_t currentVideoIndex,
                     std::optional<platform::Date> lastRefreshedAt, int64_t discoveryPage,
                     std::vector<std::string> watchedVideoIDs)
    : id(id),
      channelNumber(channelNumber < 1 ? 1 : channelNumber),
      name(std::move(name)),
      interestQuery(std::move(interestQuery)),
      iconSymbol(iconSymbol ? std::move(*iconSymbol)
                            : TVChannelGuideHelper::suggestedSymbol(this->name + " " + this->interestQuery)),
      accentHex(accentHex ? std::move(*accentHex) : TVChannelGuideHelper::accentHex(this->channelNumber)),
      videos(std::move(videos)),
      currentVideoIndex(currentVideoIndex < 0 ? 0 : currentVideoIndex),
      lastRefreshedAt(lastRefreshedAt),
      discoveryPage(discoveryPage < 0 ? 0 : discoveryPage),
      watchedVideoIDs(newestHistory(std::move(watchedVideoIDs))) {}

std::string TVChannel::formattedNumber() const { return fmt::format("{:02d}", channelNumber); }

int64_t TVChannel::normalizedVideoIndex() const {
  const auto count = static_cast<int64_t>(videos.size());
  if (count == 0) return 0;
  // In C++ the remainder takes the sign of the dividend, hence the added count and the second
  // reduction. With 5 videos, -1 gives -1, then 4, then 4; 7 gives 2, then 7, then 2. The check
  // for an empty queue also prevents a division by zero.
  return ((currentVideoIndex % count) + count) % count;
}

std::optional<TVVideoItem> TVChannel::currentVideo() const {
  if (videos.empty()) return std::nullopt;
  return videos[static_cast<std::size_t>(normalizedVideoIndex())];
}

std::optional<int64_t> TVChannel::nextUnwatchedIndex(int64_t position) const {
  const auto count = static_cast<int64_t>(videos.size());
  if (count == 0) return std::nullopt;
  const int64_t start = ((position % count) + count) % count;
  // Building the set once spares a scan of the history for each candidate.
  const std::unordered_set<std::string> watched(watchedVideoIDs.begin(), watchedVideoIDs.end());
  // Steps run from 1 to count, so the starting position is tried last: with 3 videos and position
  // 1 the order is 2, 0, 1. If all are watched, the loop ends without a result.
  for (int64_t step = 1; step <= count; ++step) {
    const int64_t candidate = (start + step) % count;
    if (!watched.count(videos[static_cast<std::size_t>(candidate)].id)) return candidate;
  }
  return std::nullopt;
}

std::optional<TVVideoItem> TVChannel::nextVideo() const {
  const auto count = static_cast<int64_t>(videos.size());
  if (count < 2) return std::nullopt;
  const int64_t current = normalizedVideoIndex();
  // When everything is watched, playback order takes over and wraps: from position 3 of 4 the next
  // is 0. If the current video is the only unwatched one, the search comes round to it and returns
  // it.
  const int64_t next = nextUnwatchedIndex(current).value_or((current + 1) % count);
  return videos[static_cast<std::size_t>(next)];
}

// Counts over the queue, since the history may hold ids of videos that are no longer in it;
// subtracting the two sizes would not give this number.
int64_t TVChannel::unwatchedVideoCount() const {
  const std::unordered_set<std::string> watched(watchedVideoIDs.begin(), watchedVideoIDs.end());
  int64_t count = 0;
  for (const TVVideoItem& video : videos) {
    if (!watched.count(video.id)) ++count;
  }
  return count;
}

void TVChannel::markVideoWatched(const std::string& videoID) {
  if (videoID.empty()) return;
  // Removing the id first keeps it from filling two places: marking a in "a, b, c" gives "b, c,
  // a". Trimming comes last, so the id just added survives.
  std::erase(watchedVideoIDs, videoID);
  watchedVideoIDs.push_back(videoID);
  watchedVideoIDs = newestHistory(std::move(watchedVideoIDs));
}

nlohmann::json TVChannel::toJson() const {
  nlohmann::json queue = nlohmann::json::array();
  for (const TVVideoItem& video : videos) queue.push_back(video.toJson());
  nlohmann::json json{{"id", id.uuidString()},
                      {"channelNumber", channelNumber},
                      {"name", name},
                      {"interestQuery", interestQuery},
                      {"iconSymbol", iconSymbol},
                      {"accentHex", accentHex},
                      {"videos", std::move(queue)},
                      {"currentVideoIndex", currentVideoIndex},
                      {"discoveryPage", discoveryPage},
                      {"watchedVideoIDs", watchedVideoIDs}};
  if (lastRefreshedAt) json["lastRefreshedAt"] = RecordCoding::encodeDate(*lastRefreshedAt);
  return json;
}

TVChannel TVChannel::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  // Without a stored id, each load makes a new one, so loading the same document twice gives
  // channels that compare unequal.
  const platform::Uuid id = RecordCoding::optionalUuid(reader, "id").value_or(platform::Uuid());
  const int64_t channelNumber = reader.intOr("channelNumber", 1);
  std::string name = reader.requiredString("name");
  std::string interestQuery = reader.requiredString("interestQuery");
  // Icon and accent stay optional up to the constructor, which must tell an absent text, to be
  // filled in, from an empty one, to be kept.
  std::optional<std::string> iconSymbol = reader.optionalString("iconSymbol");
  std::optional<std::string> accentHex = reader.optionalString("accentHex");
  std::vector<TVVideoItem> videos;
  if (const nlohmann::json* queue = reader.optionalArray("videos")) {
    videos.reserve(queue->size());
    for (std::size_t i = 0; i < queue->size(); ++i) {
      videos.push_back(TVVideoItem::fromJson((*queue)[i], reader.elementPath("videos", i)));
    }
  }
  const int64_t currentVideoIndex = reader.intOr("currentVideoIndex", 0);
  const std::optional<platform::Date> lastRefreshedAt = RecordCoding::optionalDate(reader, "lastRefreshedAt");
  const int64_t discoveryPage = reader.intOr("discoveryPage", 0);
  std::vector<std::string> watched = decodeStringArray(reader, "watchedVideoIDs");
  return TVChannel(id, channelNumber, std::move(name), std::move(interestQuery), std::move(iconSymbol),
                   std::move(accentHex), std::move(videos), currentVideoIndex, lastRefreshedAt, discoveryPage,
                   std::move(watched));
}

}  // namespace strevio
