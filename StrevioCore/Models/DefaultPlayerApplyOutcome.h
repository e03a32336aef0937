#pragma once
// The result of one run that makes the player the default application for a set of formats.
#include <string>
#include <vector>

namespace strevio {

struct DefaultPlayerApplyOutcome {
  struct Failure {
    std::string ext;
    std::string reason;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // Extensions the player opens by default after the run, in the order they were handled.
  std::vector<std::string> succeededExtensions;
  std::vector<Failure> failedExtensions;

  // Something succeeded and nothing failed: an empty run is no success.
  bool allSucceeded() const { return failedExtensions.empty() && !succeededExtensions.empty(); }

  friend bool operator==(const DefaultPlayerApplyOutcome&, const DefaultPlayerApplyOutcome&) = default;
};

}  // namespace strevio
