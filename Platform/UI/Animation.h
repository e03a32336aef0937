#pragma once
// An animation record: the curve and duration a state change is wrapped in. Nothing is animated by the view
// layer itself; callbacks read the current transaction so that tests can check what a change was wrapped in.
namespace platform::ui {

struct Animation {
  enum class Curve { linear, easeIn, easeOut, easeInOut, spring };

  Curve curve = Curve::easeInOut;
  double duration = 0.35;

  static constexpr Animation easeInOut(double duration) { return {Curve::easeInOut, duration}; }
  static constexpr Animation easeOut(double duration) { return {Curve::easeOut, duration}; }
  static constexpr Animation linear(double duration) { return {Curve::linear, duration}; }

  friend constexpr bool operator==(const Animation&, const Animation&) = default;
};

}  // namespace platform::ui
