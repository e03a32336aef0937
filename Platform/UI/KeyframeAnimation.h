#pragma once
// A keyframe animation of one layer property: a list of values, or for a point property a path whose vertices
// are the keyframes. Linear calculation spaces the keyframes evenly in time (or at the given key times); paced
// calculation moves at constant speed, spacing them by the distance between them. The timing function shapes
// the progress of the whole cycle, not of each segment. The animation repeats `repeatCount` times (infinity:
// for ever) from its begin time; once done it keeps its last value unless it is removed on completion.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsPath.h"
#include "Platform/UI/LayerValue.h"

namespace platform::ui {

class KeyframeAnimation {
 public:
  enum class CalculationMode { linear, paced };
  enum class TimingFunction { linear, easeIn, easeOut, easeInEaseOut };

  KeyframeAnimation() = default;
  explicit KeyframeAnimation(std::string keyPath) : keyPath(std::move(keyPath)) {}

  std::string keyPath;
  std::vector<LayerValue> values;
  // A closed path's vertices (moves and lines; curves contribute their end points), for point properties.
  // When set it takes the place of the values.
  std::optional<GraphicsPath> path;
  std::vector<double> keyTimes;  // linear only: one per keyframe, 0 to 1; empty spaces them evenly
  CalculationMode calculationMode = CalculationMode::linear;
  TimingFunction timingFunction = TimingFunction::linear;
  double duration = 0.25;
  double repeatCount = 1;  // 0 or less: once
  bool removedOnCompletion = true;
  // In layer time; 0 is replaced by the time the animation is added to a layer.
  double beginTime = 0;

  // The keyframes the animation runs through: the path's vertices, else the values.
  std::vector<LayerValue> keyframes() const;
  // The value at a time since the begin time; nothing before it starts, or after it ends when it is removed
  // on completion.
  std::optional<LayerValue> valueAt(double localTime) const;
  // The value at a fraction 0...1 of one cycle, after the timing function.
  std::optional<LayerValue> valueAtProgress(double progress) const;
  // The timing function applied to a fraction of the cycle.
  static double timed(TimingFunction function, double progress);
};

}  // namespace platform::ui
