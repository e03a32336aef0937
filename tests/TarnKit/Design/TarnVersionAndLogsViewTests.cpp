/*
 * Checks the version and logs panel by laying out its body, then reading, measuring or pressing
 * parts of the resulting tree. The fixture gives each panel a logger that writes into a temporary
 * directory, an app bundle built on disk, a pasteboard and a counting feedback opener, so a press
 * can be judged by its effect on them. A new panel shows no log entries until it appears or
 * reloadAll runs, so tests that need the lists load them first. After a state change the panel is
 * laid out again before the new look is checked.
 */
#include "TarnKit/Design/TarnVersionAndLogsView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/ViewAppearance.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/TarnFeedbackPageOpening.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/ViewPressing.h"

namespace tarn {
namespace {

using namespace platform::ui;

// Counts the calls and drops their arguments; the summary card test reads the count after its
// button press.
struct CountingOpener final : TarnFeedbackPageOpening {
  void openFeedbackPage(std::string_view, const TarnAppVersion&, TarnFeedbackKind, TarnLanguage,
                        const std::optional<std::string>&) override {
    ++opened;
  }
  int opened = 0;
};

// Builds one JSON line of a release log. The month comes from the build number, so dates can be
// predicted: 318 % 9 + 1 = 4 gives 2026-04-01, and the result stays one digit, 1 to 9. The summary
// is inserted as it stands, so it must hold no quotes or backslashes, and details must already be
// the text of a JSON array.
std::string releaseLine(const std::string& app, const std::string& toVersion, int build, const std::string& summary,
                        const std::string& details = "[]") {
  return R"({"timestamp":"2026-0)" + std::to_string(build % 9 + 1) + R"(-01T10:00:00Z","app":")" + app +
         R"(","fromVersion":"1.0.0","toVersion":")" + toVersion + R"(","fromBuild":1,"toBuild":)" +
         std::to_string(build) + R"(,"bumpKind":"minor","section":"Added","summary":")" + summary + R"(","details":)" +
         details + R"(,"gitCommit":"abc"})";
}

class TarnVersionAndLogsViewTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    // The logger writes below this test's own directory, so each test starts with an empty log.
    logger_ = std::make_shared<TarnAppLogger>("Norvik", platform::Url::fileURL(logs_.path(), true), 2097152, 5, [] {
      return TarnAppVersion{"2.4.1", "318"};
    });
    bundle_ = makeBundle("");
  }

  // A bundle whose release log holds the lines (none: no release log at all).
  std::unique_ptr<platform::Bundle> makeBundle(const std::string& releaseLog) {
    auto folder = std::make_unique<strevio::test::TemporaryDirectory>();
    folder->write(
        "Norvik.app/Contents/Info.plist",
        platform::PropertyList::serialize(platform::PlistValue(platform::PlistDictionary{{"CFBundleName", "Norvik"}})));
    if (!releaseLog.empty()) folder->write("Norvik.app/Contents/Resources/release-log.jsonl", releaseLog);
    // The bundle is located from the path of an empty executable in Contents/MacOS, so the folders
    // written here have to follow the layout of a macOS app.
    auto bundle = std::make_unique<platform::Bundle>(
        platform::Bundle::forExecutable(folder->write("Norvik.app/Contents/MacOS/norvik", "")));
    // Keeping the folder in the fixture lets its files outlast this call, since a panel may read
    // the bundle later.
    folders_.push_back(std::move(folder));
    return bundle;
  }

  // Passing onClose makes the panel a sheet with a title row; leaving it empty makes it embedded.
  // The bundle goes in as a bare pointer, so callers keep it alive alongside the panel. The
  // pasteboard is taken from panelPasteboard_ at this moment: a test that swaps it has to do so
  // before calling make.
  std::shared_ptr<TarnVersionAndLogsView> make(TarnLanguage language = TarnLanguage::en,
                                               std::vector<TarnReleaseLogRecord> fallback = {},
                                               std::function<void()> onClose = {},
                                               const platform::Bundle* bundle = nullptr,
                                               std::string appName = "Norvik") {
    TarnVersionAndLogsView::Services services;
    services.bundle = bundle ? bundle : bundle_.get();
    services.pasteboard = panelPasteboard_;
    services.feedbackOpener = opener_;
    return TarnVersionAndLogsView::make(std::move(appName), {"2.4.1", "318"}, logger_, TarnProductPalette::deepViolet,
                                        language, std::move(fallback), std::move(onClose), services);
  }

  // The result is a snapshot of the panel's state; after a press or a reload, call this again
  // before checking what is shown.
  LayoutNode lay(const std::shared_ptr<TarnVersionAndLogsView>& panel) {
    return ViewLayout(measurer_).layout(panel->body(), {1000, 3000});
  }

  std::vector<std::string> shownMessages(const std::shared_ptr<TarnVersionAndLogsView>& panel) {
    std::vector<std::string> messages;
    for (const auto& entry : panel->entries()) messages.push_back(entry.message);
    return messages;
  }

  // One line of each lower level and two errors: five in all, three from warn up. The second error
  // comes last, so the order can be checked within one level too.
  void logSeveralLevels() {
    logger_->log(TarnLogLevel::debug, "ui", "debug one");
    logger_->log(TarnLogLevel::info, "ui", "info one");
    logger_->log(TarnLogLevel::warn, "net", "warn one");
    logger_->log(TarnLogLevel::error, "net", "error one");
    logger_->log(TarnLogLevel::error, "disk", "error two");
  }

  FixedTextMeasurer measurer_;
  // The directories are declared before the logger and the bundle that use them; members are
  // destroyed in reverse order, so the directories go after both.
  strevio::test::TemporaryDirectory logs_;
  std::vector<std::unique_ptr<strevio::test::TemporaryDirectory>> folders_;
  std::shared_ptr<TarnAppLogger> logger_;
  std::unique_ptr<platform::Bundle> bundle_;
  // Typed as the in-memory class because a test calls its setData; the panels get the general
  // interface.
  std::shared_ptr<platform::InMemoryPasteboard> pasteboard_ = std::make_shared<platform::InMemoryPasteboard>();
  std::shared_ptr<platform::Pasteboard> panelPasteboard_ = pasteboard_;  // the one the panels made copy to
  std::shared_ptr<CountingOpener> opener_ = std::make_shared<CountingOpener>();
};

TEST_F(TarnVersionAndLogsViewTests, AFreshPanelShowsEmptyListsUntilItComesOnScreen) {
  // Logged before the panel is made: the empty list below then means that make reads nothing, not
  // that there was nothing to read.
  logSeveralLevels();
  const auto panel = make();
  EXPECT_EQ(panel->selectedMinLevel(), TarnLogLevel::debug);
  EXPECT_FALSE(panel->copiedToast());
  LayoutNode before = lay(panel);
  EXPECT_NE(ViewQuery::findText(before, "No runtime log entries match the filter yet."), nullptr);

  ViewAppearance appearance;
  // Reporting the tree as newly on screen runs the panel's appear action, which loads the entries.
  appearance.update(before);
  EXPECT_EQ(shownMessages(panel),
            (std::vector<std::string>{"error two", "error one", "warn one", "info one", "debug one"}));
  const LayoutNode after = lay(panel);
  EXPECT_EQ(ViewQuery::findText(after, "No runtime log entries match the filter yet."), nullptr);
  // Newest first, each row with its columns.
  const auto texts = ViewQuery::texts(after);
  const auto first = std::find(texts.begin(), texts.end(), "error two");
  const auto last = std::find(texts.begin(), texts.end(), "debug one");
  EXPECT_LT(first, last);
  EXPECT_NE(ViewQuery::findText(after, "[disk]"), nullptr);
}

