/*
 * Builds the version and logs panel and keeps the state behind it. make fills in the missing
 * services, body draws three cards from the members, and the appear action calls reloadAll, which
 * loads first the release records and then the log entries. The buttons change the level, the log
 * or the copied flag through the same public methods a caller can use, and the next call of body
 * shows the result. Actions hold the panel by weak pointer, so it works only when owned by a
 * shared_ptr, which the private constructor and make ensure.
 */
#include "TarnKit/Design/TarnVersionAndLogsView.h"

#include <fmt/format.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/UI/ViewEnvironment.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/TarnBrandMark.h"
#include "TarnKit/Design/TarnFeedbackButton.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnGroundBackground.h"
#include "TarnKit/Design/TarnHeaderFitLayout.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnReleaseLogReader.h"
#include "TarnKit/Utilities/TarnVersionBadge.h"

namespace tarn {

using namespace platform::ui;
using platform::EdgeInsets;
using platform::GraphicsColor;

namespace {

// The platform's text styles.
constexpr ViewFont headline = ViewFont::system(13, 700);
constexpr ViewFont subheadlineMonoBold = ViewFont::system(11, 700, ViewFont::Design::monospaced);
constexpr ViewFont caption = ViewFont::system(10);
constexpr ViewFont captionMedium = ViewFont::system(10, 500);
constexpr ViewFont caption2 = ViewFont::system(10);
constexpr ViewFont caption2Mono = ViewFont::system(10, 400, ViewFont::Design::monospaced);
constexpr ViewFont caption2MonoBold = ViewFont::system(10, 700, ViewFont::Design::monospaced);

constexpr const char* middleDot = "\u00B7";

// The token is the name that goes with the colour. The two are passed separately, so a call that
// changes one has to change the other.
View tinted(View view, GraphicsColor color, const char* token) { return view.foreground(color, token); }

// A fixed width; the height stays the content's.
View fixedWidth(const View& view, double width, Alignment alignment) {
  FrameSpec layout;
  layout.width = width;
  layout.alignment = alignment;
  return view.frame(layout);
}

// A label: the symbol then the text.
View symbolLabel(const std::string& title, const std::string& symbol, ViewFont font) {
  return HStack({Symbol(symbol, font), Text(title).font(font)}, 5, VerticalAlignment::center);
}

// "/logs/demo.log" gives "demo.log"; a path without a slash comes back whole, and one ending in a
// slash gives an empty string.
std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keep this in step with levelColorToken: a log row passes both results to tinted as one pair.
GraphicsColor levelColor(TarnLogLevel level) {
  switch (level) {
    case TarnLogLevel::debug:
      return TarnGlassTokens::textMuted;
    case TarnLogLevel::info:
      return TarnGlassTokens::success;
    case TarnLogLevel::warn:
      return TarnGlassTokens::warning;
    case TarnLogLevel::error:
      return TarnGlassTokens::danger;
  }
  // Reached only by a value outside the four enumerators, which is then drawn like debug.
  return TarnGlassTokens::textMuted;
}

const char* levelColorToken(TarnLogLevel level) {
  switch (level) {
    case TarnLogLevel::debug:
      return "textMuted";
    case TarnLogLevel::info:
      return "success";
    case TarnLogLevel::warn:
      return "warning";
    case TarnLogLevel::error:
      return "danger";
  }
  return "textMuted";
}

}  // namespace

std::shared_ptr<TarnVersionAndLogsView> TarnVersionAndLogsView::make(std::string appName, TarnAppVersion version,
                                                                     std::shared_ptr<TarnAppLogger> logger,
                                                                     TarnProductPalette palette, TarnLanguage language,
                                                                     std::vector<TarnReleaseLogRecord> fallbackReleases,
                                                                     std::function<void()> onClose, Services services) {
  // The constructor is private, so std::make_shared cannot reach it and the object is created with
  // new.
  std::shared_ptr<TarnVersionAndLogsView> view(new TarnVersionAndLogsView());
  view->appName_ = std::move(appName);
  view->version_ = std::move(version);
  // Reads the name from the member because the parameter has already been moved from; appName_
  // must therefore be set before this line.
  view->logger_ = logger ? std::move(logger) : TarnAppLogger::shared(view->appName_);
  view->palette_ = palette;
  view->language_ = language;
  view->fallbackReleases_ = std::move(fallbackReleases);
  view->onClose_ = std::move(onClose);
  // The bundle is held as a plain pointer, so one supplied by the caller has to outlive the panel.
  // A missing feedback opener gets no default here and is handed on as null.
  if (!services.bundle) services.bundle = &platform::Bundle::main();
  if (!services.pasteboard) services.pasteboard = platform::Pasteboard::general();
  // Must come before services is moved on the next line, as the providers would otherwise be read
  // from a moved-from object.
  view->backdropContext_.providers = services.backdropProviders;
  view->services_ = std::move(services);
  return view;
}

// English comes first and Turkish second in every call; the language is fixed when the panel is
// made.
std::string TarnVersionAndLogsView::text(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, language_);
}

