#pragma once
// Small pieces the credits views share: the platform's busy indicator in its small and mini sizes, the
// plain-style button (its label only, the whole label row the click target) and a coloured token text.
#include <functional>
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Cloud/TarnCreditsHealthStatus.h"

namespace tarn::TarnCreditsViewParts {

enum class IndicatorSize { small, mini };

platform::ui::View busyIndicator(IndicatorSize size);
platform::ui::View plainButton(const platform::ui::View& label, std::function<void()> action);
// A colour that carries its token name, for queries.
platform::ui::View tinted(const platform::ui::View& view, platform::GraphicsColor color, const std::string& token);
struct TokenColor {
  platform::GraphicsColor color;
  const char* token;
};
// The wallet health colour: textMuted, success, warning or danger.
TokenColor healthColor(TarnCreditsHealthStatus health);

platform::ui::View circle(platform::GraphicsColor fill);
platform::ui::ShapeStyle capsuleShape();

// Overwrites the text's characters before emptying it: a secret leaves no copy in the buffer it used.
void wipe(std::string& secret);

}  // namespace tarn::TarnCreditsViewParts