TEST_F(TarnVersionAndLogsViewTests, TheSummaryCardShowsTheVersionBuildBadgeFeedbackAndLogFileName) {
  const auto panel = make();
  const LayoutNode tree = lay(panel);
  for (const char* text : {"Version & Release Info", "Version:", "v2.4.1", "Build:", "#318", "v2.4.1 (318)",
                           "norvik.log", "Send Feedback & Ideas",
                           "Application version details, full release changelog from initial release to latest, and "
                           "runtime logs."})
    EXPECT_NE(ViewQuery::findText(tree, text), nullptr) << text;
  EXPECT_NE(ViewQuery::findSymbol(tree, "tag.fill"), nullptr);
  // The label is tinted as a whole: its text inherits the accent.
  EXPECT_EQ(ViewQuery::findText(tree, "Version & Release Info")->foreground,
            TarnProductPalette(TarnProductPalette::deepViolet).accentColor());
  EXPECT_EQ(ViewQuery::findText(tree, "norvik.log")->node->colorToken, "textMuted");
  const LayoutNode* feedback = ViewQuery::findButton(tree, "Send Feedback & Ideas");
  ASSERT_NE(feedback, nullptr);
  // The press goes to the button's place in the layout, as a click would, and reaches the opener
  // the fixture put in the services.
  ASSERT_TRUE(strevio::test::pressAt(tree, feedback));
  EXPECT_EQ(opener_->opened, 1);
}

TEST_F(TarnVersionAndLogsViewTests, EmbeddedThereIsNoTitleRowAndAsASheetTheCloseButtonAndEscapeClose) {
  const auto embedded = make();
  const LayoutNode plain = lay(embedded);
  EXPECT_EQ(ViewQuery::findText(plain, "Norvik \u00B7 Version & Logs"), nullptr);
  EXPECT_EQ(ViewQuery::findSymbol(plain, "xmark.circle.fill"), nullptr);
  // Only the scroll view sits in the stack: no background of its own.
  ASSERT_EQ(plain.node->kind, ViewKind::zstack);
  ASSERT_EQ(plain.children.size(), 1u);
  EXPECT_EQ(plain.children[0].node->kind, ViewKind::scroll);

  int closed = 0;
  const auto sheet = make(TarnLanguage::en, {}, [&closed] { ++closed; });
  const LayoutNode tree = lay(sheet);
  // A sheet adds a second layer to the stack, where the embedded panel had the scroll view alone.
  EXPECT_EQ(tree.children.size(), 2u);
  EXPECT_NE(ViewQuery::findText(tree, "Norvik \u00B7 Version & Logs"), nullptr);
  const LayoutNode* close = ViewQuery::findSymbol(tree, "xmark.circle.fill");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->node->colorToken, "textSecondary");
  // Escape runs the onClose given to make, and one key press counts once.
  EXPECT_TRUE(ViewInteraction(tree).pressKey("escape"));
  EXPECT_EQ(closed, 1);
}

TEST_F(TarnVersionAndLogsViewTests, TheTitleAndBrandMarkFollowTheApplicationName) {
  const auto turkish = make(TarnLanguage::tr, {}, [] {});
  EXPECT_EQ(turkish->title(), "Norvik \u00B7 Sürüm & Loglar");
  // The panel was given "Norvik" while the identity is looked up here as "norvik", so letter case
  // makes no difference to the mark.
  EXPECT_EQ(turkish->brandMarkStyle(), TarnBrandMarkStyle::app(*TarnAppIdentity::resolve("norvik")));
  const auto unknown = make(
      TarnLanguage::en, {}, [] {}, nullptr, "Not A Suite App");
  EXPECT_EQ(unknown->brandMarkStyle(), TarnBrandMarkStyle::currentApp());
}

