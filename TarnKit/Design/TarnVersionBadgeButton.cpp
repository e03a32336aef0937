/*
 * Shows the version badge and runs the sheet it opens. A tap, the accessibility action, the
 * sheet's own callback and the panel's close action all go through setPresented, which changes
 * isPresented_ and panel_ together. While the sheet is open, it takes its content from the panel's
 * body.
 */
#include "TarnKit/Design/TarnVersionBadgeButton.h"

#include "TarnKit/Design/TarnFeedbackButton.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnVersionBadge.h"

namespace tarn {

using namespace platform::ui;

std::shared_ptr<TarnVersionBadgeButton> TarnVersionBadgeButton::make(std::string appName, TarnAppVersion version,
                                                                     std::shared_ptr<TarnAppLogger> logger,
                                                                     TarnProductPalette palette, TarnLanguage language,
                                                                     bool showBuild, bool showFeedbackButton,
                                                                     TarnVersionAndLogsView::Services services) {
  std::shared_ptr<TarnVersionBadgeButton> button(new TarnVersionBadgeButton());
  button->appName_ = std::move(appName);
  button->version_ = std::move(version);
  // Uses the member because the parameter is already moved from. Every panel opened later receives
  // this same logger.
  button->logger_ = logger ? std::move(logger) : TarnAppLogger::shared(button->appName_);
  button->palette_ = palette;
  button->language_ = language;
  button->showBuild_ = showBuild;
  button->showFeedbackButton_ = showFeedbackButton;
  button->services_ = std::move(services);
  return button;
}

void TarnVersionBadgeButton::setPresented(bool presented) {
  // A repeated open must not replace the live panel, which would lose its filter. A repeated
  // close, such as the sheet reporting false after the close button was used, does nothing.
  if (presented == isPresented_) return;
  isPresented_ = presented;
  if (!presented) {
    panel_.reset();
    return;
  }
  // The button owns the panel and the panel owns this action, so a strong pointer here would form
  // a cycle and neither would be freed.
  const std::function<void()> close = [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->setPresented(false);
  };
  // No fallback records are passed, so a bundle without any leaves the history card with its empty
  // text. Having a close action gives the panel its title row and background.
  panel_ = TarnVersionAndLogsView::make(appName_, version_, logger_, palette_, language_, {}, close, services_);
}

std::string TarnVersionBadgeButton::tooltip() const {
  const std::string versionPart = version_.detailedDisplay();
  return tarnText("Version " + versionPart + " — Click to view Release History & Logs",
                  "Sürüm " + versionPart + " — Sürüm Geçmişi ve Logları görmek için tıklayın", language_);
}

View TarnVersionBadgeButton::sheetContent() {
  // The sheet may ask for content when no panel exists; it then gets an empty view.
  if (!panel_) return View();
  return panel_->body().flexibleFrame(sheetMinWidth, std::nullopt, std::nullopt, sheetMinHeight, std::nullopt,
                                      std::nullopt);
}

View TarnVersionBadgeButton::body() {
  // The closures below can outlive the button. The sheet then reads as closed, changes are ignored
  // and its content is empty.
  const std::weak_ptr<TarnVersionBadgeButton> weak = weak_from_this();
  const std::function<void()> open = [weak] {
    if (auto self = weak.lock()) self->setPresented(true);
  };
  const ShapeStyle capsule{ShapeKind::capsule, 0, true, std::nullopt, std::nullopt, 1};
  View badge = TarnVersionBadge(version_, showBuild_)
                   .body()
                   .contentShape(capsule)
                   .onTap(open)
                   .focusable(false)
                   .help(tooltip())
                   .accessibility("button", tooltip(), open)
                   .identifier("versionBadge")
                   .sheet(
                       [weak] {
                         auto self = weak.lock();
                         return self && self->isPresented();
                       },
                       [weak](bool presented) {
                         if (auto self = weak.lock()) self->setPresented(presented);
                       },
                       [weak] {
                         auto self = weak.lock();
                         return self ? self->sheetContent() : View();
                       });
  std::vector<View> items{badge};
  // The feedback button stands beside the badge, outside its tap area, so using it does not open
  // the sheet.
  if (showFeedbackButton_) {
    items.push_back(TarnFeedbackButton(appName_, version_, TarnFeedbackKind::feature, language_,
                                       TarnFeedbackButtonStyle::compactIcon, std::nullopt, services_.feedbackOpener)
                        .body());
  }
  return HStack(std::move(items), 5, VerticalAlignment::center);
}

}  // namespace tarn