void TarnVersionAndLogsView::reloadAll() {
  std::vector<TarnReleaseLogRecord> bundled = TarnReleaseLogReader::loadBundled(appName_, *services_.bundle);
  // The fallback records are copied, not moved, because this runs at each appearance and a later
  // reload may need them again. The bundled ones are a local list and can be moved.
  releases_ = bundled.empty() ? fallbackReleases_ : std::move(bundled);
  refreshEntries();
}

void TarnVersionAndLogsView::selectMinLevel(TarnLogLevel level) {
  selectedMinLevel_ = level;
  refreshEntries();
}

// entries_ is a snapshot. Lines logged later show up only after another call, which the panel
// makes on appearing, on a level change, on refresh and after clearing.
void TarnVersionAndLogsView::refreshEntries() { entries_ = logger_->recentEntries(shownEntryLimit, selectedMinLevel_); }

// The text comes from the logger and not from entries_, so it can hold lines newer than the last
// refresh and up to 250 of them where the list shows 120. If the pasteboard refuses, the flag
// keeps its value.
void TarnVersionAndLogsView::copyLogs() {
  // The label says "Copied" only once the pasteboard has taken the text.
  if (services_.pasteboard->setString(logger_->exportPlainText(copiedEntryLimit, selectedMinLevel_)))
    copiedToast_ = true;
}

void TarnVersionAndLogsView::revealLogs() const { logger_->revealInFinder(); }

// Reading back after clearing lists what the logger then holds, instead of assuming that it is
// empty.
void TarnVersionAndLogsView::clearLogs() {
  logger_->clear();
  refreshEntries();
}

// An embedded panel has no action, and calling an empty std::function would throw.
void TarnVersionAndLogsView::close() const {
  if (onClose_) onClose_();
}

// "All" uses debug, which is also the starting value of selectedMinLevel_, so a new panel shows it
// as selected. Each level may appear only once, since levelFilter finds the selected segment by
// comparing levels.
std::vector<TarnVersionAndLogsView::LevelOption> TarnVersionAndLogsView::levelOptions() const {
  return {{text("All", "Tümü"), TarnLogLevel::debug},
          {"INFO+", TarnLogLevel::info},
          {"WARN+", TarnLogLevel::warn},
          {"ERROR", TarnLogLevel::error}};
}

std::string TarnVersionAndLogsView::title() const {
  // Joining starts from a std::string, which lets the char pointer middleDot take part. An
  // application called "Demo" gives "Demo · Version & Logs" in English.
  return appName_ + " " + middleDot + " " + text("Version & Logs", "Sürüm & Loglar");
}

// A name that resolves to no known identity falls back to the mark of the running application.
TarnBrandMarkStyle TarnVersionAndLogsView::brandMarkStyle() const {
  const std::optional<TarnAppIdentity> identity = TarnAppIdentity::resolve(appName_);
  return identity ? TarnBrandMarkStyle::app(*identity) : TarnBrandMarkStyle::currentApp();
}

// Asks the logger each time the card is drawn, so the name follows a change of the current log
// file.
std::string TarnVersionAndLogsView::logFileName() const {
  return lastPathComponent(logger_->currentLogFileURL().path());
}

// "...T07:08:09.123Z" gives "07:08:09", and "07:08:09.123" without a "T" gives the same. When the
// "T" is the last character, the start equals the length, which substr allows, and the result is
// empty.
std::string TarnVersionAndLogsView::timeColumnText(std::string_view timestamp) {
  const auto t = timestamp.find('T');
  if (t == std::string_view::npos) return std::string(timestamp.substr(0, 8));
  return std::string(timestamp.substr(t + 1, 8));
}

// A view can outlive the panel; its buttons then do nothing. While an action runs, the locked
// pointer keeps the panel alive. The parameter type accepts only non-const methods without
// arguments, so closing, revealing and choosing a level build their own lambdas.
std::function<void()> TarnVersionAndLogsView::weakAction(void (TarnVersionAndLogsView::*method)()) {
  return [weak = weak_from_this(), method] {
    if (auto self = weak.lock()) ((*self).*method)();
  };
}

