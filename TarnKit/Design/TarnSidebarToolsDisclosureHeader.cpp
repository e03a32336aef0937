/*
 * Builds the header row as a button out of the values given at construction. The items are
 * collected left to right in a vector, because the badge joins the end only when showsBadge()
 * allows it. The chevron follows the stored flag, so it turns once the host builds a header with
 * the new value.
 */
#include "TarnKit/Design/TarnSidebarToolsDisclosureHeader.h"

#include <vector>

#include "Platform/UI/Transaction.h"
#include "TarnKit/Design/TarnGlassTokens.h"

namespace tarn {

using namespace platform::ui;
using platform::GraphicsColor;

View TarnSidebarToolsDisclosureHeader::body() const {
  FrameSpec chevronFrame;  // 12 wide, centred; the height is the symbol's
  chevronFrame.width = 12;
  const ViewFont titleFont = ViewFont::system(9.5, 700, ViewFont::Design::monospaced);
  std::vector<View> items = {
      Symbol(isExpanded_ ? "chevron.down" : "chevron.right", ViewFont::system(9, 700))
          .foreground(tint_, "tint")
          .frame(chevronFrame),
      Text(title_).font(titleFont).foreground(tint_, "tint").lineLimit(1),
      Spacer(),
  };
  // showsBadge() has already checked that badge_ holds a non-empty string, so it can be
  // dereferenced here.
  if (showsBadge())
    items.push_back(Text(*badge_)
                        .font(titleFont)
                        .foreground(TarnGlassTokens::textMuted, "textMuted")
                        .padding(platform::EdgeInsets{0, 5.5, 0, 5.5})
                        .padding(platform::EdgeInsets{1.5, 0, 1.5, 0})
                        .background(Capsule(GraphicsColor::rgb(1, 1, 1, 0.07))));
  // The padded rectangle, spacer included, is the hit shape.
  const View row = HStack(std::move(items), 6, VerticalAlignment::center)
                       .padding(platform::EdgeInsets{0, 10, 0, 10})
                       .padding(platform::EdgeInsets{4, 0, 4, 0})
                       .contentShape(ShapeStyle{ShapeKind::rectangle, 0, true, std::nullopt, std::nullopt, 1});
  // The handler owns a copy of the callback and does not refer back to this header.
  return Button(row, [onToggle = onToggle_] {
    withAnimation(toggleAnimation, [&] {
      if (onToggle) onToggle();
    });
  });
}

}  // namespace tarn
