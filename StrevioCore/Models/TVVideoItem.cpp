/*
 * Builds, stores and restores one video entry. New entries go through the public constructor,
 * which cleans the duration, while fromJson takes the tagged private one, so a stored duration
 * comes back untouched. watchURL and formattedDuration derive their results from the fields on
 * each call, so they follow later changes to those public fields.
 */
#include "StrevioCore/Models/TVVideoItem.h"

#include <cmath>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"

namespace strevio {
namespace {

// Must parse as an address by itself, because the fallback in watchURL dereferences that result
// unchecked.
constexpr std::string_view kWatchPagePrefix = "https://www.youtube.com/watch?v=";

double cleanedDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return seconds;
}

}  // namespace

TVVideoItem::TVVideoItem(std::string id, std::string title, std::string channelName, double durationSeconds,
                         std::optional<std::string> thumbnailURLString)
    : TVVideoItem(Unsanitised{}, std::move(id), std::move(title), std::move(channelName),
                  cleanedDuration(durationSeconds), std::move(thumbnailURLString)) {}

// The empty tag only selects this overload; the other parameters match the public constructor's.
TVVideoItem::TVVideoItem(Unsanitised, std::string id, std::string title, std::string channelName,
                         double durationSeconds, std::optional<std::string> thumbnailURLString)
    : id(std::move(id)),
      title(std::move(title)),
      channelName(std::move(channelName)),
      durationSeconds(durationSeconds),
      thumbnailURLString(std::move(thumbnailURLString)) {}

platform::Url TVVideoItem::watchURL() const {
  const std::string encoded = platform::Url::percentEncode(id, platform::Url::kQueryAllowedCharacters);
  if (auto url = platform::Url::parse(std::string(kWatchPagePrefix) + encoded)) return *url;
  // Unreachable: an encoded id holds only characters a query allows.
  return *platform::Url::parse(kWatchPagePrefix);
}

std::string TVVideoItem::formattedDuration() const {
  // The NaN test is needed because NaN <= 0 is false and would otherwise reach the clock
  // formatter.
  if (std::isnan(durationSeconds) || durationSeconds <= 0) return "LIVE";
  return StrevioTimeFormatter::formatClock(durationSeconds);
}

nlohmann::json TVVideoItem::toJson() const {
  nlohmann::json json{{"id", id}, {"title", title}, {"channelName", channelName}, {"durationSeconds", durationSeconds}};
  // Without a thumbnail the key is left out, not written as null.
  if (thumbnailURLString) json["thumbnailURLString"] = *thumbnailURLString;
  return json;
}

TVVideoItem TVVideoItem::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  std::string id = reader.requiredString("id");
  std::string title = reader.requiredString("title");
  std::string channelName = reader.requiredString("channelName");
  const double durationSeconds = reader.requiredDouble("durationSeconds");
  std::optional<std::string> thumbnail = reader.optionalString("thumbnailURLString");
  // A stored -1 stays -1 here and still reads as "LIVE"; the public constructor would turn it into
  // 0.
  return TVVideoItem(Unsanitised{}, std::move(id), std::move(title), std::move(channelName), durationSeconds,
                     std::move(thumbnail));
}

}  // namespace strevio
