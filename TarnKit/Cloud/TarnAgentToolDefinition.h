#pragma once
// A tool that the host offers to the agent: its name, what it does and the JSON Schema object of its
// parameters, sent unchanged. Fixed at construction.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "TarnKit/Cloud/AnySendableValue.h"

namespace tarn {

class TarnAgentToolDefinition {
 public:
  TarnAgentToolDefinition(std::string name, std::string description, AnySendableValue::Object parameters);

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const AnySendableValue::Object& parametersJSON() const { return parametersJSON_; }

  // {"type":"function","function":{"name","description","parameters"}}: one entry of an OpenAI
  // chat request's tool list. Nothing is validated, trimmed or added.
  nlohmann::json toOpenAIDictionary() const;

  friend bool operator==(const TarnAgentToolDefinition& a, const TarnAgentToolDefinition& b);

 private:
  std::string name_;
  std::string description_;
  AnySendableValue::Object parametersJSON_;
};

}  // namespace tarn
