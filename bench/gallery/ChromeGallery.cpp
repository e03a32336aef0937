// The "chrome" sheets: the unified header bar with the version badge button, the badges, and the version and
// logs panel embedded and as a sheet, each in English, Turkish and Arabic (right to left).
#include <memory>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/UI/ProposedSize.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Design/TarnBrandMark.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnHexColor.h"
#include "TarnKit/Design/TarnLanguageEnvironment.h"
#include "TarnKit/Design/TarnSidebarTitlebarClearanceModifier.h"
#include "TarnKit/Design/TarnUnifiedHeaderBarModifier.h"
#include "TarnKit/Design/TarnVersionAndLogsView.h"
#include "TarnKit/Design/TarnVersionBadgeButton.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnVersionBadge.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using namespace platform::ui;
using tarn::TarnLanguage;
namespace tokens = tarn::TarnGlassTokens;

// Fills the panel's feedback service with one that does nothing, so that building the sheets
// cannot open a page.
class NoPageOpener final : public tarn::TarnFeedbackPageOpening {
 public:
  void openFeedbackPage(std::string_view, const tarn::TarnAppVersion&, tarn::TarnFeedbackKind, TarnLanguage,
                        const std::optional<std::string>&) override {}
};

// Must agree with the newest entry of releases() and with the launch line in galleryLogger(),
// which repeat 2.4.1 and 318 as literals.
const tarn::TarnAppVersion kVersion{"2.4.1", "318"};

// A frame that takes up the whole cell and holds its content in the top leading corner, so smaller
// views are not centred in it.
FrameSpec fill() {
  FrameSpec layout;
  layout.maxWidth = ProposedSize::infinity;
  layout.maxHeight = ProposedSize::infinity;
  layout.alignment = Alignment::topLeading();
  return layout;
}

// Wraps a view for one language: the locale is set innermost, then the reading direction, and the
// filling frame goes around both.
View column(TarnLanguage language, const View& view) {
  return tarn::tarnContentLayoutDirection(tarn::tarnLocaleEnvironment(view, language), language).frame(fill());
}

// A fresh set on each call. A panel that copies its logs writes to its own in-memory pasteboard,
// which leaves the desktop's clipboard and the other panels untouched.
tarn::TarnVersionAndLogsView::Services services() {
  tarn::TarnVersionAndLogsView::Services services;
  services.pasteboard = std::make_shared<platform::InMemoryPasteboard>();
  services.feedbackOpener = std::make_shared<NoPageOpener>();
  return services;
}

// Two releases, newest first, chosen to differ in what they carry. The newer one has a summary and
// details with Turkish translations but no Arabic ones; the older one has neither summary nor
// details, so the list also shows a bare entry.
std::vector<tarn::TarnReleaseLogRecord> releases() {
  tarn::TarnReleaseLogRecord newer;
  newer.timestamp = "2026-03-01T10:00:00Z";
  newer.app = "Norvik";
  newer.toVersion = "2.4.1";
  newer.toBuild = 318;
  newer.bumpKind = "patch";
  newer.section = "Fixed";
  newer.summary = "Smart RAM Offload keeps its pool when a volume is ejected";
  newer.summaryI18n = {{"tr", "Akıllı RAM Boşaltma, bir birim çıkarıldığında havuzunu korur"}};
  newer.details = {"The pool folder is checked before each offload", "Progress resumes after a restart"};
  newer.detailsI18n = {
      {"tr", {"Havuz klasörü her boşaltmadan önce denetlenir", "İlerleme yeniden başlatmadan sonra sürer"}}};
  tarn::TarnReleaseLogRecord older;
  older.timestamp = "2026-02-10T09:00:00Z";
  older.app = "Norvik";
  older.toVersion = "2.4.0";
  older.toBuild = 317;
  older.bumpKind = "minor";
  older.section = "Added";
  return {newer, older};
}

