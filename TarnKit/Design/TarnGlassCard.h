#pragma once
// A glass card: the content padded on every edge over a continuous rounded rectangle of surface1 with a
// subtle 1-point border inside its edge, and no shadow. The content is built once, when the card is made.
#include <functional>

#include "Platform/UI/View.h"

namespace tarn {

class TarnGlassCard {
 public:
  TarnGlassCard(double padding, double cornerRadius, const std::function<platform::ui::View()>& content);

  double padding() const { return padding_; }
  double cornerRadius() const { return cornerRadius_; }
  platform::ui::View body() const;

 private:
  double padding_;
  double cornerRadius_;
  platform::ui::View content_;
};

}  // namespace tarn
