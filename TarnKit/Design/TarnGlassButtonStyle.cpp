/*
 * Turns a label into the button's view: the active flag picks fill and border, while the pressed
 * flag changes only the opacity.
 */
#include "TarnKit/Design/TarnGlassButtonStyle.h"

#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;

View TarnGlassButtonStyle::makeBody(const View& label, bool pressed) const {
  const ShapeStyle shape{ShapeKind::roundedRectangle, 8, true,
                         isActive_ ? TarnGlassTokens::surface3 : TarnGlassTokens::surface2,
                         isActive_ ? TarnGlassTokens::borderStrong : TarnGlassTokens::borderSubtle, 1};
  // The colour name passed beside each fill must follow the same active test as the shape, or name
  // and colour would disagree.
  return label.lineLimit(1)
      .font(ViewFont::system(12.5, 500))
      .foreground(TarnGlassTokens::textPrimary, "textPrimary")
      .padding(platform::EdgeInsets{0, 11, 0, 11})
      .padding(platform::EdgeInsets{6, 0, 6, 0})
      .background(Shape(shape).foreground(shape.fill.value_or(TarnGlassTokens::surface2),
                                           isActive_ ? "surface3" : "surface2"))
      .contentShape(shape)
      .opacity(pressed ? 0.78 : 1);
}

// The closure keeps its own copy of the style, so it works after a temporary style is gone.
ButtonStyle TarnGlassButtonStyle::style() const {
  return [self = *this](const View& label, bool pressed) { return self.makeBody(label, pressed); };
}

}  // namespace tarn