// The close action alone decides between the two forms: with it, the title row and the background
// are added; without it, only the scrolling cards are returned.
View TarnVersionAndLogsView::body() {
  std::vector<View> sections;
  if (onClose_) sections.push_back(titleRow());
  sections.push_back(versionSummaryCard());
  sections.push_back(releaseHistoryCard());
  sections.push_back(runtimeLogsCard());
  View content = Scroll(VStack(std::move(sections), 16, HorizontalAlignment::leading).padding(18));

  std::vector<View> layers;
  // The ground goes in before the content so that it lies behind it. Its context is a member, so
  // the same one serves every call of body.
  if (onClose_) {
    const TarnGroundBackground ground(palette_, TarnBackgroundAtmosphere::automatic, TarnBackgroundMotion::oceanDrift,
                                      1.0, false, {});
    layers.push_back(ground.body(ViewEnvironment(), backdropContext_));
  }
  layers.push_back(std::move(content));
  // Before the appear action has run, both lists are empty, so a first drawing shows the two
  // "nothing found" texts.
  return ZStack(std::move(layers)).onAppear(weakAction(&TarnVersionAndLogsView::reloadAll));
}

View TarnVersionAndLogsView::titleRow() const {
  // The close action may make the owner drop its last pointer to this panel, as the version badge
  // button does. The locked pointer here keeps the panel, and the stored action being run, alive
  // until close returns.
  const std::function<void()> closeAction = [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->close();
  };
  // The button shows only a symbol, so the accessibility label is what names it.
  View closeButton =
      Button(tinted(Symbol("xmark.circle.fill", ViewFont::system(18)), TarnGlassTokens::textSecondary, "textSecondary"),
             closeAction)
          .keyboardShortcut("escape")
          .accessibilityLabel(text("Close", "Kapat"));
  return HStack({TarnBrandMark(24, brandMarkStyle(), std::nullopt).body(),
                 Text(title()).font(ViewFont::system(16, 700)).foreground(GraphicsColor::rgb(1, 1, 1, 1), "white"),
                 Spacer(), closeButton},
                10, VerticalAlignment::center);
}

