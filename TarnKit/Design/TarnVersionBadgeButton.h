#pragma once
// The version badge as a control for the window chrome or settings: a click on the badge (or its accessibility
// action) opens the version and logs panel in a sheet, and the compact feedback button can stand beside it. The
// sheet holds a fresh panel each time it opens, so the panel's filter and copy label start anew.
#include <memory>
#include <string>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Design/TarnVersionAndLogsView.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

class TarnAppLogger;

class TarnVersionBadgeButton : public std::enable_shared_from_this<TarnVersionBadgeButton> {
 public:
  static constexpr double sheetMinWidth = 720;
  static constexpr double sheetMinHeight = 560;

  // Without a logger the application's shared logger is taken at once (created when it does not exist yet).
  static std::shared_ptr<TarnVersionBadgeButton> make(std::string appName, TarnAppVersion version,
                                                      std::shared_ptr<TarnAppLogger> logger, TarnProductPalette palette,
                                                      TarnLanguage language, bool showBuild, bool showFeedbackButton,
                                                      TarnVersionAndLogsView::Services services = {});

  const std::string& appName() const { return appName_; }
  const TarnAppVersion& version() const { return version_; }
  const std::shared_ptr<TarnAppLogger>& logger() const { return logger_; }
  TarnProductPalette palette() const { return palette_; }
  TarnLanguage language() const { return language_; }
  bool showBuild() const { return showBuild_; }
  bool showFeedbackButton() const { return showFeedbackButton_; }

  bool isPresented() const { return isPresented_; }
  // Opening makes a new panel; closing discards it.
  void setPresented(bool presented);
  // The panel of the open sheet, none while it is closed.
  const std::shared_ptr<TarnVersionAndLogsView>& panel() const { return panel_; }

  // "Version v<version> (<build>) — Click to view Release History & Logs", whatever showBuild says.
  std::string tooltip() const;
  platform::ui::View body();

 private:
  TarnVersionBadgeButton() = default;
  platform::ui::View sheetContent();

  std::string appName_;
  TarnAppVersion version_;
  std::shared_ptr<TarnAppLogger> logger_;
  TarnProductPalette palette_ = TarnProductPalette::deepViolet;
  TarnLanguage language_ = TarnLanguage::en;
  bool showBuild_ = false;
  bool showFeedbackButton_ = false;
  TarnVersionAndLogsView::Services services_;
  bool isPresented_ = false;
  std::shared_ptr<TarnVersionAndLogsView> panel_;
};

}  // namespace tarn
