/*
 * Turns a summary card into JSON text and back, with the tone stored by name. The two ways in
 * differ: the constructor corrects what a publisher passes, while fromJson takes the stored values
 * as they are and fails on a missing required key or an unknown tone. toJson writes the keys
 * fromJson reads, so the two must change together, and isFresh judges a card by its timestamp and
 * sender.
 */
#include "TarnKit/System/TarnLiveActivityTile.h"

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"
#include "TarnKit/System/TarnLiveRecordFreshness.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

namespace {

// Indexed by the numeric value of Tone, so the names must stand in the order of the enum:
// Tone::success is 2 and gives "success".
constexpr std::string_view toneNames[] = {"neutral", "active", "success", "warning", "danger"};

TarnLiveActivityTile::Tone toneFromJson(const nlohmann::json& value, const std::string& path) {
  // A value that is not a string is treated like an unknown name: the number 2 is refused although
  // it would be the index of success.
  const auto tone =
      value.is_string() ? TarnLiveActivityTile::toneFromRawValue(value.get_ref<const std::string&>()) : std::nullopt;
  if (!tone) throw platform::JsonDecodingError(path + ": cannot initialize Tone from invalid value " + value.dump());
  return *tone;
}

}  // namespace

std::string_view TarnLiveActivityTile::rawValue(Tone tone) { return toneNames[static_cast<std::size_t>(tone)]; }

std::optional<TarnLiveActivityTile::Tone> TarnLiveActivityTile::toneFromRawValue(std::string_view text) {
  for (const Tone tone : allTones) {
    if (rawValue(tone) == text) return tone;
  }
  return std::nullopt;
}

std::string TarnLiveActivityTile::id() const { return std::string(TarnSuiteApps::rawValue(app)); }

// A progress of 1.4 becomes 1, and an absent one stays absent rather than turning into 0.
TarnLiveActivityTile::TarnLiveActivityTile(TarnSuiteApp app, platform::Date timestamp, int32_t senderPID,
                                           std::string titleEN, std::string titleTR, std::string primaryMetric,
                                           std::optional<std::string> secondaryMetric, std::optional<double> progress,
                                           std::optional<std::string> symbolName, Tone tone, int64_t priority)
    : app(app),
      timestamp(timestamp),
      senderPID(senderPID),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      primaryMetric(std::move(primaryMetric)),
      secondaryMetric(std::move(secondaryMetric)),
      progress(progress ? std::optional<double>(C::clamped(*progress, 0.0, 1.0)) : std::nullopt),
      symbolName(symbolName ? std::move(*symbolName) : std::string(TarnSuiteApps::symbolName(app))),
      tone(tone),
      priority(priority) {}

nlohmann::json TarnLiveActivityTile::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["app"] = TarnSuiteApps::toJson(app);
  j["timestamp"] = C::dateValue(timestamp);
  j["senderPID"] = senderPID;
  j["titleEN"] = titleEN;
  j["titleTR"] = titleTR;
  j["primaryMetric"] = primaryMetric;
  if (secondaryMetric) j["secondaryMetric"] = *secondaryMetric;
  if (progress) j["progress"] = *progress;
  j["symbolName"] = symbolName;
  j["tone"] = std::string(rawValue(tone));
  j["priority"] = priority;
  return j;
}

std::string TarnLiveActivityTile::encoded() const { return C::encode(toJson()); }

TarnLiveActivityTile TarnLiveActivityTile::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  TarnLiveActivityTile record;
  // keyPath hands the nested decoder the full path of the key, so that its error can name it.
  record.app = TarnSuiteApps::fromJson(C::requiredValue(r, "app"), r.keyPath("app"));
  record.timestamp = C::requiredDate(r, "timestamp");
  record.senderPID = C::requiredInt32(r, "senderPID");
  record.titleEN = r.requiredString("titleEN");
  record.titleTR = r.requiredString("titleTR");
  record.primaryMetric = r.requiredString("primaryMetric");
  record.secondaryMetric = r.optionalString("secondaryMetric");
  // Not limited here: a stored 1.4 stays 1.4, so code that needs 0...1 must limit it itself.
  record.progress = r.optionalDouble("progress");
  // Required although the constructor can do without it, because toJson writes the resolved name
  // even when the publisher gave none.
  record.symbolName = r.requiredString("symbolName");
  record.tone = toneFromJson(C::requiredValue(r, "tone"), r.keyPath("tone"));
  record.priority = r.requiredInt("priority");
  return record;
}

std::optional<TarnLiveActivityTile> TarnLiveActivityTile::decode(std::string_view text) {
  return C::decodeText<TarnLiveActivityTile>(text);
}

bool TarnLiveActivityTile::isFresh(platform::Date now, double maxAgeSeconds) const {
  return TarnLiveRecordFreshness::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

}  // namespace tarn
