#pragma once
// One message of an agent conversation, as the host keeps it: who wrote it, its text, the tool steps
// taken while producing it and whether it reports a failure. The id, role and timestamp are fixed.
//
// JSON: {"id","role","text","steps","isError","timestamp"}, every key required; the role is "user"
// or "assistant"; steps in TarnAgentStepRecord's form; dates as in TarnAgentStepRecord.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "TarnKit/Cloud/TarnAgentStepRecord.h"

namespace tarn {

class TarnAgentChatMessage {
 public:
  class Role {
   public:
    enum Value { user, assistant };
    constexpr Role(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }
    // "user" or "assistant".
    std::string_view rawValue() const;
    // Exactly the two raw texts.
    static std::optional<Role> fromRawValue(std::string_view text);
    friend constexpr bool operator==(Role a, Role b) { return a.value_ == b.value_; }

   private:
    Value value_;
  };

  TarnAgentChatMessage(platform::Uuid id, Role role, std::string text, std::vector<TarnAgentStepRecord> steps,
                       bool isError, platform::Date timestamp);

  const platform::Uuid& id() const { return id_; }
  Role role() const { return role_; }
  const std::string& text() const { return text_; }
  const std::vector<TarnAgentStepRecord>& steps() const { return steps_; }
  bool isError() const { return isError_; }
  platform::Date timestamp() const { return timestamp_; }

  void setText(std::string text) { text_ = std::move(text); }
  void setSteps(std::vector<TarnAgentStepRecord> steps) { steps_ = std::move(steps); }
  void setIsError(bool isError) { isError_ = isError; }

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError for a missing key, a wrong type, an unknown role or a bad id.
  static TarnAgentChatMessage fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const TarnAgentChatMessage& a, const TarnAgentChatMessage& b);

 private:
  platform::Uuid id_;
  Role role_;
  std::string text_;
  std::vector<TarnAgentStepRecord> steps_;
  bool isError_;
  platform::Date timestamp_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAgentChatMessage::Role> {
  std::size_t operator()(tarn::TarnAgentChatMessage::Role role) const noexcept {
    return std::hash<int>{}(static_cast<int>(role.value()));
  }
};
