/*
 * Builds tool calls and compares them by id, name and arguments, so two otherwise equal calls with
 * different generated ids are unequal.
 */
#include "TarnKit/Cloud/TarnAgentToolCall.h"

#include <utility>

#include "Platform/Text/UnicodeText.h"

namespace tarn {

namespace {

bool sameText(const std::string& a, const std::string& b) {
  // Normalization runs only when the bytes differ.
  return a == b || platform::UnicodeText::nfc(a) == platform::UnicodeText::nfc(b);
}

}  // namespace

TarnAgentToolCall::TarnAgentToolCall(std::string id, std::string name, AnySendableValue::Object arguments)
    : id_(std::move(id)), name_(std::move(name)), arguments_(std::move(arguments)) {}

bool operator==(const TarnAgentToolCall& a, const TarnAgentToolCall& b) {
  return sameText(a.id_, b.id_) && sameText(a.name_, b.name_) && sameMembers(a.arguments_, b.arguments_);
}

}  // namespace tarn
