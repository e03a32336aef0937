#pragma once
// The "Version & Logs" panel every suite application can show: three glass cards in one vertical scroll view —
// the version and build with a feedback button, the release history from the bundle's release log (or the
// caller's fallback records), and the newest entries of the application's runtime log with a level filter and
// refresh, copy, reveal and clear buttons. Embedded (no close action) it draws neither background nor title row;
// with a close action it draws the product's ground background and a title row whose close button (and Escape)
// calls it.
//
// A panel is a state object: the level filter, the shown lists and the copied flag live as long as it does, so a
// fresh panel starts at "All" with empty lists until it comes on screen and reloads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnAtmosphericBackdropRepresentable.h"
#include "TarnKit/Design/TarnBrandMarkStyle.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Design/TarnVersionAndLogsServices.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"
#include "TarnKit/Utilities/TarnLogEntry.h"
#include "TarnKit/Utilities/TarnLogLevel.h"
#include "TarnKit/Utilities/TarnReleaseLogRecord.h"

namespace tarn {

class TarnAppLogger;

class TarnVersionAndLogsView : public std::enable_shared_from_this<TarnVersionAndLogsView> {
 public:
  static constexpr int shownEntryLimit = 120;
  static constexpr int copiedEntryLimit = 250;
  static constexpr double levelFilterWidth = 230;

  using Services = TarnVersionAndLogsServices;

  // One option of the level filter: its text for the language and the lowest level it shows.
  struct LevelOption {
    std::string title;
    TarnLogLevel level;
  };

  static std::shared_ptr<TarnVersionAndLogsView> make(std::string appName, TarnAppVersion version,
                                                      std::shared_ptr<TarnAppLogger> logger, TarnProductPalette palette,
                                                      TarnLanguage language,
                                                      std::vector<TarnReleaseLogRecord> fallbackReleases,
                                                      std::function<void()> onClose, Services services = {});

  const std::string& appName() const { return appName_; }
  const TarnAppVersion& version() const { return version_; }
  const std::shared_ptr<TarnAppLogger>& logger() const { return logger_; }
  TarnProductPalette palette() const { return palette_; }
  TarnLanguage language() const { return language_; }
  bool hasCloseAction() const { return static_cast<bool>(onClose_); }

  // The state.
  TarnLogLevel selectedMinLevel() const { return selectedMinLevel_; }
  const std::vector<TarnLogEntry>& entries() const { return entries_; }
  const std::vector<TarnReleaseLogRecord>& releases() const { return releases_; }
  bool copiedToast() const { return copiedToast_; }

  // The bundle's records for this application, else the fallback records; then the entries again.
  void reloadAll();
  // Stores the level first, then reads the entries with it.
  void selectMinLevel(TarnLogLevel level);
  // The newest 120 entries at or above the selected level.
  void refreshEntries();
  // Puts the newest 250 lines at or above the selected level on the pasteboard; once the pasteboard took them, the
  // label says "Copied" from then on.
  void copyLogs();
  void revealLogs() const;
  // Clears the log, then reads the entries again.
  void clearLogs();
  void close() const;

  std::vector<LevelOption> levelOptions() const;
  std::string title() const;
  TarnBrandMarkStyle brandMarkStyle() const;
  // The log file's name as the summary card shows it.
  std::string logFileName() const;
  // The characters after the first "T" (at most 8), else the first 8.
  static std::string timeColumnText(std::string_view timestamp);

  platform::ui::View body();

 private:
  TarnVersionAndLogsView() = default;
  platform::ui::View titleRow() const;
  platform::ui::View versionSummaryCard() const;
  platform::ui::View releaseHistoryCard() const;
  platform::ui::View runtimeLogsCard();
  platform::ui::View releaseRow(const TarnReleaseLogRecord& record) const;
  platform::ui::View logRow(const TarnLogEntry& entry) const;
  platform::ui::View levelFilter();
  platform::ui::View infoChip(const std::string& title, const std::string& value) const;
  std::string text(std::string_view en, std::string_view tr) const;
  // A button action holding the panel weakly.
  std::function<void()> weakAction(void (TarnVersionAndLogsView::*method)());

  std::string appName_;
  TarnAppVersion version_;
  std::shared_ptr<TarnAppLogger> logger_;
  TarnProductPalette palette_ = TarnProductPalette::deepViolet;
  TarnLanguage language_ = TarnLanguage::en;
  std::vector<TarnReleaseLogRecord> fallbackReleases_;
  std::function<void()> onClose_;
  Services services_;
  TarnAtmosphericBackdropRepresentable::Context backdropContext_;

  TarnLogLevel selectedMinLevel_ = TarnLogLevel::debug;
  std::vector<TarnLogEntry> entries_;
  std::vector<TarnReleaseLogRecord> releases_;
  bool copiedToast_ = false;
};

}  // namespace tarn
