#pragma once
// A player query that could not be answered: the item's tracks or selection groups failed to load.
#include <stdexcept>
#include <string>

namespace platform {

class PlayerError : public std::runtime_error {
 public:
  explicit PlayerError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
