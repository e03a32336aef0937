/*
 * Combines a horizontal and a vertical alignment into one small value that works in constant
 * expressions and compares by both axes.
 */
#pragma once
// Where a child sits in the space its container gives it. Leading and trailing follow the layout direction.
namespace platform::ui {

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// An aggregate: braces give horizontal first, then vertical, and an omitted field stays centered.
struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  // Empty braces take the member defaults, so changing those would change center() too.
  static constexpr Alignment center() { return {}; }
  // Naming a single edge leaves the other axis centered.
  static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
  static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
  static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }

  friend constexpr bool operator==(const Alignment&, const Alignment&) = default;
};

}  // namespace platform::ui
