#pragma once
// One tool call that the model asked for: its identifier (the model's, or one the engine made), the
// tool's name and the arguments. Fixed at construction.
#include <string>

#include "TarnKit/Cloud/AnySendableValue.h"

namespace tarn {

class TarnAgentToolCall {
 public:
  TarnAgentToolCall(std::string id, std::string name, AnySendableValue::Object arguments);

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  const AnySendableValue::Object& arguments() const { return arguments_; }

  friend bool operator==(const TarnAgentToolCall& a, const TarnAgentToolCall& b);

 private:
  std::string id_;
  std::string name_;
  AnySendableValue::Object arguments_;
};

}  // namespace tarn
