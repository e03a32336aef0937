#pragma once
// The floating status pill: a warning triangle in the warning colour (errors) or a check circle in the
// success colour, then the message verbatim in medium callout text in white, padded 16 across and 10 down on a
// black capsule at 0.84 with a subtle border and a shadow of black at 0.35, radius 12, 4 down.
#include <string>

#include "Platform/UI/View.h"

namespace tarn {

class TarnToastBanner {
 public:
  TarnToastBanner(std::string message, bool isError) : message_(std::move(message)), isError_(isError) {}

  platform::ui::View body() const;

 private:
  std::string message_;
  bool isError_;
};

}  // namespace tarn
