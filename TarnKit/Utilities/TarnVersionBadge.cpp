#include "TarnKit/Utilities/TarnVersionBadge.h"

// The glass colours are constants of a header without a library of its own.
#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;

View TarnVersionBadge::body() const {
  return Text(text())
      .font(ViewFont::system(10, 600, ViewFont::Design::monospaced))
      .foreground(TarnGlassTokens::textSecondary, "textSecondary")
      .padding(platform::EdgeInsets{0, 7, 0, 7})
      .padding(platform::EdgeInsets{2.5, 0, 2.5, 0})
      .background(Capsule(TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"))
      .overlay(Capsule(std::nullopt, TarnGlassTokens::borderSubtle, 1)
                   .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                   .allowsHitTesting(false));
}

}  // namespace tarn