TEST_F(TarnVersionAndLogsViewTests, TheReleaseCardTakesTheBundlesRecordsElseTheFallback) {
  TarnReleaseLogRecord fallback;
  fallback.timestamp = "2025-12-01T09:00:00Z";
  fallback.app = "Norvik";
  fallback.toVersion = "0.9.0";
  fallback.toBuild = 90;
  fallback.summary = "Fallback summary";

  // No release log and no fallback: only the title and the empty text, in both languages.
  for (const auto& [language, emptyText] : std::vector<std::pair<TarnLanguage, std::string>>{
           {TarnLanguage::en, "No release log records found for this build."},
           {TarnLanguage::tr, "Bu derleme için sürüm geçmişi kaydı bulunamadı."}}) {
    const auto panel = make(language);
    panel->reloadAll();
    EXPECT_TRUE(panel->releases().empty());
    EXPECT_NE(ViewQuery::findText(lay(panel), emptyText), nullptr);
  }

  // Records of other applications only: the fallback list.
  const auto others = makeBundle(releaseLine("Pardane", "3.0.0", 300, "Other app"));
  // A log that holds records, but none for this application, still leads to the fallback.
  const auto panel = make(TarnLanguage::en, {fallback}, {}, others.get());
  panel->reloadAll();
  ASSERT_EQ(panel->releases().size(), 1u);
  EXPECT_EQ(panel->releases()[0].summary, "Fallback summary");

  // The application's own records, last line first, every one shown.
  const auto own =
      makeBundle(releaseLine("norvik", "2.4.0", 317, "Older", R"(["First detail","Second detail"])") + "\n" +
                 releaseLine("Pardane", "3.0.0", 300, "Other app") + "\n" + releaseLine("NORVIK", "2.4.1", 318, ""));
  // The names "norvik" and "NORVIK" both match the panel's "Norvik", so two of the three lines are
  // kept. Because there are matches, the fallback passed in is ignored, not appended.
  const auto mine = make(TarnLanguage::en, {fallback}, {}, own.get());
  mine->reloadAll();
  ASSERT_EQ(mine->releases().size(), 2u);
  EXPECT_EQ(mine->releases()[0].toVersion, "2.4.1");
  const LayoutNode tree = lay(mine);
  // The date belongs to build 318, whose month is 318 % 9 + 1 = 4; build 317 gets March.
  for (const char* text : {"v2.4.1", "Build 318 \u00B7 minor/Added", "v2.4.0", "Build 317 \u00B7 minor/Added", "Older",
                           "\u2022 First detail", "\u2022 Second detail", "2026-04-01"})
    EXPECT_NE(ViewQuery::findText(tree, text), nullptr) << text;
  EXPECT_EQ(ViewQuery::findText(tree, "Fallback summary"), nullptr);
  // The newer record has an empty summary and no details: its row holds only the header line.
  const LayoutNode* row = ViewQuery::findIdentifier(tree, mine->releases()[0].id());
  ASSERT_NE(row, nullptr);
  // Looking inside this row alone matters, because the summary card shows v2.4.1 too.
  EXPECT_EQ(ViewQuery::texts(*row),
            (std::vector<std::string>{"v2.4.1", "Build 318 \u00B7 minor/Added", mine->releases()[0].shortDate()}));
  EXPECT_EQ(ViewQuery::findText(tree, "v2.4.0")->node->colorToken, "accent");
}

TEST_F(TarnVersionAndLogsViewTests, TheTimeColumnTakesWhatFollowsTheT) {
  // The column takes what follows the T, cut to eight characters, so fractions and the Z fall
  // away. With no T the text is taken from its start: "2026-03-01 14:05:09" yields its first eight
  // characters, "2026-03-". Shorter or empty input comes back without padding.
  const std::vector<std::pair<std::string, std::string>> rows{{"2026-03-01T14:05:09.123Z", "14:05:09"},
                                                              {"14:05", "14:05"},
                                                              {"2026-03-01 14:05:09", "2026-03-"},
                                                              {"T1", "1"},
                                                              {"", ""}};
  for (const auto& [timestamp, expected] : rows)
    EXPECT_EQ(TarnVersionAndLogsView::timeColumnText(timestamp), expected) << timestamp;
}

