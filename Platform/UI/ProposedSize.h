#pragma once
// What a container offers a child on each axis: a length, infinity (take as much as you like) or nothing
// (answer with your ideal length).
#include <limits>
#include <optional>

#include "Platform/Foundation/Size.h"

namespace platform::ui {

struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;

  static constexpr double infinity = std::numeric_limits<double>::infinity();
  static ProposedSize ideal() { return {}; }
  static ProposedSize zero() { return {0.0, 0.0}; }
  static ProposedSize unbounded() { return {infinity, infinity}; }
  static ProposedSize of(Size size) { return {size.width, size.height}; }

  friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

}  // namespace platform::ui