// The colon is added here, so callers pass the title without one: "Build" and "#42" read "Build:
// #42".
View TarnVersionAndLogsView::infoChip(const std::string& title, const std::string& value) const {
  return HStack({tinted(Text(title + ":").font(caption2), TarnGlassTokens::textMuted, "textMuted"),
                 tinted(Text(value).font(caption2MonoBold), TarnGlassTokens::textPrimary, "textPrimary")},
                4, VerticalAlignment::center)
      .padding(EdgeInsets{0, 8, 0, 8})
      .padding(EdgeInsets{4, 0, 4, 0})
      .background(RoundedRectangle(6, TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"));
}

View TarnVersionAndLogsView::versionSummaryCard() const {
  const GraphicsColor accent = palette_.accentColor();
  const TarnFeedbackButton feedback(appName_, version_, TarnFeedbackKind::feature, language_,
                                    TarnFeedbackButtonStyle::labeledPill, std::nullopt, services_.feedbackOpener);
  // The content lambda refers to accent and feedback by reference, so it has to run before this
  // function returns. The other two cards capture their locals in the same way.
  return TarnGlassCard(
             16, 14,
             [&] {
               return VStack(
                   {HStack({tinted(symbolLabel(text("Version & Release Info", "Sürüm Bilgileri"), "tag.fill", headline),
                                   accent, "accent"),
                            Spacer(), TarnVersionBadge(version_, true).body()},
                           10, VerticalAlignment::center),
                    tinted(
                        Text(text("Application version details, full release changelog from initial release to latest, "
                                  "and runtime logs.",
                                  "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik geçmişi ve "
                                  "çalışma logları."))
                            .font(caption),
                        TarnGlassTokens::textSecondary, "textSecondary"),
                    HStack({infoChip(text("Version", "Sürüm"), "v" + version_.shortVersion),
                            infoChip("Build", "#" + version_.buildNumber), Spacer(), feedback.body(),
                            tinted(Text(logFileName()).font(caption2Mono), TarnGlassTokens::textMuted, "textMuted")},
                           12, VerticalAlignment::center)},
                   10, HorizontalAlignment::leading);
             })
      .body();
}

View TarnVersionAndLogsView::releaseRow(const TarnReleaseLogRecord& record) const {
  const GraphicsColor accent = palette_.accentColor();
  // Build 42 with the kind "minor" and the section "app" reads "Build 42 · minor/app". The right
  // end shows the first ten characters of the timestamp, which is the date in ISO 8601 form; a
  // shorter stamp is shown whole.
  std::vector<View> lines{HStack(
      {tinted(Text("v" + record.toVersion).font(subheadlineMonoBold), accent, "accent"),
       tinted(Text(fmt::format("Build {} {} {}/{}", record.toBuild, middleDot, record.bumpKind, record.section))
                  .font(caption2Mono),
              TarnGlassTokens::textSecondary, "textSecondary"),
       Spacer(),
       tinted(Text(record.timestamp.substr(0, std::min<std::size_t>(10, record.timestamp.size()))).font(caption2Mono),
              TarnGlassTokens::textMuted, "textMuted")},
      8, VerticalAlignment::center)};
  const std::string summary = record.localizedSummary(language_);
  // An empty summary adds no line, so it leaves no gap above the details.
  if (!summary.empty())
    lines.push_back(tinted(Text(summary).font(captionMedium), TarnGlassTokens::textPrimary, "textPrimary"));
  for (const std::string& detail : record.localizedDetails(language_))
    lines.push_back(tinted(Text("\u2022 " + detail).font(caption2), TarnGlassTokens::textSecondary, "textSecondary")
                        .identifier(detail));
  return VStack(std::move(lines), 5, HorizontalAlignment::leading)
      .padding(10)
      .background(RoundedRectangle(10, TarnGlassTokens::surface1).foreground(TarnGlassTokens::surface1, "surface1"))
      .identifier(record.id());
}

View TarnVersionAndLogsView::releaseHistoryCard() const {
  return TarnGlassCard(16, 14,
                       [&] {
                         std::vector<View> rows{
                             symbolLabel(text("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)"),
                                         "clock.arrow.circlepath", headline)};
                         // True when neither the bundle nor the caller supplied records, and also
                         // before the first reload.
                         if (releases_.empty()) {
                           rows.push_back(tinted(Text(text("No release log records found for this build.",
                                                           "Bu derleme için sürüm geçmişi kaydı bulunamadı."))
                                                     .font(caption),
                                                 TarnGlassTokens::textSecondary, "textSecondary"));
                         } else {
                           // Rows keep the order of releases_; nothing is sorted here.
                           for (const TarnReleaseLogRecord& record : releases_) rows.push_back(releaseRow(record));
                         }
                         return VStack(std::move(rows), 12, HorizontalAlignment::leading);
                       })
      .body();
}

View TarnVersionAndLogsView::levelFilter() {
  // A segmented control: one segment per option, the selected one raised.
  std::vector<View> segments;
  for (const LevelOption& option : levelOptions()) {
    const bool selected = option.level == selectedMinLevel_;
    // Copied because option belongs to a temporary list that ends with the loop, while the button
    // action lives on with the view.
    const TarnLogLevel level = option.level;
    // The huge maximum width lets each segment stretch. Of the 230 points, 4 go to the padding and
    // 6 to three gaps, so four equal segments get 55 each.
    View face = Text(option.title)
                    .font(ViewFont::system(11, selected ? 600 : 400))
                    .foreground(selected ? TarnGlassTokens::textPrimary : TarnGlassTokens::textSecondary,
                                selected ? "textPrimary" : "textSecondary")
                    .maxWidth(1e9)
                    .padding(EdgeInsets{3, 0, 3, 0});
    if (selected)
      face = face.background(
          RoundedRectangle(5, TarnGlassTokens::surface3).foreground(TarnGlassTokens::surface3, "surface3"));
    // The selection is otherwise visible only in weight and colour, so the accessibility text
    // states it in words.
    segments.push_back(Button(face, [weak = weak_from_this(), level] {
                         if (auto self = weak.lock()) self->selectMinLevel(level);
                       }).accessibility("radio", option.title + (selected ? " (selected)" : "")));
  }
  return fixedWidth(HStack(std::move(segments), 2, VerticalAlignment::center)
                        .padding(2)
                        .background(RoundedRectangle(7, TarnGlassTokens::surface1, TarnGlassTokens::borderSubtle, 1)
                                        .foreground(TarnGlassTokens::surface1, "surface1")),
                    levelFilterWidth, Alignment())
      .identifier("levelFilter");
}

// Each row is its own stack, so the fixed widths are what line the columns up between rows. 66, 42
// and 82 plus three gaps of 8 start the message at 214 points, and it takes the remaining width.
View TarnVersionAndLogsView::logRow(const TarnLogEntry& entry) const {
  const GraphicsColor accent = palette_.accentColor();
  // Scales the accent's own alpha instead of replacing it: 1 becomes 0.9, and 0.5 becomes 0.45.
  const GraphicsColor category = accent.withAlpha(accent.alpha * 0.9);
  const ViewFont mono10 = ViewFont::system(10, 400, ViewFont::Design::monospaced);
  return HStack({fixedWidth(tinted(Text(timeColumnText(entry.timestamp)).font(mono10), TarnGlassTokens::textMuted,
                                   "textMuted"),
                            66, Alignment::leading()),
                 fixedWidth(tinted(Text(std::string(label(entry.level)))
                                       .font(ViewFont::system(9.5, 700, ViewFont::Design::monospaced)),
                                   levelColor(entry.level), levelColorToken(entry.level)),
                            42, Alignment::leading()),
                 fixedWidth(tinted(Text("[" + entry.category + "]").font(mono10), category, "accent"), 82,
                            Alignment::leading()),
                 tinted(Text(entry.message).font(ViewFont::system(11)), TarnGlassTokens::textPrimary, "textPrimary")
                     .maxWidth(1e9, Alignment::leading())},
                8, VerticalAlignment::top)
      .padding(EdgeInsets{3, 0, 3, 0})
      .padding(EdgeInsets{0, 6, 0, 6})
      .background(RoundedRectangle(6, TarnGlassTokens::surface1)
                      .opacity(0.65)
                      .foreground(TarnGlassTokens::surface1, "surface1"))
      .identifier(entry.id);
}

View TarnVersionAndLogsView::runtimeLogsCard() {
  const TarnGlassButtonStyle glass(false);
  // This helper uses glass by reference and stays within the function; the actions it creates hold
  // only the weak panel pointer and the method.
  const auto toolButton = [&](View face, void (TarnVersionAndLogsView::*method)()) {
    return Button(std::move(face), weakAction(method), glass.style());
  };
  View refresh = toolButton(Symbol("arrow.clockwise", caption), &TarnVersionAndLogsView::refreshEntries)
                     .help(text("Refresh logs", "Logları yenile"))
                     .accessibilityLabel(text("Refresh logs", "Logları yenile"));
  // The label is chosen while the view is built, so "Copied" appears with the first body call
  // after a successful copy.
  View copy = toolButton(
      symbolLabel(copiedToast_ ? text("Copied", "Kopyalandı") : text("Copy", "Kopyala"), "doc.on.doc", caption),
      &TarnVersionAndLogsView::copyLogs);
  // revealLogs is const and does not match the pointer type weakAction takes, hence the separate
  // lambda.
  const std::function<void()> reveal = [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->revealLogs();
  };
  View folder = Button(symbolLabel(text("Folder", "Klasör"), "folder", caption), reveal, glass.style());
  View clear = toolButton(symbolLabel(text("Clear", "Temizle"), "trash", caption), &TarnVersionAndLogsView::clearLogs);

  // The title and the controls share one row while they fit; in a narrow panel (or a longer language) the title
  // keeps its line above the controls instead of wrapping beside them.
  View header = TarnHeaderFitLayout(8, 8, 8)(
      {symbolLabel(text("Rotating Runtime Logs", "Uygulama Çalışma Logları"), "doc.text.magnifyingglass", headline),
       HStack({levelFilter(), refresh, copy, folder, clear}, 8, VerticalAlignment::center)});
  View list;
  // Covers an empty log, a filter that excludes everything, and a panel that has not loaded its
  // entries yet.
  if (entries_.empty()) {
    list = tinted(Text(text("No runtime log entries match the filter yet.", "Filtreye uyan çalışma logu henüz yok."))
                      .font(caption),
                  TarnGlassTokens::textSecondary, "textSecondary")
               .padding(EdgeInsets{8, 0, 8, 0});
  } else {
    std::vector<View> rows;
    rows.reserve(entries_.size());
    for (const TarnLogEntry& entry : entries_) rows.push_back(logRow(entry));
    list = VStack(std::move(rows), 4, HorizontalAlignment::leading);
  }
  return TarnGlassCard(16, 14, [&] { return VStack({header, list}, 12, HorizontalAlignment::leading); }).body();
}

}  // namespace tarn