TEST_F(TarnVersionAndLogsViewTests, TheFilterReplacesTheListAtOnceAndColoursFollowTheLevel) {
  logSeveralLevels();
  const auto panel = make();
  panel->reloadAll();
  LayoutNode tree = lay(panel);
  const auto options = panel->levelOptions();
  ASSERT_EQ(options.size(), 4u);
  EXPECT_EQ(options[0].title, "All");
  EXPECT_EQ(options[1].title, "INFO+");
  EXPECT_EQ(options[2].title, "WARN+");
  EXPECT_EQ(options[3].title, "ERROR");
  const LayoutNode* filter = ViewQuery::findIdentifier(tree, "levelFilter");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->frame.width(), 230);

  // No reloadAll follows the press: changing the level updates the entries by itself, so five
  // lines become three.
  ASSERT_TRUE(strevio::test::pressAt(tree, ViewQuery::findButton(tree, "WARN+")));
  EXPECT_EQ(panel->selectedMinLevel(), TarnLogLevel::warn);
  EXPECT_EQ(shownMessages(panel), (std::vector<std::string>{"error two", "error one", "warn one"}));
  tree = lay(panel);
  // Lookups match the whole text, so "WARN" finds a row's level label and "WARN+" the filter
  // segment.
  EXPECT_EQ(ViewQuery::findText(tree, "WARN")->node->colorToken, "warning");
  EXPECT_EQ(ViewQuery::findText(tree, "WARN+")->node->colorToken, "textPrimary");  // the selected segment
  EXPECT_EQ(ViewQuery::findText(tree, "ERROR")->node->colorToken, "textSecondary");
  EXPECT_EQ(ViewQuery::findText(tree, "[net]")->node->colorToken, "accent");

  // "All" stands for the lowest level, debug, and brings back the two lines that the warn filter
  // had dropped, so filtering loses nothing.
  ASSERT_TRUE(strevio::test::pressAt(tree, ViewQuery::findButton(tree, "All")));
  EXPECT_EQ(panel->entries().size(), 5u);
  tree = lay(panel);
  EXPECT_EQ(ViewQuery::findText(tree, "DEBUG")->node->colorToken, "textMuted");
  EXPECT_EQ(ViewQuery::findText(tree, "INFO")->node->colorToken, "success");

  // Turkish names the first option.
  EXPECT_EQ(make(TarnLanguage::tr)->levelOptions()[0].title, "Tümü");
}

// The four segments share the filter's width equally, whichever is selected: none is squeezed out of sight.
TEST_F(TarnVersionAndLogsViewTests, EveryFilterSegmentShowsAtAnEqualWidth) {
  const auto panel = make();
  panel->reloadAll();
  for (const TarnLogLevel selected : {TarnLogLevel::debug, TarnLogLevel::warn}) {
    panel->selectMinLevel(selected);
    const LayoutNode tree = lay(panel);
    const LayoutNode* first = ViewQuery::findButton(tree, "All");
    ASSERT_NE(first, nullptr);
    // A quarter of the filter's 230 points is 57.5, so 40 leaves room for padding but fails if the
    // segment is squeezed.
    EXPECT_GT(first->frame.width(), 40);
    for (const char* title : {"INFO+", "WARN+", "ERROR"}) {
      const LayoutNode* segment = ViewQuery::findButton(tree, title);
      ASSERT_NE(segment, nullptr) << title;
      EXPECT_DOUBLE_EQ(segment->frame.width(), first->frame.width()) << title;
      // Starting at or beyond the first segment's right edge rules out an overlap with it.
      EXPECT_GE(segment->frame.minX(), first->frame.maxX()) << title;
    }
  }
}

