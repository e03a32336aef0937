#pragma once
// A point in time as seconds since 1970-01-01T00:00:00Z (double), with ISO-8601 text.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Date {
 public:
  constexpr Date() = default;
  constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}
  static Date now();

  constexpr double timeIntervalSince1970() const { return seconds_; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  // "YYYY-MM-DDTHH:MM:SSZ", whole seconds (fractions rounded down), UTC. Times before year 0000 or after
  // 9999 are written as the first or last second of that range; NaN as 1970-01-01T00:00:00Z.
  std::string iso8601() const;
  // Reads "YYYY-MM-DDTHH:MM:SSZ" and the same with a "+HH:MM"/"-HH:MM" offset; fractional seconds
  // ("…:SS.sssZ") are accepted. nullopt for anything else.
  static std::optional<Date> parseISO8601(std::string_view text);

  friend constexpr bool operator==(const Date&, const Date&) = default;
  friend constexpr auto operator<=>(const Date&, const Date&) = default;

 private:
  double seconds_ = 0;
};

}  // namespace platform
