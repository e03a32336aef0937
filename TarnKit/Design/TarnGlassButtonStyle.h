#pragma once
// The translucent button: one line of 12.5-point medium text in textPrimary, padded 11 across and 6 down, on a
// continuous rounded rectangle of radius 8 (active: surface3 with a strong border; otherwise surface2 with a
// subtle one) that is also the hit area; pressed it fades to 0.78 at once, without scaling. No disabled look.
#include "Platform/UI/View.h"

namespace tarn {

class TarnGlassButtonStyle {
 public:
  explicit TarnGlassButtonStyle(bool isActive = false) : isActive_(isActive) {}

  bool isActive() const { return isActive_; }
  platform::ui::View makeBody(const platform::ui::View& label, bool pressed) const;
  platform::ui::ButtonStyle style() const;

 private:
  bool isActive_;
};

}  // namespace tarn
