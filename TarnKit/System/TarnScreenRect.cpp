/*
 * Builds, hit-tests and converts screen rectangles to and from JSON; both constructors end in the
 * four-number one, which limits the size, while decoding fills the fields directly.
 */
#include "TarnKit/System/TarnScreenRect.h"

#include <cmath>

#include "Platform/Json/JsonReader.h"
#include "TarnKit/System/TarnSuiteRecordCoding.h"

namespace tarn {

namespace C = TarnSuiteRecordCoding;

TarnScreenRect::TarnScreenRect(double x, double y, double width, double height)
    : x(x), y(y), width(C::atLeast(width, 0.0)), height(C::atLeast(height, 0.0)) {}

TarnScreenRect::TarnScreenRect(const platform::Rect& rect)
    : TarnScreenRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height) {}

bool TarnScreenRect::contains(platform::Point point) const {
  // Standardised: a negative size extends from the origin the other way.
  const double minX = width < 0 ? x + width : x;
  const double minY = height < 0 ? y + height : y;
  // With x 10 and width -4, minX is 6 and maxX is 10, so 6 is inside and 10 is not; a width of 0
  // makes both edges equal and nothing matches.
  const double maxX = minX + std::fabs(width);
  const double maxY = minY + std::fabs(height);
  return point.x >= minX && point.x < maxX && point.y >= minY && point.y < maxY;
}

nlohmann::json TarnScreenRect::toJson() const {
  return nlohmann::json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

std::string TarnScreenRect::encoded() const { return C::encode(toJson()); }

TarnScreenRect TarnScreenRect::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader r(value, path);
  // Starts from the default constructor and assigns each field, because the four-number
  // constructor would turn a decoded width of -4 into 0.
  TarnScreenRect rect;
  rect.x = r.requiredDouble("x");
  rect.y = r.requiredDouble("y");
  rect.width = r.requiredDouble("width");
  rect.height = r.requiredDouble("height");
  return rect;
}

std::optional<TarnScreenRect> TarnScreenRect::decode(std::string_view text) {
  return C::decodeText<TarnScreenRect>(text);
}

}  // namespace tarn
