/*
 * Builds a menu whose label shows the current choice and whose entries come from the picker state.
 * Both derive from the same selection, so the label and the checked entry agree within one body.
 * They are fixed when the body is built, which is why a change of state or language needs a new
 * one.
 */
#include "TarnKit/Design/TarnLanguagePicker.h"

#include <vector>

#include "Platform/UI/ProposedSize.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;

namespace {

std::string defaultTitle(TarnLanguage language) { return tarnText("Language", "Dil", language); }

}  // namespace

// A missing title is resolved here, in the language given, and stays as it is for the life of the
// picker.
TarnLanguagePicker::TarnLanguagePicker(std::optional<std::string> title, TarnLanguage language, bool showTitle,
                                       OnSelect onSelect)
    : title_(title ? std::move(*title) : defaultTitle(language)),
      language_(language),
      showTitle_(showTitle),
      onSelect_(std::move(onSelect)),
      state_(TarnLanguagePickerState::make()) {}

// The getter runs once, and an empty one falls back to the current language. The setter becomes
// the selection callback.
TarnLanguagePicker::TarnLanguagePicker(std::optional<std::string> title, std::function<TarnLanguage()> get,
                                       std::function<void(TarnLanguage)> set, bool showTitle)
    : TarnLanguagePicker(std::move(title), get ? get() : TarnLanguage::current(), showTitle, std::move(set)) {}

View TarnLanguagePicker::body() const {
  const TarnLanguageSelection chosen = selection();
  // While the system is followed the label names the system entry, such as "System Language
  // (Deutsch)", even if the owner's language differs; otherwise it is the language's display name.
  const std::string shown = chosen.isSystem() ? systemMenuLabel() : language_.displayName();
  // The pop-up button: the chosen entry's title and the menu indicator.
  View popUp =
      HStack({Text(shown).font(ViewFont::system(12)).lineLimit(1), Spacer(4),
              Symbol("chevron.down", ViewFont::system(9, 600))},
             6, VerticalAlignment::center)
          .foreground(TarnGlassTokens::textPrimary, "textPrimary")
          .padding(platform::EdgeInsets{3, 8, 3, 8})
          .background(RoundedRectangle(6, TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"))
          .overlay(RoundedRectangle(6, std::nullopt, TarnGlassTokens::borderSubtle, 1)
                       .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                       .allowsHitTesting(false));
  std::vector<View> label;
  if (showTitle_)
    label.push_back(Text(title_).font(ViewFont::system(12)).foreground(TarnGlassTokens::textPrimary, "textPrimary"));
  // With its title the pop-up hugs the chosen entry; without, it takes the width the frame below allows.
  label.push_back(showTitle_ ? popUp.fixedSize(true, false) : popUp);
  // A weak reference keeps the view from prolonging the state's life; after the picker is gone,
  // appearing does nothing.
  const std::weak_ptr<TarnLanguagePickerState> weak = state_;
  View picker = Menu(HStack(std::move(label), 8, VerticalAlignment::center),
                     state_->menuItems(language_, onSelect_, TarnLanguagePickerState::Mark::checked))
                    .accessibility("popUpButton", showTitle_ ? title_ : std::string())
                    .onAppear([weak] {
                      if (const auto state = weak.lock()) state->syncFromDefaults();
                    });
  // The width limits apply only without a title, where the pop-up was left flexible above.
  if (showTitle_) return picker;
  return picker.flexibleFrame(untitledMinWidth, std::nullopt, untitledMaxWidth, std::nullopt, std::nullopt,
                              std::nullopt);
}

}  // namespace tarn
