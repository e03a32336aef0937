/*
 * Stateless builders shared by the credits views, which pair each colour with its token name and
 * set up the common shapes, plus a helper that erases a string in place.
 */
#include "TarnKit/UI/TarnCreditsViewParts.h"

#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn::TarnCreditsViewParts {

using namespace platform::ui;

View busyIndicator(IndicatorSize size) {
  const double side = size == IndicatorSize::small ? 16 : 12;
  return Progress(std::nullopt).frame(side, side).identifier(size == IndicatorSize::small ? "busy.small" : "busy.mini");
}

View plainButton(const View& label, std::function<void()> action) {
  return Button(label.contentShape(ShapeStyle{}), std::move(action));
}

View tinted(const View& view, platform::GraphicsColor color, const std::string& token) {
  return view.foreground(color, token);
}

TokenColor healthColor(TarnCreditsHealthStatus health) {
  switch (health) {
    case TarnCreditsHealthStatus::disconnected:
      return {TarnGlassTokens::textMuted, "textMuted"};
    case TarnCreditsHealthStatus::healthy:
      return {TarnGlassTokens::success, "success"};
    case TarnCreditsHealthStatus::warning:
      return {TarnGlassTokens::warning, "warning"};
    case TarnCreditsHealthStatus::critical:
      return {TarnGlassTokens::danger, "danger"};
  }
  // Reached only by a value outside the four enumerators, which then looks disconnected.
  return {TarnGlassTokens::textMuted, "textMuted"};
}

View circle(platform::GraphicsColor fill) {
  // An ellipse is round only in a square frame, so callers must give it equal sides, as the pill
  // does with 7 by 7.
  ShapeStyle style;
  style.kind = ShapeKind::ellipse;
  style.fill = fill;
  return Shape(style);
}

ShapeStyle capsuleShape() {
  ShapeStyle style;
  style.kind = ShapeKind::capsule;
  return style;
}

void wipe(std::string& secret) {
  // Writing through volatile keeps the compiler from dropping stores that nothing reads. The loop
  // must precede clear(), which sets the size to 0.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

}  // namespace tarn::TarnCreditsViewParts