TEST_F(TarnVersionAndLogsViewTests, TheLogTitleKeepsItsLineBesideOrAboveTheControls) {
  const auto panel = make(TarnLanguage::tr);
  panel->reloadAll();
  // 1000 points hold the title and the controls side by side; 620 are too few, and the controls
  // drop below.
  for (const double width : {1000.0, 620.0}) {
    const LayoutNode tree = ViewLayout(measurer_).layout(panel->body(), {width, 3000});
    const LayoutNode* title = ViewQuery::findText(tree, "Uygulama Çalışma Logları");
    const LayoutNode* filter = ViewQuery::findButton(tree, "Tümü");
    const LayoutNode* clear = ViewQuery::findButton(tree, "Temizle");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(title->lines.size(), 1u) << width;
    EXPECT_FALSE(ViewQuery::isTruncated(*title)) << width;
    EXPECT_LE(clear->frame.maxX(), width) << width;  // every control inside the panel
    // Both cases compare edges: a filter that begins above the title's bottom shares its row, one
    // that begins at or below it stands underneath.
    if (width == 1000)
      EXPECT_LT(filter->frame.minY(), title->frame.maxY());  // one row
    else
      EXPECT_GE(filter->frame.minY(), title->frame.maxY());  // the controls below the title
  }
}

TEST_F(TarnVersionAndLogsViewTests, RefreshReadsTheEntriesAgainButNotTheReleases) {
  const auto panel = make();
  panel->reloadAll();
  EXPECT_TRUE(panel->entries().empty());
  // Logged after the reload, so the panel's list is out of date until refreshEntries runs.
  logger_->log(TarnLogLevel::info, "ui", "later");
  const LayoutNode tree = lay(panel);
  const LayoutNode* refresh = ViewQuery::findSymbol(tree, "arrow.clockwise");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(ViewInteraction(tree).tooltipAt(refresh->frame.origin), "Refresh logs");
  panel->refreshEntries();
  EXPECT_EQ(shownMessages(panel), std::vector<std::string>{"later"});
}

