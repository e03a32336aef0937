/*
 * Runs the content builder once at construction and keeps the view it returns, so each body wraps
 * that same view in fresh padding and background.
 */
#include "TarnKit/Design/TarnGlassCard.h"

#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;

// The builder must not be empty: calling an empty std::function throws.
TarnGlassCard::TarnGlassCard(double padding, double cornerRadius, const std::function<View()>& content)
    : padding_(padding), cornerRadius_(cornerRadius), content_(content()) {}

View TarnGlassCard::body() const {
  return content_.padding(padding_).background(
      RoundedRectangle(cornerRadius_, TarnGlassTokens::surface1, TarnGlassTokens::borderSubtle, 1)
          .foreground(TarnGlassTokens::surface1, "surface1"));
}

}  // namespace tarn
