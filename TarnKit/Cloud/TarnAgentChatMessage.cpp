/*
 * Turns chat messages into their stored JSON form and back, and compares them. Writing and reading
 * mirror each other key for key, with the step list and the date conversion delegated to
 * TarnAgentStepRecord, so both kinds of record share one time scale. Reading checks each value
 * before the message is built, so a bad one ends in an exception instead of a half-filled message.
 */
#include "TarnKit/Cloud/TarnAgentChatMessage.h"

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {

std::string_view TarnAgentChatMessage::Role::rawValue() const { return value_ == user ? "user" : "assistant"; }

// The match is byte for byte: "User" or "user " gives none, which fromJson turns into a decoding
// error on the "role" key.
std::optional<TarnAgentChatMessage::Role> TarnAgentChatMessage::Role::fromRawValue(std::string_view text) {
  if (text == "user") return Role(user);
  if (text == "assistant") return Role(assistant);
  return std::nullopt;
}

TarnAgentChatMessage::TarnAgentChatMessage(platform::Uuid id, Role role, std::string text,
                                           std::vector<TarnAgentStepRecord> steps, bool isError,
                                           platform::Date timestamp)
    : id_(id),
      role_(role),
      text_(std::move(text)),
      steps_(std::move(steps)),
      isError_(isError),
      timestamp_(timestamp) {}

nlohmann::json TarnAgentChatMessage::toJson() const {
  nlohmann::json steps = nlohmann::json::array();
  for (const auto& step : steps_) steps.push_back(step.toJson());
  nlohmann::json out = nlohmann::json::object();
  out["id"] = id_.uuidString();
  out["role"] = std::string(role_.rawValue());
  out["text"] = text_;
  out["steps"] = std::move(steps);
  out["isError"] = isError_;
  out["timestamp"] = TarnAgentStepRecord::referenceSeconds(timestamp_);
  return out;
}

TarnAgentChatMessage TarnAgentChatMessage::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  const std::optional<platform::Uuid> id = platform::Uuid::parse(reader.requiredString("id"));
  // Relies on fail throwing, because the id is dereferenced below without another check; the same
  // holds for the role.
  if (!id) reader.fail("id", "Attempted to decode UUID from invalid UUID string.");
  const std::string roleText = reader.requiredString("role");
  const std::optional<Role> role = Role::fromRawValue(roleText);
  if (!role) reader.fail("role", "Cannot initialize Role from invalid String value " + roleText);
  std::string text = reader.requiredString("text");
  std::vector<TarnAgentStepRecord> steps = reader.requiredArrayOf<TarnAgentStepRecord>(
      "steps", [](const nlohmann::json& element, const std::string& elementPath) {
        // The element's own path is passed on, so an error inside a step is reported at that step
        // rather than at the message.
        return TarnAgentStepRecord::fromJson(element, elementPath);
      });
  const bool isError = reader.requiredBool("isError");
  const double seconds = reader.requiredDouble("timestamp");
  return TarnAgentChatMessage(*id, *role, std::move(text), std::move(steps), isError,
                              TarnAgentStepRecord::fromReferenceSeconds(seconds));
}

bool operator==(const TarnAgentChatMessage& a, const TarnAgentChatMessage& b) {
  // Texts equal in bytes skip the costlier normalization. Otherwise canonically equivalent texts
  // match, such as "é" as one code point and as "e" plus a combining accent.
  return a.id_ == b.id_ && a.role_ == b.role_ &&
         (a.text_ == b.text_ || platform::UnicodeText::nfc(a.text_) == platform::UnicodeText::nfc(b.text_)) &&
         a.steps_ == b.steps_ && a.isError_ == b.isError_ && a.timestamp_ == b.timestamp_;
}

}  // namespace tarn
