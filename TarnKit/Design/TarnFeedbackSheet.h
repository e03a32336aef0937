#pragma once
// The feedback form of every suite application: a panel of at least 560 × 540 points over the product's
// ground background, with a header (brand mark, title, description, close button), then the composer
// form (kind chips, the four fields, the screenshot strip, the error row and the action row), or, once a
// report went through, the receipt card. Right-to-left languages lay the whole sheet out mirrored.
//
// The sheet owns its state (created with the sheet, living as long as it) and the context of its
// hosted background; the owner builds the body again whenever the state calls its change handler.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/UI/LayoutDirection.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewEnvironment.h"
#include "TarnKit/Design/Emblems/TarnAppInformation.h"
#include "TarnKit/Design/TarnAtmosphericBackdropRepresentable.h"
#include "TarnKit/Design/TarnBrandMarkStyle.h"
#include "TarnKit/Design/TarnFeedbackSheetState.h"
#include "TarnKit/Design/TarnProductPalette.h"

namespace tarn {

class TarnFeedbackSheet {
 public:
  static constexpr double minWidth = 560;
  static constexpr double minHeight = 540;
  static constexpr double brandMarkSize = 28;
  static constexpr double tileWidth = 124;
  static constexpr double pictureWidth = 112;
  static constexpr double pictureHeight = 68;
  static constexpr double detailsMinHeight = 105;

  // `information` names the running application for the brand mark when `appName` is no suite
  // application (tests pass their own); `backdrop` are the providers of the hosted background.
  TarnFeedbackSheet(std::string appName, TarnAppVersion version, TarnProductPalette palette, TarnLanguage language,
                    std::optional<std::string> baseURL, std::function<void()> onClose,
                    TarnFeedbackSheetPorts ports = {}, TarnAtmosphericBackdropNSView::Providers backdrop = {},
                    std::function<TarnAppInformation()> information = TarnAppInformation::running);

  const std::shared_ptr<TarnFeedbackSheetState>& uiState() const { return state_; }
  TarnProductPalette palette() const { return palette_; }
  TarnLanguage language() const { return state_->inputs().language; }

  // The suite application the name resolves to, else the running application.
  TarnBrandMarkStyle brandStyle() const;
  platform::ui::LayoutDirection layoutDirection() const;
  // The application's name and its version tag, never translated.
  std::string footerText() const;
  std::string descriptionText() const;
  // "Reference: " and the receipt's code, the label in the sheet's language.
  static std::string referenceText(const TarnFeedbackReceipt& receipt, TarnLanguage language);

  platform::ui::View body(const platform::ui::ViewEnvironment& environment = {}) const;
  platform::ui::View headerRow() const;
  platform::ui::View composerForm() const;
  platform::ui::View receiptCard(const TarnFeedbackReceipt& receipt) const;

  // A thumbnail cut to the tile picture's proportions about its centre, its corners rounded to 8 points
  // of the picture; nothing for an inconsistent picture.
  static std::optional<platform::GraphicsImage> tilePicture(const platform::GraphicsImage& thumbnail);

 private:
  platform::ui::View kindCard() const;
  platform::ui::View fieldsCard() const;
  platform::ui::View screenshotsCard() const;
  platform::ui::View screenshotTile(const TarnFeedbackScreenshot& screenshot) const;
  platform::ui::View errorRow(const std::string& message) const;
  platform::ui::View actionRow() const;
  std::string text(std::string_view en, std::string_view tr) const;

  TarnProductPalette palette_;
  std::shared_ptr<TarnFeedbackSheetState> state_;
  std::shared_ptr<TarnAtmosphericBackdropRepresentable::Context> backdrop_;
  std::function<TarnAppInformation()> information_;
};

}  // namespace tarn
