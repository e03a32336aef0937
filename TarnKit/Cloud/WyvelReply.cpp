/*
 * Turns reply bytes into a JSON object or plain values, testing a value's type before reading it,
 * so a reply of the wrong shape ends as an empty object, a default health or no text. The text
 * readers take an object such as objectFromBody returns, while healthFrom parses its body itself.
 */
#include "TarnKit/Cloud/WyvelReply.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

std::optional<std::string> nonEmptyString(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  // get<std::string>() throws on a value of another type, so the type test has to come first.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  std::string text = found->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

nlohmann::json WyvelReply::objectFromBody(std::string_view body) {
  auto parsed = platform::JsonReader::parse(body);
  if (parsed && parsed->is_object()) return std::move(*parsed);
  return nlohmann::json::object();
}

WyvelHealth WyvelReply::healthFrom(long status, std::string_view body) {
  if (status != 200) return {};
  const auto parsed = platform::JsonReader::parse(body);
  if (!parsed || !parsed->is_object()) return {};
  const auto ok = parsed->find("ok");
  // A reply with "ok": 1 or "ok": "true" is not a boolean and counts as not running.
  if (ok == parsed->end() || !ok->is_boolean() || !ok->get<bool>()) return {};
  WyvelHealth health;
  health.running = true;
  const auto version = parsed->find("version");
  // A version that is missing or not a string leaves running true.
  if (version != parsed->end() && version->is_string()) health.version = version->get<std::string>();
  return health;
}

std::string WyvelReply::errorDescription(long status, const nlohmann::json& object) {
  // A blank "error" says nothing; the status still does.
  if (auto text = nonEmptyString(object, "error")) return std::move(*text);
  return "HTTP " + std::to_string(status);
}

std::optional<std::string> WyvelReply::openedCompactText(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto snapshot = object.find("snapshot");
  if (snapshot == object.end() || !snapshot->is_object()) return std::nullopt;
  return nonEmptyString(*snapshot, "compactText");
}

std::optional<std::string> WyvelReply::snapshotText(const nlohmann::json& object) {
  // An empty "compactText" counts as absent: {"compactText": "", "text": "a"} gives "a".
  if (auto compact = nonEmptyString(object, "compactText")) return compact;
  return nonEmptyString(object, "text");
}

}  // namespace tarn
