#pragma once
// The clickable header row of a collapsible group of sidebar tools: a chevron (down while expanded, right while
// collapsed), the title as given, a spacer and, only while collapsed, a non-empty badge in a capsule. The whole
// padded row takes clicks; a click calls `onToggle` inside an ease-in-out 0.16 s animation and changes nothing
// itself: the host flips its flag and passes it in.
#include <functional>
#include <optional>
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"

namespace tarn {

class TarnSidebarToolsDisclosureHeader {
 public:
  static constexpr platform::ui::Animation toggleAnimation = platform::ui::Animation::easeInOut(0.16);

  TarnSidebarToolsDisclosureHeader(std::string title, bool isExpanded, std::optional<std::string> badge,
                                   platform::GraphicsColor tint, std::function<void()> onToggle)
      : title_(std::move(title)),
        isExpanded_(isExpanded),
        badge_(std::move(badge)),
        tint_(tint),
        onToggle_(std::move(onToggle)) {}

  const std::string& title() const { return title_; }
  bool isExpanded() const { return isExpanded_; }
  bool showsBadge() const { return !isExpanded_ && badge_ && !badge_->empty(); }

  platform::ui::View body() const;

 private:
  std::string title_;
  bool isExpanded_;
  std::optional<std::string> badge_;
  platform::GraphicsColor tint_;
  std::function<void()> onToggle_;
};

}  // namespace tarn