TEST_F(TarnVersionAndLogsViewTests, CopyPutsTheSelectedLevelsOldestFirstAndKeepsTheCopiedLabel) {
  logSeveralLevels();
  // Something of another type is left on the pasteboard first; a copy must replace the whole
  // contents, so this has to be gone afterwards.
  pasteboard_->setData("public.png", "stale");
  const auto panel = make();
  panel->reloadAll();
  panel->selectMinLevel(TarnLogLevel::error);
  LayoutNode tree = lay(panel);
  const LayoutNode* copy = ViewQuery::findButton(tree, "Copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(strevio::test::pressAt(tree, copy));
  EXPECT_TRUE(panel->copiedToast());
  const std::optional<std::string> copied = pasteboard_->data("public.utf8-plain-text");
  ASSERT_TRUE(copied);
  // The panel copies the logger's own export for the selected level, not the rows as they are
  // drawn.
  EXPECT_EQ(*copied, logger_->exportPlainText(250, TarnLogLevel::error));
  EXPECT_NE(copied->find("error one"), std::string::npos);
  // Oldest first, the reverse of the order on screen, where "error two" leads.
  EXPECT_LT(copied->find("error one"), copied->find("error two"));
  EXPECT_EQ(copied->find("warn one"), std::string::npos);
  EXPECT_FALSE(pasteboard_->data("public.png"));
  tree = lay(panel);
  EXPECT_NE(ViewQuery::findButton(tree, "Copied"), nullptr);
  EXPECT_EQ(ViewQuery::findButton(tree, "Copy"), nullptr);

  // Nothing matching still copies (an empty text) and says so.
  logger_->clear();
  const auto empty = make(TarnLanguage::tr);
  empty->copyLogs();
  EXPECT_EQ(pasteboard_->data("public.utf8-plain-text"), std::optional<std::string>(""));
  EXPECT_NE(ViewQuery::findButton(lay(empty), "Kopyalandı"), nullptr);
}

TEST_F(TarnVersionAndLogsViewTests, ACopyThePasteboardRefusedKeepsTheCopyLabel) {
  // setString reports failure, and the panel has to heed it: the Copied label depends on the
  // returned value, not on the attempt.
  struct RefusingPasteboard final : platform::Pasteboard {
    std::optional<std::string> data(std::string_view) const override { return std::nullopt; }
    std::optional<platform::GraphicsImage> image() const override { return std::nullopt; }
    bool setString(std::string_view) override { return false; }
  };
  // Swapped before make, which is where the panel is handed its pasteboard.
  panelPasteboard_ = std::make_shared<RefusingPasteboard>();
  logSeveralLevels();
  const auto panel = make();
  panel->reloadAll();
  LayoutNode tree = lay(panel);
  ASSERT_TRUE(strevio::test::pressAt(tree, ViewQuery::findButton(tree, "Copy")));
  EXPECT_FALSE(panel->copiedToast());
  tree = lay(panel);
  EXPECT_NE(ViewQuery::findButton(tree, "Copy"), nullptr);
  EXPECT_EQ(ViewQuery::findButton(tree, "Copied"), nullptr);
}

TEST_F(TarnVersionAndLogsViewTests, ClearEmptiesTheListAndKeepsTheFileName) {
  logSeveralLevels();
  const auto panel = make();
  panel->reloadAll();
  const std::string fileName = panel->logFileName();
  LayoutNode tree = lay(panel);
  ASSERT_TRUE(strevio::test::pressAt(tree, ViewQuery::findButton(tree, "Clear")));
  // The press updates the panel's own list as well, with no reload in between.
  EXPECT_TRUE(panel->entries().empty());
  tree = lay(panel);
  EXPECT_NE(ViewQuery::findText(tree, "No runtime log entries match the filter yet."), nullptr);
  EXPECT_NE(ViewQuery::findText(tree, fileName), nullptr);
  for (const auto& [label, symbol] : std::vector<std::pair<std::string, std::string>>{
           {"Copy", "doc.on.doc"}, {"Folder", "folder"}, {"Clear", "trash"}}) {
    const LayoutNode* button = ViewQuery::findButton(tree, label);
    ASSERT_NE(button, nullptr) << label;
    // Searching inside the button, not the whole tree, ties each symbol to its label.
    EXPECT_NE(ViewQuery::findSymbol(*button, symbol), nullptr) << label;
  }
}

TEST_F(TarnVersionAndLogsViewTests, EverySymbolOfThePanelIsDrawn) {
  // An onClose is passed so that the sheet's close symbol is among those checked.
  const LayoutNode tree = lay(make(TarnLanguage::en, {}, [] {}));
  const auto symbols = ViewQuery::findAll(tree, [](const LayoutNode& node) { return !node.node->symbolName.empty(); });
  // Guards the loop below: with no symbols found it would pass without checking anything.
  EXPECT_GE(symbols.size(), 8u);
  for (const LayoutNode* symbol : symbols)
    EXPECT_TRUE(SymbolGlyphs::isKnown(symbol->node->symbolName)) << symbol->node->symbolName;
}

TEST_F(TarnVersionAndLogsViewTests, ButtonActionsOutliveNoPanel) {
  logSeveralLevels();
  auto panel = make();
  panel->reloadAll();
  const LayoutNode tree = lay(panel);
  // The weak pointer shows that the laid-out tree holds no owning reference to the panel; if a
  // button action kept one, the panel would live on with the tree.
  std::weak_ptr<TarnVersionAndLogsView> gone = panel;
  panel.reset();
  // The tree outlives its panel; its buttons then do nothing: the log keeps its lines and nothing is copied.
  ASSERT_TRUE(gone.expired());
  for (const char* label : {"Clear", "Copy", "Refresh logs"}) {
    SCOPED_TRACE(label);
    const LayoutNode* button = ViewQuery::findButton(tree, label);
    // The refresh button has no title to find, so the second search goes by its help text.
    if (!button) button = ViewQuery::find(tree, [&](const LayoutNode& n) {
      return n.node->kind == ViewKind::button && n.node->help == label;
    });
    // The press still lands and reports true; what is gone is the panel its action would have
    // worked on.
    EXPECT_TRUE(strevio::test::pressAt(tree, button));
  }
  // Ten is above the five logged lines, so the limit can't hide a loss.
  EXPECT_EQ(logger_->recentEntries(10, TarnLogLevel::debug).size(), 5u);
  EXPECT_FALSE(pasteboard_->data("public.utf8-plain-text"));
}

}  // namespace
}  // namespace tarn
