/*
 * Builds channel entries, turns them into playable media items and codes them as JSON. The public
 * constructor trims the title and group, while fromJson goes through the private tagged
 * constructor and keeps the stored text. URLs are written as absolute strings and parsed again on
 * decoding.
 */
#include "StrevioCore/Models/M3UChannelItem.h"

#include <utility>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {
namespace {

// Trimming can only shorten, so equal sizes mean nothing was removed and the string is returned
// without building a new one. Otherwise the view is copied into its own string before text goes
// out of scope.
std::string trimmed(std::string text) {
  const std::string_view view = platform::TextScanning::trimWhitespaceAndNewlines(text);
  if (view.size() == text.size()) return text;
  return std::string(view);
}

// A group of only white space becomes absent, so toStrevioMediaItem() does not prefix the title
// with empty brackets for it.
std::optional<std::string> cleanedGroup(std::optional<std::string> group) {
  if (!group) return std::nullopt;
  std::string text = trimmed(std::move(*group));
  if (text.empty()) return std::nullopt;
  return text;
}

platform::Url decodeUrl(const platform::JsonObjectReader& reader, std::string_view key, const std::string& text) {
  auto url = platform::Url::parse(text);
  // fail() must not return, because the next line dereferences the optional.
  if (!url) reader.fail(key, "is not a URL");
  return *url;
}

}  // namespace

M3UChannelItem::M3UChannelItem(platform::Uuid id, std::string title, platform::Url url,
                               std::optional<std::string> groupTitle, std::optional<platform::Url> logoURL,
                               std::optional<double> durationSeconds)
    : title(trimmed(std::move(title))),
      url(std::move(url)),
      groupTitle(cleanedGroup(std::move(groupTitle))),
      logoURL(std::move(logoURL)),
      durationSeconds(durationSeconds),
      id_(id) {}

M3UChannelItem::M3UChannelItem(Unsanitised, platform::Uuid id, std::string title, platform::Url url,
                               std::optional<std::string> groupTitle, std::optional<platform::Url> logoURL,
                               std::optional<double> durationSeconds)
    : title(std::move(title)),
      url(std::move(url)),
      groupTitle(std::move(groupTitle)),
      logoURL(std::move(logoURL)),
      durationSeconds(durationSeconds),
      id_(id) {}

// The item gets a Uuid of its own, not the channel's id, so it cannot be traced back to the
// channel by identity. Group "News" and title "One" give "[News] One"; without a group the title
// is used alone.
StrevioMediaItem M3UChannelItem::toStrevioMediaItem() const {
  std::string displayTitle = groupTitle ? "[" + *groupTitle + "] " + title : title;
  return StrevioMediaItem(platform::Uuid(), std::move(displayTitle), url, !url.isFileURL(), durationSeconds.value_or(0),
                          0, platform::Date::now());
}

nlohmann::json M3UChannelItem::toJson() const {
  nlohmann::json json{{"id", id_.uuidString()}, {"title", title}, {"url", url.absoluteString()}};
  if (groupTitle) json["groupTitle"] = *groupTitle;
  if (logoURL) json["logoURL"] = logoURL->absoluteString();
  if (durationSeconds) json["durationSeconds"] = *durationSeconds;
  return json;
}

M3UChannelItem M3UChannelItem::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  const platform::Uuid id = RecordCoding::requiredUuid(reader, "id");
  std::string title = reader.requiredString("title");
  platform::Url url = decodeUrl(reader, "url", reader.requiredString("url"));
  std::optional<std::string> groupTitle = reader.optionalString("groupTitle");
  std::optional<platform::Url> logoURL;
  // A missing logo is accepted, but one that is present and does not parse makes the whole channel
  // fail to decode.
  if (auto logo = reader.optionalString("logoURL")) logoURL = decodeUrl(reader, "logoURL", *logo);
  const std::optional<double> durationSeconds = reader.optionalDouble("durationSeconds");
  return M3UChannelItem(Unsanitised{}, id, std::move(title), std::move(url), std::move(groupTitle), std::move(logoURL),
                        durationSeconds);
}

}  // namespace strevio

// Covers every field that equality compares. URLs are hashed by their absolute string, so URLs
// that compare equal must also have equal absolute strings.
std::size_t std::hash<strevio::M3UChannelItem>::operator()(const strevio::M3UChannelItem& channel) const noexcept {
  std::size_t seed = std::hash<platform::Uuid>{}(channel.id());
  platform::hashCombine(seed, std::hash<std::string>{}(channel.title));
  platform::hashCombine(seed, std::hash<std::string>{}(channel.url.absoluteString()));
  platform::hashCombine(seed, std::hash<std::optional<std::string>>{}(channel.groupTitle));
  // An absent logo contributes a fixed constant, so channels without one still hash alike when
  // their other fields match.
  platform::hashCombine(seed, channel.logoURL ? std::hash<std::string>{}(channel.logoURL->absoluteString()) : 0x51ed27);
  platform::hashCombine(seed, std::hash<std::optional<double>>{}(channel.durationSeconds));
  return seed;
}
