/*
 * Turns the JSON printed by yt-dlp into video items and playable streams. Both entry points parse
 * the bytes, then read members through small helpers that treat a missing member and one of the
 * wrong type alike, so odd input leads to a default or a skipped entry. The search side filters
 * and deduplicates entries, while the stream side tries candidate addresses in a fixed order and
 * takes the first one that playableAddress accepts. No state is kept between calls.
 */
#include "StrevioCore/Services/YouTubeTVOutputParser.h"

#include <cmath>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio::YouTubeTVOutputParser {
namespace {

using nlohmann::json;

// The returned pointer refers into the object, so it may be used only while that JSON value lives
// unchanged.
const std::string* stringMember(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

const json* arrayMember(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return nullptr;
  return &*found;
}

// A floating-point number as it is, an integer converted, anything else 0.
double numberMember(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return 0;
  if (found->is_number_float()) return found->get<double>();
  // The library's is_number_integer is also true for unsigned values, so unsigned is tested first.
  // Read as int64_t, a value above that type's maximum would come out wrong.
  if (found->is_number_unsigned()) return static_cast<double>(found->get<uint64_t>());
  if (found->is_number_integer()) return static_cast<double>(found->get<int64_t>());
  return 0;
}

// Presence decides, not content: an empty channel is returned as it is, and uploader is not
// consulted.
std::string channelOf(const json& object) {
  if (const std::string* channel = stringMember(object, "channel")) return *channel;
  if (const std::string* uploader = stringMember(object, "uploader")) return *uploader;
  return {};
}

std::string thumbnailOf(const json& entry, const std::string& id) {
  if (const std::string* thumbnail = stringMember(entry, "thumbnail")) return *thumbnail;
  // Only the last picture in the list is tried. If it has no text url, the address built from the
  // id is used, not an earlier picture.
  if (const json* thumbnails = arrayMember(entry, "thumbnails"); thumbnails && !thumbnails->empty()) {
    const json& last = thumbnails->back();
    if (last.is_object()) {
      if (const std::string* url = stringMember(last, "url")) return *url;
    }
  }
  return stillImageURL(id);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A member as lower-cased text; a missing or non-text member reads as `missing`.
std::string loweredMember(const json& object, const char* key, std::string_view missing) {
  if (const std::string* value = stringMember(object, key)) return platform::UnicodeText::lowercased(*value);
  return std::string(missing);
}

// The flag follows from where the address was found: true for manifests, false for MP4 files from
// the formats list, and judged from the text for the top-level url.
struct ChosenAddress {
  platform::Url url;
  bool isHLSAdaptive;
};

std::optional<ChosenAddress> chooseAddress(const json& root) {
  // A missing or unplayable candidate gives nothing, so the search moves on to the next one
  // instead of failing as a whole.
  auto accept = [](const std::string* text, bool adaptive) -> std::optional<ChosenAddress> {
    if (text == nullptr) return std::nullopt;
    if (auto url = playableAddress(*text)) return ChosenAddress{*url, adaptive};
    return std::nullopt;
  };

  if (const json* requested = arrayMember(root, "requested_formats")) {
    // Two passes over the same list let a manifest containing "hls_variant" win over an earlier
    // one without it. For a plain manifest followed by a variant, the second is chosen; the plain
    // one is reached only if no variant is playable.
    for (const json& format : *requested) {
      if (!format.is_object()) continue;
      const std::string* manifest = stringMember(format, "manifest_url");
      if (manifest && contains(*manifest, "hls_variant")) {
        if (auto chosen = accept(manifest, true)) return chosen;
      }
    }
    for (const json& format : *requested) {
      if (!format.is_object()) continue;
      if (auto chosen = accept(stringMember(format, "manifest_url"), true)) return chosen;
    }
  }
  if (auto chosen = accept(stringMember(root, "manifest_url"), true)) return chosen;
  if (const std::string* url = stringMember(root, "url")) {
    // The flag is guessed from the address text, case-sensitively: one ending in "live.m3u8" gives
    // true, one with neither "hls" nor ".m3u8" gives false.
    if (auto chosen = accept(url, contains(*url, ".m3u8") || contains(*url, "hls"))) return chosen;
  }
  if (const json* formats = arrayMember(root, "formats")) {
    // Both loops run from the back because yt-dlp lists formats from worst to best, so the best
    // match is met first.
    for (auto format = formats->rbegin(); format != formats->rend(); ++format) {
      if (!format->is_object()) continue;
      const std::string* manifest = stringMember(*format, "manifest_url");
      if (manifest && contains(*manifest, "hls_variant")) {
        if (auto chosen = accept(manifest, true)) return chosen;
      }
    }
    for (auto format = formats->rbegin(); format != formats->rend(); ++format) {
      if (!format->is_object()) continue;
      // Only a file with both picture and sound will do. A missing extension reads as "" and a
      // missing codec as "none", so an entry that does not state them is skipped; "MP4" passes
      // thanks to the lower-casing.
      if (loweredMember(*format, "ext", "") != "mp4") continue;
      if (loweredMember(*format, "vcodec", "none") == "none") continue;
      if (loweredMember(*format, "acodec", "none") == "none") continue;
      if (auto chosen = accept(stringMember(*format, "url"), false)) return chosen;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string stillImageURL(std::string_view videoID) {
  return std::string(kStillImageHost) + "/vi/" + std::string(videoID) + "/hqdefault.jpg";
}

std::optional<platform::Url> playableAddress(std::string_view text) {
  std::optional<platform::Url> url = platform::Url::parse(text);
  if (!url) return std::nullopt;
  const std::string scheme = url->scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!url->host()) return std::nullopt;
  return url;
}

std::vector<TVVideoItem> parseSearch(std::string_view bytes) {
  const std::optional<json> root = platform::JsonReader::parse(bytes);
  // Unreadable output and a search without hits both end as an empty list; the caller cannot tell
  // them apart here.
  if (!root || !root->is_object()) return {};
  const json* entries = arrayMember(*root, "entries");
  if (entries == nullptr) return {};

  std::unordered_set<std::string> seen;
  std::vector<TVVideoItem> all;
  std::vector<TVVideoItem> longForm;
  for (const json& entry : *entries) {
    // A null or otherwise unreadable entry is dropped on its own; the rest of the page still counts.
    if (!entry.is_object()) continue;
    const std::string* id = stringMember(entry, "id");
    if (id == nullptr || id->empty()) continue;
    // Recorded before the title is judged: a repeat of a rejected entry stays rejected.
    if (!seen.insert(*id).second) continue;
    const std::string* rawTitle = stringMember(entry, "title");
    std::string title = rawTitle ? platform::UnicodeText::trimmingWhitespaceAndNewlines(*rawTitle) : std::string();
    if (title.empty() || title == "[Deleted video]" || title == "[Private video]") continue;
    const double rawDuration = numberMember(entry, "duration");
    const double duration = std::isfinite(rawDuration) && rawDuration >= 0 ? rawDuration : 0;
    TVVideoItem video(*id, std::move(title), channelOf(entry), duration, thumbnailOf(entry, *id));
    // The raw value is tested, so a missing duration (0) counts as long while a negative one does
    // not, although both are stored as 0. A clip of 44.9 s is short, one of 45 s is long. The copy
    // into longForm must come before the move into all.
    if (rawDuration == 0 || rawDuration >= kShortVideoSeconds) longForm.push_back(video);
    all.push_back(std::move(video));
  }
  // With 2 long videos among 10 the whole list is returned; with 3, only those 3.
  return longForm.size() >= kMinimumLongFormCount ? longForm : all;
}

std::optional<ResolvedTVStream> parseResolvedStream(std::string_view bytes,
                                                    const std::optional<std::string>& fallbackTitle,
                                                    const std::optional<std::string>& fallbackChannel,
                                                    platform::Date now) {
  const std::optional<json> root = platform::JsonReader::parse(bytes);
  if (!root || !root->is_object()) return std::nullopt;

  const std::optional<ChosenAddress> address = chooseAddress(*root);
  if (!address) return std::nullopt;

  const std::string* id = stringMember(*root, "id");
  std::string title;
  // The fallback replaces only a title that is missing or not text; a blank one is trimmed and
  // stays empty.
  if (const std::string* rawTitle = stringMember(*root, "title")) {
    title = platform::UnicodeText::trimmingWhitespaceAndNewlines(*rawTitle);
  } else {
    title = fallbackTitle.value_or("YouTube Video");
  }
  std::string channel;
  // channelOf gives the same empty text for a missing name and an empty one, so presence is tested
  // here first; only a missing name takes the fallback.
  if (stringMember(*root, "channel") || stringMember(*root, "uploader")) {
    channel = channelOf(*root);
  } else {
    channel = fallbackChannel.value_or("");
  }
  return ResolvedTVStream(id ? *id : std::string(), address->url, std::move(title), std::move(channel),
                          numberMember(*root, "duration"), address->isHLSAdaptive, now);
}

}  // namespace strevio::YouTubeTVOutputParser
