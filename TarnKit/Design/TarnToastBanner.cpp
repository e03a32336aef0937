/*
 * Lays the symbol and the message in a row and wraps it in layers, where the order matters:
 * padding comes before the capsule, so the capsule covers it.
 */
#include "TarnKit/Design/TarnToastBanner.h"

#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;
using platform::GraphicsColor;

namespace {
// The platform's callout text style.
constexpr double calloutSize = 12;
}  // namespace

View TarnToastBanner::body() const {
  // The symbol's shape differs as well as its colour, so an error can be told without colour.
  const View symbol = isError_ ? Symbol("exclamationmark.triangle.fill").foreground(TarnGlassTokens::warning, "warning")
                               : Symbol("checkmark.circle.fill").foreground(TarnGlassTokens::success, "success");
  // With 16 on both sides and 10 above and below, the capsule is 32 wider and 20 higher than the
  // row.
  return HStack({symbol, Text(message_).font(ViewFont::system(calloutSize, 500)).foreground(GraphicsColor::rgb(1, 1, 1))},
                8, VerticalAlignment::center)
      .padding(platform::EdgeInsets{0, 16, 0, 16})
      .padding(platform::EdgeInsets{10, 0, 10, 0})
      .background(Capsule(GraphicsColor::rgb(0, 0, 0, 0.84)))
      .overlay(Capsule(std::nullopt, TarnGlassTokens::borderSubtle, 1).foreground(TarnGlassTokens::borderSubtle,
                                                                                  "borderSubtle"))
      .shadow({GraphicsColor::rgb(0, 0, 0, 0.35), 12, 0, 4});
}

}  // namespace tarn
