#pragma once
// The light, filled button: one line of 13-point semibold text in black at 0.9, padded 14 across and 7 down,
// on a continuous rounded rectangle of radius 9 in white at 0.96 (0.82 pressed) that is also the hit area;
// pressed it scales to 0.98 about its centre, and the change is wrapped in an ease-out of 0.12 s. It has no
// disabled look.
#include "Platform/UI/View.h"

namespace tarn {

class TarnPrimaryButtonStyle {
 public:
  platform::ui::View makeBody(const platform::ui::View& label, bool pressed) const;
  // As a style for Button(label, action, style).
  platform::ui::ButtonStyle style() const;
};

}  // namespace tarn
