/*
 * Draws a button label on a light rounded shape and offers that drawing as a style function, with
 * the pressed flag as its only varying state.
 */
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"

namespace tarn {

using namespace platform::ui;
using platform::GraphicsColor;

View TarnPrimaryButtonStyle::makeBody(const View& label, bool pressed) const {
  // One shape serves as both background and content shape, keeping the clickable area equal to the
  // visible one.
  const ShapeStyle shape{ShapeKind::roundedRectangle, 9, true, GraphicsColor::rgb(1, 1, 1, pressed ? 0.82 : 0.96),
                         std::nullopt, 1};
  return label.lineLimit(1)
      .font(ViewFont::system(13, 600))
      .foreground(GraphicsColor::rgb(0, 0, 0, 0.9))
      .padding(platform::EdgeInsets{0, 14, 0, 14})
      .padding(platform::EdgeInsets{7, 0, 7, 0})
      .background(Shape(shape))
      .contentShape(shape)
      .scaleEffect(pressed ? 0.98 : 1)
      .animation(Animation::easeOut(0.12));
}

ButtonStyle TarnPrimaryButtonStyle::style() const {
  // Captures a copy of the style, so the returned function outlives a temporary it was made from.
  return [self = *this](const View& label, bool pressed) { return self.makeBody(label, pressed); };
}

}  // namespace tarn
