#pragma once
// The two points of an A-B loop, in seconds. The order of the points is not checked: a range whose B lies
// before A can be made and is simply not valid.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace strevio {

struct ABLoopRange {
  // Each present point: a non-finite or negative value becomes 0. An absent point stays absent.
  ABLoopRange(std::optional<double> startSeconds, std::optional<double> endSeconds, bool isActive);

  // The shortest loop the player accepts.
  static constexpr double minimumSpanSeconds = 0.1;

  // Point A; absent while not set.
  std::optional<double> startSeconds;
  // Point B; absent while not set.
  std::optional<double> endSeconds;
  bool isActive;

  // Both points set and B more than 0.1 s after A.
  bool isValid() const;

  nlohmann::json toJson() const;
  // The points may be missing or null; isActive is required. Values kept as stored.
  // Throws platform::JsonDecodingError.
  static ABLoopRange fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const ABLoopRange&, const ABLoopRange&) = default;

 private:
  struct Unsanitised {};
  ABLoopRange(Unsanitised, std::optional<double> startSeconds, std::optional<double> endSeconds, bool isActive);
};

}  // namespace strevio

template <>
struct std::hash<strevio::ABLoopRange> {
  std::size_t operator()(const strevio::ABLoopRange& range) const noexcept;
};
