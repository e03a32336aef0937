/*
 * Pads the content clear of the window buttons, then applies the minimum height around the
 * padding, so content 30 high with 8 above and below makes 46 and is raised to 52.
 */
#include "TarnKit/Design/TarnUnifiedHeaderBarModifier.h"

namespace tarn {

using namespace platform::ui;

View tarnUnifiedHeaderBar(const View& content, const TarnUnifiedTitlebarMetrics& metrics, double minHeight,
                          double trailingPadding, double verticalPadding, platform::GraphicsColor backgroundColor,
                          const std::string& dragAreaIdentifier) {
  // The drag area comes after the colour and so lies above it, yet both stay behind the content,
  // whose controls get their clicks first.
  const View background = ZStack(
      {Shape(ShapeStyle{ShapeKind::rectangle, 0, true, backgroundColor, std::nullopt, 1}).allowsHitTesting(false),
       TarnWindowDragArea(dragAreaIdentifier).body()});
  return content.padding(platform::EdgeInsets{0, metrics.leadingClearance, 0, 0})
      .padding(platform::EdgeInsets{0, 0, 0, trailingPadding})
      .padding(platform::EdgeInsets{verticalPadding, 0, verticalPadding, 0})
      .flexibleFrame(std::nullopt, std::nullopt, std::nullopt, minHeight, std::nullopt, std::nullopt)
      .background(background);
}

}  // namespace tarn
