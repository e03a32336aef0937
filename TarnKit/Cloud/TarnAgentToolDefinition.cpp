/*
 * Holds a tool offered to the model and renders it as the function entry of a chat request, and
 * compares definitions by content.
 */
#include "TarnKit/Cloud/TarnAgentToolDefinition.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

bool sameText(const std::string& a, const std::string& b) {
  // Canonically equivalent spellings count as equal; NFC is computed only when the bytes differ.
  return a == b || platform::UnicodeText::nfc(a) == platform::UnicodeText::nfc(b);
}

}  // namespace

TarnAgentToolDefinition::TarnAgentToolDefinition(std::string name, std::string description,
                                                 AnySendableValue::Object parameters)
    : name_(std::move(name)), description_(std::move(description)), parametersJSON_(std::move(parameters)) {}

nlohmann::json TarnAgentToolDefinition::toOpenAIDictionary() const {
  nlohmann::json parameters = nlohmann::json::object();
  // Each top-level schema member is converted separately into an object created beforehand, so a
  // tool without parameters sends {} rather than null.
  for (const auto& [key, value] : parametersJSON_) parameters[key] = value.toFoundation();
  nlohmann::json function = nlohmann::json::object();
  function["name"] = name_;
  function["description"] = description_;
  function["parameters"] = std::move(parameters);
  nlohmann::json out = nlohmann::json::object();
  out["type"] = "function";
  out["function"] = std::move(function);
  return out;
}

bool operator==(const TarnAgentToolDefinition& a, const TarnAgentToolDefinition& b) {
  return sameText(a.name_, b.name_) && sameText(a.description_, b.description_) &&
         sameMembers(a.parametersJSON_, b.parametersJSON_);
}

}  // namespace tarn
