/*
 * Decorates a given field by chaining modifiers and returns the result, keeping no state of its
 * own.
 */
#include "TarnKit/Design/TarnGlassInputField.h"

#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;

View tarnGlassInputField(const View& field, double cornerRadius, double horizontalPadding, double verticalPadding) {
  // The padding comes before the background so that the fill and border enclose it too. The border
  // lies over the field and therefore has no fill, which would cover the text.
  return field.plainTextFieldStyle()
      .font(ViewFont::system(12.5))
      .foreground(TarnGlassTokens::textPrimary, "textPrimary")
      .padding(platform::EdgeInsets{0, horizontalPadding, 0, horizontalPadding})
      .padding(platform::EdgeInsets{verticalPadding, 0, verticalPadding, 0})
      .background(RoundedRectangle(cornerRadius, TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"))
      .overlay(RoundedRectangle(cornerRadius, std::nullopt, TarnGlassTokens::borderSubtle, 1)
                   .foreground(TarnGlassTokens::borderSubtle, "borderSubtle"));
}

}  // namespace tarn
