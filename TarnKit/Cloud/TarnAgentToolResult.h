#pragma once
// The host's answer to one tool call: whether the tool did its work, what it reports back to the
// model, and whether it cannot go on without the user. Fixed at construction.
#include <string>

namespace tarn {

class TarnAgentToolResult {
 public:
  TarnAgentToolResult(bool ok, std::string output, bool requiresHumanAction = false);

  bool ok() const { return ok_; }
  const std::string& output() const { return output_; }
  bool requiresHumanAction() const { return requiresHumanAction_; }

  friend bool operator==(const TarnAgentToolResult& a, const TarnAgentToolResult& b);

 private:
  bool ok_;
  std::string output_;
  bool requiresHumanAction_;
};

}  // namespace tarn
