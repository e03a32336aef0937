/*
 * Turns a press on the control into one request to open the feedback page, and draws that control
 * as a small icon chip or as a labelled pill. The style value picks the builder. Both builders
 * take their action from activation(), which ends in openPage(), and that call hands the stored
 * fields to the opener. An activation changes nothing in the button, so it can be repeated.
 */
#include "TarnKit/Design/TarnFeedbackButton.h"

#include "TarnKit/Design/TarnFeedbackServicePageOpener.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;

namespace {
// The platform's caption text style.
constexpr double captionSize = 10;
}  // namespace

// A null opener is replaced by the shared service opener, so openPage() can call through opener_
// without a check.
TarnFeedbackButton::TarnFeedbackButton(std::string appName, TarnAppVersion version, TarnFeedbackKind kind,
                                       TarnLanguage language, TarnFeedbackButtonStyle style,
                                       std::optional<std::string> baseURL,
                                       std::shared_ptr<TarnFeedbackPageOpening> opener)
    : appName_(std::move(appName)),
      version_(std::move(version)),
      kind_(kind),
      language_(language),
      style_(style),
      baseURL_(std::move(baseURL)),
      opener_(opener ? std::move(opener) : TarnFeedbackServicePageOpener::shared()) {}

std::string TarnFeedbackButton::title() const {
  return tarnText("Send Feedback & Ideas", "Geri Bildirim & Fikir Gönder", language_);
}

std::string TarnFeedbackButton::helpText() const {
  return tarnText("Listening to you — Report a bug or share an idea", "Sizi dinliyoruz — Hata bildir veya fikir paylaş",
                  language_);
}

void TarnFeedbackButton::openPage() const { opener_->openFeedbackPage(appName_, version_, kind_, language_, baseURL_); }

std::function<void()> TarnFeedbackButton::activation() const {
  // The tree may outlive this value: the closure keeps its own copy of the fields.
  return [self = *this] { self.openPage(); };
}

View TarnFeedbackButton::body() const {
  return style_ == TarnFeedbackButtonStyle::compactIcon ? compactChip() : labeledPill();
}

View TarnFeedbackButton::compactChip() const {
  // The same capsule is drawn and used as the click area, so taps on the padding around the symbol
  // count too.
  const ShapeStyle capsule{ShapeKind::capsule, 0, true, TarnGlassTokens::surface2, std::nullopt, 1};
  const std::function<void()> open = activation();
  // The two paddings add up to 6.5 at the sides and 3 above and below. The border lies over the
  // chip, so its hit testing is off and taps reach the chip.
  return Symbol(symbolName, ViewFont::system(10, 600))
      .foreground(TarnGlassTokens::textSecondary, "textSecondary")
      .padding(platform::EdgeInsets{0, 6.5, 0, 6.5})
      .padding(platform::EdgeInsets{3, 0, 3, 0})
      .background(Shape(capsule).foreground(TarnGlassTokens::surface2, "surface2"))
      .overlay(Capsule(std::nullopt, TarnGlassTokens::borderSubtle, 1)
                   .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                   .allowsHitTesting(false))
      .contentShape(capsule)
      .onTap(open)
      .focusable(false)
      .fixedSize()
      .help(helpText())
      .accessibility("button", helpText(), open);
}

View TarnFeedbackButton::labeledPill() const {
  // The label's own caption font wins over the style's text size.
  const ViewFont caption = ViewFont::system(captionSize, 500);
  return Button(HStack({Symbol(symbolName, caption), Text(title()).font(caption)}, 5, VerticalAlignment::center),
                activation(), TarnGlassButtonStyle(false).style())
      .help(helpText());
}

}  // namespace tarn
