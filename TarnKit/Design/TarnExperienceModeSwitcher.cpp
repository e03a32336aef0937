/*
 * Builds a row of buttons, one for each entry of the mode list, with the selected one filled and
 * set in bolder white text. Data flows one way: the selection comes in through the constructor,
 * and a click only reports the chosen mode through `onSelect`. Nothing here changes the selection,
 * so the highlight moves when a switcher is built with the new mode.
 */
#include "TarnKit/Design/TarnExperienceModeSwitcher.h"

#include "Platform/UI/ProposedSize.h"
#include "Platform/UI/Transaction.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnHexColor.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;
using platform::GraphicsColor;

const GraphicsColor TarnExperienceModeSwitcher::ultraTint = tarnHexColor(0xFF7A45);

TarnExperienceModeSwitcher::TarnExperienceModeSwitcher(TarnExperienceMode selection,
                                                       std::vector<TarnExperienceMode> modes, GraphicsColor accent,
                                                       TarnLanguage language, OnSelect onSelect)
    : selection_(selection),
      modes_(modes.empty() ? TarnExperienceMode::twoTier() : std::move(modes)),
      accent_(accent),
      language_(language),
      onSelect_(std::move(onSelect)) {}

std::string TarnExperienceModeSwitcher::helpText() const {
  // The wording depends on the number of modes, not on which ones they are.
  if (modes_.size() <= 2)
    return tarnText("Switch between Easy (clean) and Pro (full studio) modes · ⇧⌘E",
                    "Kolay (sade) ve Pro (tam stüdyo) modları arasında geç · ⇧⌘E", language_);
  return tarnText("Switch between Easy, Pro, and Ultra Studio modes · ⇧⌘E",
                  "Kolay, Pro ve Ultra Stüdyo modları arasında geç · ⇧⌘E", language_);
}

// Ultra keeps its own colour whatever accent the host passes.
GraphicsColor TarnExperienceModeSwitcher::tint(TarnExperienceMode mode) const {
  return mode == TarnExperienceMode::ultra ? ultraTint : accent_;
}

View TarnExperienceModeSwitcher::segment(TarnExperienceMode mode) const {
  const bool selected = mode == selection_;
  const bool compact = isCompact();
  const GraphicsColor foreground = selected ? GraphicsColor::rgb(1, 1, 1) : TarnGlassTokens::textSecondary;
  // The token names the colour chosen just above and must change together with it.
  const std::string token = selected ? "white" : "textSecondary";
  // A long title stays on one line and may shrink to 85%, so 11.5 points can go down to about 9.8
  // before it no longer fits.
  const View label = HStack({Symbol(std::string(mode.symbolName()), ViewFont::system(compact ? 9.5 : 10, 600)),
                             Text(mode.title(language_))
                                 .font(ViewFont::system(compact ? 10.5 : 11.5, selected ? 700 : 500))
                                 .lineLimit(1)
                                 .minimumScaleFactor(0.85)},
                            compact ? 3.5 : 5, VerticalAlignment::center)
                         .foreground(foreground, token);
  // An unselected segment keeps the shape with a fill of alpha 0, so both states share one
  // structure and the same outline serves as background and click area.
  const ShapeStyle shape{ShapeKind::roundedRectangle,
                         7,
                         true,
                         selected ? tint(mode).withAlpha(0.38) : GraphicsColor::rgb(0, 0, 0, 0),
                         std::nullopt,
                         1};
  // Clear parts of the rounded rectangle take clicks too.
  return Button(label.maxWidth(ProposedSize::infinity)
                    .padding(platform::EdgeInsets{6, 0, 6, 0})
                    .background(Shape(shape))
                    .contentShape(shape),
                [onSelect = onSelect_, mode] {
                  // The callback runs inside the animation block so that the view changes it makes
                  // there are animated. The button's action holds its own copies of the callback
                  // and the mode, so it does not depend on this switcher staying alive.
                  withAnimation(selectAnimation, [&] {
                    if (onSelect) onSelect(mode);
                  });
                })
      .identifier(std::string(mode.rawValue()));
}

View TarnExperienceModeSwitcher::body() const {
  std::vector<View> segments;
  segments.reserve(modes_.size());
  // Segments follow the list's order, and each is identified by its raw value, so a repeated mode
  // would give two buttons the same identifier.
  for (TarnExperienceMode mode : modes_) segments.push_back(segment(mode));
  return HStack(std::move(segments), 3, VerticalAlignment::center)
      .padding(3)
      .background(RoundedRectangle(9, GraphicsColor::rgb(1, 1, 1, 0.07)))
      // The border is decoration: clicks reach the segments under it.
      .overlay(RoundedRectangle(9, std::nullopt, TarnGlassTokens::borderSubtle, 1)
                   .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                   .allowsHitTesting(false))
      .help(helpText());
}

}  // namespace tarn
