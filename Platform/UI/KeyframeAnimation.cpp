#include "Platform/UI/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points, solved for x by bisection.
double bezier(double x1, double y1, double x2, double y2, double x) {
  auto at = [](double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    if (at(x1, x2, t) < x)
      lo = t;
    else
      hi = t;
  }
  return at(y1, y2, t);
}

}  // namespace

double KeyframeAnimation::timed(TimingFunction function, double progress) {
  progress = std::clamp(progress, 0.0, 1.0);
  switch (function) {
    case TimingFunction::linear:
      return progress;
    case TimingFunction::easeIn:
      return bezier(0.42, 0, 1, 1, progress);
    case TimingFunction::easeOut:
      return bezier(0, 0, 0.58, 1, progress);
    case TimingFunction::easeInEaseOut:
      return bezier(0.42, 0, 0.58, 1, progress);
  }
  return progress;
}

std::vector<LayerValue> KeyframeAnimation::keyframes() const {
  if (!path) return values;
  std::vector<LayerValue> points;
  std::optional<Point> start;
  for (const GraphicsPath::Element& element : path->elements()) {
    switch (element.kind) {
      case GraphicsPath::Kind::move:
        start = element.points[0];
        points.emplace_back(element.points[0]);
        break;
      case GraphicsPath::Kind::line:
        points.emplace_back(element.points[0]);
        break;
      case GraphicsPath::Kind::quad:
        points.emplace_back(element.points[1]);
        break;
      case GraphicsPath::Kind::cubic:
        points.emplace_back(element.points[2]);
        break;
      case GraphicsPath::Kind::close:
        // Closing returns to the figure's start, unless the last vertex is already there.
        if (start && !(points.empty() || std::get<Point>(points.back()) == *start)) points.emplace_back(*start);
        break;
      default:
        break;  // arcs and whole figures are not keyframe paths
    }
  }
  return points;
}

std::optional<LayerValue> KeyframeAnimation::valueAtProgress(double progress) const {
  const std::vector<LayerValue> frames = keyframes();
  if (frames.empty()) return std::nullopt;
  if (frames.size() == 1) return frames.front();
  const double p = timed(timingFunction, progress);
  const std::size_t segments = frames.size() - 1;
  // The time at which each keyframe is reached, 0 to 1.
  std::vector<double> times(frames.size());
  if (calculationMode == CalculationMode::paced) {
    double total = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      total += LayerValues::distance(frames[i - 1], frames[i]);
      times[i] = total;
    }
    for (double& t : times) t = total > 0 ? t / total : 0;
    if (total <= 0)
      for (std::size_t i = 0; i < times.size(); ++i) times[i] = static_cast<double>(i) / static_cast<double>(segments);
  } else if (keyTimes.size() == frames.size()) {
    times = keyTimes;
  } else {
    for (std::size_t i = 0; i < times.size(); ++i) times[i] = static_cast<double>(i) / static_cast<double>(segments);
  }
  if (p <= times.front()) return frames.front();
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (p <= times[i]) {
      const double span = times[i] - times[i - 1];
      const double f = span > 0 ? (p - times[i - 1]) / span : 1;
      return LayerValues::interpolate(frames[i - 1], frames[i], f);
    }
  }
  return frames.back();
}

std::optional<LayerValue> KeyframeAnimation::valueAt(double localTime) const {
  if (!(localTime >= 0) || !(duration > 0)) return std::nullopt;
  const double cycles = localTime / duration;
  // No repeat count (zero or less) plays the cycle once.
  const double count = repeatCount > 0 ? repeatCount : 1;
  if (cycles >= count) {
    if (removedOnCompletion) return std::nullopt;
    // Held at the end of the last cycle (a fraction of a cycle when the count is not whole).
    const double last = count - std::floor(count);
    return valueAtProgress(last > 0 ? last : 1);
  }
  return valueAtProgress(cycles - std::floor(cycles));
}

}  // namespace platform::ui