// One logger for every cell of both sheets. It writes below the output folder and reports the
// fixed version, so the pictures do not depend on an installed program.
std::shared_ptr<tarn::TarnAppLogger> galleryLogger(const std::string& folder) {
  auto logger = std::make_shared<tarn::TarnAppLogger>("Norvik", platform::Url::fileURL(folder + "/chrome-logs", true),
                                                      2097152, 5, [] { return kVersion; });
  // The folder may hold lines from an earlier run, so it is emptied before the samples are logged;
  // otherwise the lines would pile up from run to run.
  logger->clear();
  logger->log(tarn::TarnLogLevel::info, "lifecycle", "Norvik v2.4.1 (318) launched (Linux 6.1.0)");
  // The only debug line. The sheet form of the panel sets its minimum level to info, so this line
  // tells the two forms apart.
  logger->log(tarn::TarnLogLevel::debug, "pool", "Pool folder scanned: 12 files");
  logger->log(tarn::TarnLogLevel::warn, "offload", "Volume /Volumes/Fast is almost full (94%)");
  logger->log(tarn::TarnLogLevel::error, "offload",
              "Offload stopped: the pool folder could not be written after three attempts, the volume was ejected");
  logger->log(tarn::TarnLogLevel::info, "telemetry", "Live status published");
  return logger;
}

// A filled ellipse in a square frame of 12 is a circle; no stroke colour is given.
View Circle(std::uint32_t hex) {
  return Shape(ShapeStyle{ShapeKind::ellipse, 0, true, tarn::tarnHexColor(hex), std::nullopt, 1}).frame(12, 12);
}

// Draws the bar as it would look in a window, with the badge button pushed to the far end by the
// Spacer. The metrics are the same five values that sidebar() uses and should be changed in both
// places.
View headerBar(TarnLanguage language, const std::shared_ptr<tarn::TarnAppLogger>& logger) {
  const tarn::TarnUnifiedTitlebarMetrics metrics{82, 24, 32, 46, false};
  const auto badge = tarn::TarnVersionBadgeButton::make(
      "Norvik", kVersion, logger, tarn::TarnProductPalette::deepViolet, language, false, true, services());
  const View content = HStack(
      {tarn::TarnBrandMark(22, tarn::TarnBrandMarkStyle::app(tarn::TarnAppIdentity::norvik), std::nullopt).body(),
       Text("Norvik").font(ViewFont::system(14, 700)).foreground(tokens::textPrimary), Spacer(), badge->body()},
      10, VerticalAlignment::center);
  // The window's buttons, drawn where the window would put them.
  const View lights =
      HStack({Circle(0xFF5F57), Circle(0xFEBC2E), Circle(0x28C840)}, 8).padding(platform::EdgeInsets{18, 14, 0, 0});
  // The window's buttons come second in the stack so that they lie on top of the bar. Three
  // circles of 12 with two gaps of 8 take up 52 points.
  return ZStack(
      {tarn::tarnUnifiedHeaderBar(content, metrics, 52, 12, 8, platform::GraphicsColor::rgb(0, 0, 0, 0.25)), lights},
      Alignment::topLeading());
}

// Compares the plain badges with the badge buttons, each without and with the second form's flags.
// The tooltip is set as ordinary text below them, because a still picture has no pointer to bring
// it up.
View badges(TarnLanguage language, const std::shared_ptr<tarn::TarnAppLogger>& logger) {
  const auto plain = tarn::TarnVersionBadgeButton::make(
      "Norvik", kVersion, logger, tarn::TarnProductPalette::deepViolet, language, false, false, services());
  const auto withBuild = tarn::TarnVersionBadgeButton::make(
      "Norvik", kVersion, logger, tarn::TarnProductPalette::deepViolet, language, true, true, services());
  return VStack(
      {HStack({tarn::TarnVersionBadge(kVersion, false).body(), tarn::TarnVersionBadge(kVersion, true).body(), Spacer()},
              10),
       HStack({plain->body(), withBuild->body(), Spacer()}, 10),
       Text(withBuild->tooltip()).font(ViewFont::system(9)).foreground(tokens::textMuted).lineLimit(2)},
      10, HorizontalAlignment::leading);
}

