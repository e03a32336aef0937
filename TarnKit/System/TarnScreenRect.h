#pragma once
// A rectangle on screen (origin, width, height; y points up), as the suite's windows publish their frames.
// The constructors raise a negative width or height to 0; decoding is strict and keeps the numbers as
// read, so a decoded rectangle may be negative in size.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace tarn {

struct TarnScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Stored as decoded, without the constructor's limits.
  TarnScreenRect() = default;
  TarnScreenRect(double x, double y, double width, double height);
  // The rectangle's origin and size as they are (not standardised first).
  explicit TarnScreenRect(const platform::Rect& rect);

  platform::Rect nsRect() const { return platform::Rect(x, y, width, height); }
  // The platform's point-in-rectangle test on the standardised rectangle: the minimum edges belong to
  // it, the maximum edges do not, and an empty rectangle contains no point.
  bool contains(platform::Point point) const;

  nlohmann::json toJson() const;
  // Compact JSON. Throws platform::JsonEncodingError when a number is not finite.
  std::string encoded() const;
  // All four keys must be numbers. Throws platform::JsonDecodingError.
  static TarnScreenRect fromJson(const nlohmann::json& value, const std::string& path = "");
  static std::optional<TarnScreenRect> decode(std::string_view text);

  friend bool operator==(const TarnScreenRect&, const TarnScreenRect&) = default;
};

}  // namespace tarn
