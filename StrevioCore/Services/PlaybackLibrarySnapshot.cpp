/*
 * Turns a media library held as one value into a JSON document and back. Encoding builds a JSON
 * tree from the records' own toJson and prints it; decoding parses the bytes, requires an object
 * at the top and reads the members through a few shared helpers. Those helpers hand a path such as
 * playlist[3] down to the record decoders and throw on a value of the wrong type. decodeDocument
 * catches these exceptions, so one bad record yields no library at all, not a partial one.
 */
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {
namespace {

template <typename T>
nlohmann::json encodeList(const std::vector<T>& values) {
  // An explicit array, because a default json value is null: an empty list is written as [].
  nlohmann::json array = nlohmann::json::array();
  for (const T& value : values) array.push_back(value.toJson());
  return array;
}

template <typename T>
nlohmann::json encodeListMap(const std::map<std::string, std::vector<T>>& map) {
  // Explicit for the same reason: a map without entries is written as {}.
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, values] : map) object[key] = encodeList(values);
  return object;
}

// Gives the decoder of each element its own path, so an error names the exact record: element 2 of
// "playlist" is decoded as "playlist[2]". An exception from one element abandons the whole array.
template <typename T, typename Decode>
std::vector<T> decodeArray(const nlohmann::json& array, const std::string& path, Decode decode) {
  std::vector<T> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) out.push_back(decode(array[i], fmt::format("{}[{}]", path, i)));
  return out;
}

template <typename T, typename Decode>
std::vector<T> decodeListMember(const platform::JsonObjectReader& reader, std::string_view key, Decode decode) {
  const nlohmann::json* array = reader.optionalArray(key);
  // No array to read gives an empty list, not an error.
  if (!array) return {};
  return decodeArray<T>(*array, reader.keyPath(key), decode);
}

// Reads an object whose values are arrays. Each array is decoded under a path such as
// "notesByMedia.KEY[0]", built from the key as it stands in the document, before the key is
// normalised.
template <typename T, typename Decode>
std::map<std::string, std::vector<T>> decodeListMapMember(const platform::JsonObjectReader& reader,
                                                          std::string_view key, Decode decode) {
  std::map<std::string, std::vector<T>> out;
  const std::optional<platform::JsonObjectReader> object = reader.optionalObject(key);
  if (!object) return out;
  // raw(key) is dereferenced only after optionalObject has found an object there.
  for (const auto& [mediaKey, value] : reader.raw(key)->items()) {
    const std::string path = fmt::format("{}.{}", reader.keyPath(key), mediaKey);
    if (!value.is_array()) throw platform::JsonDecodingError(fmt::format("{}: expected an array", path));
    std::vector<T> decoded = decodeArray<T>(value, path, decode);
    // Two spellings of one key, say an accented letter as one code point and as letter plus
    // combining mark, reach the same entry here. Appending keeps both lists: two records under the
    // first and one under the second give three.
    std::vector<T>& list = out[platform::UnicodeText::nfc(mediaKey)];
    list.insert(list.end(), std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
  }
  return out;
}

std::map<std::string, double> decodePositions(const platform::JsonObjectReader& reader, std::string_view key) {
  std::map<std::string, double> out;
  const std::optional<platform::JsonObjectReader> object = reader.optionalObject(key);
  if (!object) return out;
  for (const auto& [mediaKey, value] : reader.raw(key)->items()) {
    // Integers pass as well as fractions: 90 is stored as 90.0, while the text "90" throws.
    if (!value.is_number()) {
      throw platform::JsonDecodingError(fmt::format("{}.{}: expected a number", reader.keyPath(key), mediaKey));
    }
    // Assignment, not insertion, so a later key with the same normalised form replaces the earlier
    // value.
    out[platform::UnicodeText::nfc(mediaKey)] = value.get<double>();
  }
  return out;
}

}  // namespace

// The parameters have the members' names. Inside the parentheses of each initialiser the name
// means the parameter, so the containers are moved from the arguments into the members without a
// second copy.
PlaybackLibrarySnapshot::PlaybackLibrarySnapshot(std::vector<StrevioMediaItem> playlist,
                                                 std::map<std::string, double> resumePositions,
                                                 std::vector<StrevioMediaItem> recentItems, StrevioSettings settings,
                                                 std::map<std::string, std::vector<MediaBookmark>> bookmarksByMedia,
                                                 std::map<std::string, std::vector<MediaNote>> notesByMedia,
                                                 std::vector<TVChannel> tvChannels)
    : playlist(std::move(playlist)),
      resumePositions(std::move(resumePositions)),
      recentItems(std::move(recentItems)),
      settings(std::move(settings)),
      bookmarksByMedia(std::move(bookmarksByMedia)),
      notesByMedia(std::move(notesByMedia)),
      tvChannels(std::move(tvChannels)) {}

nlohmann::json PlaybackLibrarySnapshot::toJson() const {
  nlohmann::json positions = nlohmann::json::object();
  for (const auto& [key, seconds] : resumePositions) positions[key] = seconds;
  return nlohmann::json{{"bookmarksByMedia", encodeListMap(bookmarksByMedia)},
                        {"notesByMedia", encodeListMap(notesByMedia)},
                        {"playlist", encodeList(playlist)},
                        {"recentItems", encodeList(recentItems)},
                        {"resumePositions", std::move(positions)},
                        {"settings", settings.toJson()},
                        {"tvChannels", encodeList(tvChannels)}};
}

// Starts from a default snapshot and overwrites it member by member. An exception part way
// discards the local snapshot, so a caller never sees one that is half filled.
PlaybackLibrarySnapshot PlaybackLibrarySnapshot::fromJson(const nlohmann::json& value) {
  const platform::JsonObjectReader reader(value);
  PlaybackLibrarySnapshot snapshot;
  snapshot.bookmarksByMedia = decodeListMapMember<MediaBookmark>(reader, "bookmarksByMedia", MediaBookmark::fromJson);
  snapshot.notesByMedia = decodeListMapMember<MediaNote>(reader, "notesByMedia", MediaNote::fromJson);
  snapshot.playlist = decodeListMember<StrevioMediaItem>(reader, "playlist", StrevioMediaItem::fromJson);
  snapshot.recentItems = decodeListMember<StrevioMediaItem>(reader, "recentItems", StrevioMediaItem::fromJson);
  snapshot.resumePositions = decodePositions(reader, "resumePositions");
  // Settings are a single record, not a list, so they are decoded directly; without them the
  // default settings of the new snapshot stay.
  if (const nlohmann::json* settings = reader.raw("settings")) {
    snapshot.settings = StrevioSettings::fromJson(*settings, reader.keyPath("settings"));
  }
  snapshot.tvChannels = decodeListMember<TVChannel>(reader, "tvChannels", TVChannel::fromJson);
  return snapshot;
}

std::string PlaybackLibrarySnapshot::encodeDocument() const {
  return platform::JsonWriter::write(toJson(), platform::JsonStyle::pretty);
}

std::optional<PlaybackLibrarySnapshot> PlaybackLibrarySnapshot::decodeDocument(std::string_view bytes) {
  const std::optional<nlohmann::json> value = platform::JsonReader::parse(bytes);
  // Checked here because fromJson expects an object; an array or a bare number is valid JSON but
  // no library.
  if (!value || !value->is_object()) return std::nullopt;
  try {
    return fromJson(*value);
  } catch (const std::exception&) {
    // Any record that cannot be read makes the whole document unreadable; the caller decides what to keep.
    return std::nullopt;
  }
}

}  // namespace strevio
