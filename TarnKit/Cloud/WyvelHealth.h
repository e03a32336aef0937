#pragma once
// Whether the agent browser answered its health request, and the version it reported.
#include <optional>
#include <string>

namespace tarn {

struct WyvelHealth {
  bool running = false;
  std::optional<std::string> version;

  friend bool operator==(const WyvelHealth&, const WyvelHealth&) = default;
};

}  // namespace tarn