// Only Turkish has its own words for the first two rows; Arabic shows the English ones, and "Logs"
// is the same in every language.
View sidebar(TarnLanguage language) {
  const View rows = VStack({Text(language == TarnLanguage::tr ? "Genel" : "General").font(ViewFont::system(12, 600)),
                            Text(language == TarnLanguage::tr ? "Havuz" : "Pool").font(ViewFont::system(12)),
                            Text("Logs").font(ViewFont::system(12))},
                           8, HorizontalAlignment::leading)
                        .foreground(tokens::textPrimary)
                        .padding(platform::EdgeInsets{0, 14, 0, 14});
  // The clearance is applied to the rows before the frame, and the background after it. The frame
  // is 150 wide and as tall as the cell, so the dark ground covers the strip at the top as well as
  // the rows.
  return tarn::tarnSidebarTitlebarClearance(rows, {82, 24, 32, 46, false}, 8)
      .frame(FrameSpec{.width = 150,
                       .height = {},
                       .minWidth = {},
                       .idealWidth = {},
                       .maxWidth = {},
                       .minHeight = {},
                       .idealHeight = {},
                       .maxHeight = ProposedSize::infinity,
                       .alignment = Alignment::topLeading()})
      .background(RoundedRectangle(0, platform::GraphicsColor::rgb(0, 0, 0, 0.25)));
}

// Makes the panel in one of its two forms. As a sheet it gets a callback that does nothing, while
// the embedded form gets an empty function. The view is added to keep because the caller takes
// only its body, and the panel has to outlive the drawing.
std::shared_ptr<tarn::TarnVersionAndLogsView> panel(TarnLanguage language,
                                                    const std::shared_ptr<tarn::TarnAppLogger>& logger, bool asSheet,
                                                    std::vector<std::shared_ptr<void>>& keep) {
  auto view =
      tarn::TarnVersionAndLogsView::make("Norvik", kVersion, logger, tarn::TarnProductPalette::deepViolet, language,
                                         releases(), asSheet ? std::function<void()>([] {}) : nullptr, services());
  // Loads the content explicitly, so that it is there before the level is chosen, the logs are
  // copied and the body is taken.
  view->reloadAll();
  if (asSheet) view->selectMinLevel(tarn::TarnLogLevel::info);
  if (asSheet) view->copyLogs();
  keep.push_back(view);
  return view;
}

// Registers a writer that produces two files. It first replaces the standard defaults and the
// preferred languages with fixed ones, so that the settings of the person running it do not show
// in the pictures; this has to happen before the logger and the views are made.
const gallery::GallerySheetRegistration registration("chrome", [](const std::string& folder) {
  const auto defaults = platform::UserDefaults::inMemory();
  platform::UserDefaults::replaceStandard(defaults);
  platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"en-US"}; });
  const auto logger = galleryLogger(folder);
  struct Language {
    TarnLanguage language;
    std::string name;
  };
  const std::vector<Language> languages = {
      {TarnLanguage::en, "English"}, {TarnLanguage::tr, "Türkçe"}, {TarnLanguage::ar, "العربية"}};
  std::vector<gallery::GalleryCell> cells;
  for (const Language& l : languages)
    cells.push_back({"Header bar · " + l.name, column(l.language, headerBar(l.language, logger))});
  for (const Language& l : languages)
    cells.push_back({"Badges and badge buttons · " + l.name, column(l.language, badges(l.language, logger))});
  for (const Language& l : languages)
    cells.push_back({"Full-height sidebar · " + l.name, column(l.language, sidebar(l.language))});
  bool written = gallery::writeViewSheet(folder + "/chrome.png", cells, {440, 130}, 3);

  // Declared before panels and filled while they are built, so the panel objects are still alive
  // when the second file is written and when the cells are destroyed.
  std::vector<std::shared_ptr<void>> keep;
  std::vector<gallery::GalleryCell> panels;
  for (const Language& l : languages)
    panels.push_back(
        {"Version & Logs, embedded · " + l.name, column(l.language, panel(l.language, logger, false, keep)->body())});
  for (const Language& l : languages)
    panels.push_back({"Version & Logs, sheet (INFO+, copied) · " + l.name,
                      column(l.language, panel(l.language, logger, true, keep)->body())});
  // The second file is attempted even if the first failed, and the result is true only if both
  // were written.
  written = gallery::writeViewSheet(folder + "/chrome-panel.png", panels, {780, 700}, 3) && written;
  // Other sheets run in the same process after this one, so both replacements are taken back
  // before returning, whether or not the files were written.
  platform::PreferredLanguages::replaceSource({});
  platform::UserDefaults::replaceStandard(nullptr);
  return written;
});

}  // namespace
