/*
 * Draws the chip and wraps it in a menu whose entries come from the shared picker state. The state
 * is created with the button, read for the marks while the body is built, and refreshed from the
 * stored preference when the chip appears. A choice goes through the state, which then calls the
 * owner's callback.
 */
#include "TarnKit/Design/TarnLanguageMenuButton.h"

#include <string>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;

TarnLanguageMenuButton::TarnLanguageMenuButton(TarnLanguage language, OnSelect onSelect)
    : language_(language), onSelect_(std::move(onSelect)), state_(TarnLanguagePickerState::make()) {}

// An empty getter falls back to the current language. The value is not read again, so a later
// change needs a new button.
TarnLanguageMenuButton::TarnLanguageMenuButton(std::function<TarnLanguage()> get, std::function<void(TarnLanguage)> set)
    : TarnLanguageMenuButton(get ? get() : TarnLanguage::current(), std::move(set)) {}

std::string TarnLanguageMenuButton::helpText() const { return tarnText("Language", "Dil", language_); }

View TarnLanguageMenuButton::body() const {
  const View chip =
      HStack({Symbol("globe", ViewFont::system(11, 600)),
              Text(std::string(language_.shortCode())).font(ViewFont::system(11, 600, ViewFont::Design::rounded))},
             4, VerticalAlignment::center)
          .foreground(TarnGlassTokens::textPrimary, "textPrimary")
          .padding(platform::EdgeInsets{0, 8, 0, 8})
          .padding(platform::EdgeInsets{4, 0, 4, 0})
          .background(Capsule(TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"))
          .overlay(Capsule(std::nullopt, TarnGlassTokens::borderSubtle, 1)
                       .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                       .allowsHitTesting(false));
  // The view's handler holds the state weakly: it does not prolong the state's life, and does
  // nothing once the button has gone.
  const std::weak_ptr<TarnLanguagePickerState> weak = state_;
  return Menu(chip, state_->menuItems(language_, onSelect_, TarnLanguagePickerState::Mark::checkmarkSymbol))
      .fixedSize(true, false)
      .help(helpText())
      .onAppear([weak] {
        if (const auto state = weak.lock()) state->syncFromDefaults();
      });
}

}  // namespace tarn
