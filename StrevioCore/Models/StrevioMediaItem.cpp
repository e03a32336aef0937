/*
 * Builds, names, identifies and stores one playable source. New items pass through the public
 * constructor, which cleans titles and times, whereas fromJson() uses the private tagged
 * constructor so that stored values come back unchanged. inferTitle() supplies a title when none
 * is usable, and canonicalKey() derives the media's identity from the address alone, independent
 * of the item's id. Equality and the hash cover the whole record, so two items can share a key and
 * still be unequal.
 */
#include "StrevioCore/Models/StrevioMediaItem.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/IncompleteDownloadFilename.h"
#include "StrevioCore/Models/RecordCoding.h"

namespace strevio {
namespace {

double cleanedSeconds(double seconds) {
  // NaN needs the isfinite test, because NaN < 0 is false and would let it through.
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return seconds;
}

std::string cleanedTitle(const std::optional<std::string>& title, const platform::Url& url) {
  if (title) {
    // The view points into title, so the text is copied into a new string before returning.
    const std::string_view trimmed = platform::TextScanning::trimWhitespaceAndNewlines(*title);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return StrevioMediaItem::inferTitle(url);
}

platform::Url requiredUrl(const platform::JsonObjectReader& reader, std::string_view key) {
  const std::string text = reader.requiredString(key);
  auto url = platform::Url::parse(text);
  if (!url) reader.fail(key, "is not a URL");
  return *url;
}

}  // namespace

// Members are initialised in declaration order, which this list depends on: title reads the url
// parameter before it is moved from, and isRemoteStream must then read this->url because the
// parameter has been given away. Reordering the fields in the class would break this.
StrevioMediaItem::StrevioMediaItem(platform::Uuid id, std::optional<std::string> title, platform::Url url,
                                   std::optional<bool> isRemoteStream, double durationSeconds,
                                   double lastPositionSeconds, platform::Date addedAt)
    : title(cleanedTitle(title, url)),
      url(std::move(url)),
      isRemoteStream(isRemoteStream.value_or(this->url.isWebURL())),
      durationSeconds(cleanedSeconds(durationSeconds)),
      lastPositionSeconds(cleanedSeconds(lastPositionSeconds)),
      addedAt(addedAt),
      id_(id) {}

// The Unsanitised tag selects this overload, which stores its arguments as they are. A blank title
// or a negative time in a stored record survives decoding this way.
StrevioMediaItem::StrevioMediaItem(Unsanitised, platform::Uuid id, std::string title, platform::Url url,
                                   bool isRemoteStream, double durationSeconds, double lastPositionSeconds,
                                   platform::Date addedAt)
    : title(std::move(title)),
      url(std::move(url)),
      isRemoteStream(isRemoteStream),
      durationSeconds(durationSeconds),
      lastPositionSeconds(lastPositionSeconds),
      addedAt(addedAt),
      id_(id) {}

std::string StrevioMediaItem::inferTitle(const platform::Url& url) {
  // Lowercased so that "clip.mp4.PART" is matched against the wrapper extensions like
  // "clip.mp4.part". For "clip.part" nothing lies beneath the wrapper, so one removal is enough
  // and the title is "clip".
  const std::string extension = platform::UnicodeText::lowercased(url.pathExtension());
  platform::Url stripped = url.deletingPathExtension();
  if (IncompleteDownloadFilename::wrapperExtensions().count(extension) && !stripped.pathExtension().empty()) {
    // "clip.mp4.part" is titled after the clip, not after "clip.mp4".
    stripped = stripped.deletingPathExtension();
  }
  // Escapes that decode to bytes which are no UTF-8 text do not decode, as an invalid escape does not.
  std::optional<std::string> decoded = platform::Url::percentDecode(stripped.encodedLastPathComponent());
  if (decoded && !platform::TextScanning::isValidUTF8(*decoded)) decoded.reset();
  const std::string_view candidate =
      decoded ? platform::TextScanning::trimWhitespaceAndNewlines(*decoded) : std::string_view();
  // An undecodable name ends up here as an empty candidate, together with blank names and the bare
  // root "/".
  if (candidate.empty() || candidate == "/") {
    if (auto host = url.host(); host && platform::TextScanning::isValidUTF8(*host)) return *host;
    return url.absoluteString();
  }
  return std::string(candidate);
}

std::string StrevioMediaItem::canonicalKey(const platform::Url& url) {
  if (!url.isFileURL()) return platform::UnicodeText::nfc(url.absoluteString());
  const std::string path = url.standardized().path();
  // Composing makes "e" plus a combining acute accent and the single letter "é" give the same key.
  if (platform::TextScanning::isValidUTF8(path)) return platform::UnicodeText::nfc(path);
  // Never U+FFFD in place of the bad bytes: that would make different files one medium.
  return "file://" + platform::Url::percentEncode(path, platform::Url::kPathAllowedCharacters);
}

nlohmann::json StrevioMediaItem::toJson() const {
  return nlohmann::json{{"id", id_.uuidString()},
                        {"title", title},
                        {"url", url.absoluteString()},
                        {"isRemoteStream", isRemoteStream},
                        {"durationSeconds", durationSeconds},
                        {"lastPositionSeconds", lastPositionSeconds},
                        {"addedAt", RecordCoding::encodeDate(addedAt)}};
}

StrevioMediaItem StrevioMediaItem::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  // Members are read in this order, so a record with several bad members reports the first one,
  // starting with the id.
  const platform::Uuid id = RecordCoding::requiredUuid(reader, "id");
  std::string title = reader.requiredString("title");
  platform::Url url = requiredUrl(reader, "url");
  const bool isRemoteStream = reader.requiredBool("isRemoteStream");
  const double durationSeconds = reader.requiredDouble("durationSeconds");
  const double lastPositionSeconds = reader.requiredDouble("lastPositionSeconds");
  const platform::Date addedAt = RecordCoding::requiredDate(reader, "addedAt");
  return StrevioMediaItem(Unsanitised{}, id, std::move(title), std::move(url), isRemoteStream, durationSeconds,
                          lastPositionSeconds, addedAt);
}

}  // namespace strevio

std::size_t std::hash<strevio::StrevioMediaItem>::operator()(const strevio::StrevioMediaItem& item) const noexcept {
  // The same fields take part as in operator==, so equal items hash alike. The fields are public
  // and mutable: changing one while the item sits in an unordered container leaves it in the wrong
  // bucket.
  std::size_t seed = std::hash<platform::Uuid>{}(item.id());
  platform::hashCombine(seed, std::hash<std::string>{}(item.title));
  platform::hashCombine(seed, std::hash<std::string>{}(item.url.absoluteString()));
  platform::hashCombine(seed, std::hash<bool>{}(item.isRemoteStream));
  platform::hashCombine(seed, std::hash<double>{}(item.durationSeconds));
  platform::hashCombine(seed, std::hash<double>{}(item.lastPositionSeconds));
  platform::hashCombine(seed, std::hash<double>{}(item.addedAt.timeIntervalSince1970()));
  return seed;
}
