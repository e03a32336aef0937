/*
 * Checks which quick action chips the strip offers, how they look and what a tap on them does,
 * with a fake port in place of the real applications. A test first sets the port and the live data
 * on a Fixture, then builds a strip from it, reads the strip's chips or lays out its body, and
 * taps. Taps go one of two ways: headless chips run a command through the port and report its
 * result once the task ends, while direct chips leave an envelope and then wake or open the
 * target. The fake port records these calls and the fixture collects the feedback lines, so both
 * can be compared afterwards.
 */
#include "TarnKit/Design/TarnSuiteQuickActionsStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/TarnKit/Design/FakeSuiteActionPort.h"
#include "tests/TarnKit/Design/SuiteViewTesting.h"
#include "tests/Support/ViewPressing.h"

namespace tarn {
namespace {

// Texts are looked up with a home, defaults and catalogs of the test's own.
class TarnSuiteQuickActionsStripTests : public strevio::test::LocalizedTextTest {};

using namespace platform::ui;
using strevio::test::serveMainQueueUntil;
using test::FakeSuiteActionPort;
using Chip = TarnSuiteQuickActionsStrip::Chip;

// The strip gets the same port object that the fixture holds, so a test can set up the fake and
// later read what the strip did to it.
struct Fixture {
  std::shared_ptr<FakeSuiteActionPort> port = std::make_shared<FakeSuiteActionPort>();
  std::vector<std::string> feedback;
  std::optional<TarnVirtualMemorySummary> vm;
  std::optional<QuarnelLiveStatus> quarnel;

  // The three applications other than strevio start out installed, and none is marked as running
  // here. Tests that need less clear or replace the set.
  Fixture() {
    for (TarnSuiteApp app : {TarnSuiteApp::norvik, TarnSuiteApp::quarnel, TarnSuiteApp::pardane})
      port->installed.insert(app);
  }
  // Passes vm and quarnel as they are at the time of the call, so a test fills them in first. The
  // feedback function captures this, so the fixture must outlive the strip and its pending tasks.
  TarnSuiteQuickActionsStrip strip(bool compact = false, TarnLanguage language = TarnLanguage::en,
                                   TarnSuiteApp current = TarnSuiteApp::strevio, bool withFeedback = true) {
    // Stays an empty function when withFeedback is false, which is how a strip without a listener
    // is tested.
    std::function<void(const std::string&)> report;
    if (withFeedback) report = [this](const std::string& line) { feedback.push_back(line); };
    return TarnSuiteQuickActionsStrip(current, vm, quarnel, language, compact, report, port);
  }
};

// Keeps the order of the chips, so comparing the result checks their sequence as well as their
// presence.
std::vector<int> numbers(const std::vector<Chip>& chips) {
  std::vector<int> result;
  for (const Chip& chip : chips) result.push_back(chip.number);
  return result;
}

TEST_F(TarnSuiteQuickActionsStripTests, GroupsShowForOtherAvailableApplications) {
  // An application counts as available through its installed copy or through its command line
  // tool, so the two sets are given separately.
  struct Case {
    TarnSuiteApp current;
    std::set<TarnSuiteApp> cli, installed;
    bool compact;
    std::vector<int> chips;
  };
  const std::set<TarnSuiteApp> all{TarnSuiteApp::norvik, TarnSuiteApp::quarnel, TarnSuiteApp::pardane};
  // Numbers 1 to 3 belong to norvik, 4 to 7 to quarnel, and 8 and 9 to pardane. The group of the
  // current application is left out, so norvik as current leaves 4 to 9. The compact form also
  // drops 3, 7 and 9, the chips that bring their target to the front. Number 2 is missing
  // throughout because these fixtures have no frozen applications to thaw.
  const std::vector<Case> cases = {
      {TarnSuiteApp::strevio, {}, all, false, {1, 3, 4, 5, 6, 7, 8, 9}},
      {TarnSuiteApp::strevio, {}, all, true, {1, 4, 5, 6, 8}},
      {TarnSuiteApp::norvik, {}, all, false, {4, 5, 6, 7, 8, 9}},
      {TarnSuiteApp::strevio, {TarnSuiteApp::quarnel}, {}, false, {4, 5, 6, 7}},
      {TarnSuiteApp::pardane, {}, {TarnSuiteApp::pardane}, false, {}},
      {TarnSuiteApp::strevio, {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.port->installed = c.installed;
    f.port->withCLI = c.cli;
    const auto strip = f.strip(c.compact, TarnLanguage::en, c.current);
    EXPECT_EQ(numbers(strip.chips()), c.chips);
    EXPECT_EQ(strip.isAvailable(), !c.chips.empty());
    const LayoutNode laid = test::layOut(strip.body(), {1400, 100});
    if (c.chips.empty()) {
      // Nothing at all: no bar, no background, no space.
      EXPECT_EQ(laid.frame.size, (platform::Size{0, 0}));
      EXPECT_TRUE(ViewQuery::texts(laid).empty());
    } else {
      // The chips are the only buttons in the strip, so the two counts must agree.
      EXPECT_EQ(ViewQuery::findAll(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; }).size(),
                c.chips.size());
    }
  }
}

TEST_F(TarnSuiteQuickActionsStripTests, ChipsCarryTheirTextsSymbolsAndTints) {
  Fixture f;
  TarnVirtualMemorySummary vm;
  // A count above zero is what makes the thaw chip appear, and it is shown in the title as "(3)".
  vm.frozenAppCount = 3;
  f.vm = vm;
  QuarnelLiveStatus q;
  // A problem count of 2 adds "(2)" to the kill chip's title and makes that chip emphasized.
  q.problematicCount = 2;
  f.quarnel = q;
  struct Expect {
    const char *en, *tr, *symbol, *token, *helpEN, *helpTR;
  };
  // Rows stand in chip order, so row i describes the chip numbered i + 1. This holds only while
  // the thaw chip is present.
  const std::vector<Expect> expected = {
      {"Smart RAM Offload", "Akıllı RAM Aç", "bolt.fill", "accentViolet",
       "Trigger Norvik smart memory offload in the background",
       "Arka planda Norvik akıllı bellek rahatlatmayı çalıştır"},
      {"Thaw Apps (3)", "Donukları Uyandır (3)", "sun.max.fill", "warning", "Resume all apps frozen by Norvik",
       "Norvik tarafından dondurulan tüm uygulamaları uyandır"},
      {"Virtual Disk Lab", "Sanal Disk Lab", "externaldrive.badge.timemachine", "accentViolet",
       "Open Norvik Virtual Disk & mmap Pool Lab", "Norvik Sanal Disk ve Bellek Havuzu Laboratuvarını aç"},
      {"Kill Frozen (2)", "Donmuşları Öldür (2)", "xmark.octagon.fill", "danger",
       "Terminate unresponsive or frozen apps via Quarnel", "Yanıt vermeyen/donmuş uygulamaları Quarnel ile sonlandır"},
      {"Target Window", "Pencere Hedefle", "scope", "suiteRose",
       "Activate Quarnel crosshair to click-kill any frozen window",
       "Herhangi bir donmuş pencereyi tıklayıp öldürmek için Quarnel nişangahını aç"},
      {"Quick Kill HUD", "Hızlı Öldür HUD", "bolt.circle.fill", "suiteRose", "Toggle Quarnel floating Quick Kill HUD",
       "Quarnel yüzen Hızlı Öldürme panelini aç/kapat"},
      {"24h Usage", "24s Analiz", "chart.bar.xaxis", "suiteRose", "Open Quarnel 24h CPU / RAM / Disk analytics",
       "Quarnel 24 saatlik CPU / RAM / Disk analizini aç"},
      {"Pardane HUD", "Pardane HUD", "rectangle.inset.topright.filled", "accentCyan",
       "Show or hide the Pardane floating desktop telemetry HUD", "Pardane masaüstü yüzen sensör HUD'unu aç/kapat"},
      {"Thermals & Fan", "Sıcaklık & Fan", "thermometer.medium", "accentCyan",
       "Open Pardane live thermal sensors, fan RPM & power view",
       "Pardane canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç"},
  };
  const auto english = f.strip().chips();
  const auto turkish = f.strip(false, TarnLanguage::tr).chips();
  // Asserted because the loop below indexes both lists up to 8.
  ASSERT_EQ(english.size(), 9u);
  ASSERT_EQ(turkish.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(expected[i].en);
    EXPECT_EQ(english[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(english[i].title, expected[i].en);
    EXPECT_EQ(turkish[i].title, expected[i].tr);
    EXPECT_EQ(english[i].symbol, expected[i].symbol);
    EXPECT_EQ(english[i].tint.token, expected[i].token);
    EXPECT_EQ(english[i].helpText, expected[i].helpEN);
    EXPECT_EQ(turkish[i].helpText, expected[i].helpTR);
    EXPECT_EQ(english[i].emphasized, i == 3);
    // Chips 1, 2 and 4 run without opening their application. The other six go to the application
    // itself, and of those 3, 7 and 9 bring it to the front.
    EXPECT_EQ(english[i].headless, i == 0 || i == 1 || i == 3);
    EXPECT_EQ(english[i].bringToFront, i == 2 || i == 6 || i == 8);
  }
  // The token checked above is only a name, so the actual colour is compared too, once for each
  // application's tint.
  EXPECT_EQ(english[4].tint.color, TarnSuiteColors::rose);
  EXPECT_EQ(english[0].tint.color, TarnSuiteColors::violet);
  EXPECT_EQ(english[7].tint.color, TarnSuiteColors::cyan);

  // Without live data: no thaw chip, and the kill chip is plain.
  for (int64_t frozen : {int64_t{0}, int64_t{-2}}) {
    // A negative count is treated like zero. The status object is present but left at its
    // defaults, so the kill chip gets neither a number nor emphasis.
    Fixture g;
    TarnVirtualMemorySummary none;
    none.frozenAppCount = frozen;
    g.vm = none;
    QuarnelLiveStatus calm;
    g.quarnel = calm;
    const auto chips = g.strip().chips();
    EXPECT_EQ(numbers(chips), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}));
    // With the thaw chip gone, the kill chip moves from index 3 to index 2 but keeps its number 4.
    EXPECT_EQ(chips[2].title, "Kill Frozen");
    EXPECT_FALSE(chips[2].emphasized);
  }
  // Here both optionals are empty, and the plain title must come out as it does for a status
  // without problems.
  Fixture g;
  EXPECT_EQ(g.strip(false, TarnLanguage::tr).chips()[2].title, "Donmuşları Öldür");
}

TEST_F(TarnSuiteQuickActionsStripTests, StudioBarAndCompactRowLook) {
  Fixture f;
  QuarnelLiveStatus q;
  // Makes the kill chip emphasized, so its look can be compared with that of a plain chip in the
  // same layout.
  q.problematicCount = 2;
  f.quarnel = q;
  {
    const LayoutNode laid = test::layOut(f.strip().body(), {1400, 100});
    const LayoutNode* header = ViewQuery::findText(laid, "Suite Actions");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->font, ViewFont::system(10.5, 700));
    EXPECT_EQ(header->foreground, TarnGlassTokens::textMuted);
    const LayoutNode* grid = ViewQuery::findSymbol(laid, "square.grid.2x2.fill");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->font, ViewFont::system(10));
    // The bar's background is surface1 behind the whole strip.
    ASSERT_EQ(laid.node->kind, ViewKind::background);
    EXPECT_EQ(laid.children[1].node->shape.fill, TarnGlassTokens::surface1);
    // Title: 11-point semibold; the chip padded 10 across and 5 down.
    const LayoutNode* title = ViewQuery::findText(laid, "Target Window");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font, ViewFont::system(11, 600));
    const LayoutNode* button = ViewQuery::findButton(laid, "Target Window");
    // Searched inside the button, so that only this chip's own symbol can match.
    const LayoutNode* symbol = ViewQuery::findSymbol(*button, "scope");
    EXPECT_EQ(symbol->font, ViewFont::system(10.5, 600));
    // The text size of 11 plus 5 of padding above and below gives 21, which is also the chip
    // height used in the bar's height further down.
    EXPECT_EQ(button->frame.height(), 11 + 10);
    // Symbol 10.5, gap 5, 13 characters at 5.5 each and 10 of padding on either side: 10.5 + 5 +
    // 71.5 + 20 = 107.
    EXPECT_EQ(button->frame.width(), 10.5 + 5 + 13 * 5.5 + 20);
    // The strip starts 14 in and 7 down.
    const LayoutNode* first = ViewQuery::findSymbol(laid, "square.grid.2x2.fill");
    EXPECT_EQ(first->frame.minX(), 14);
    // The 21-point chip is the tallest item, so with 7 above and below the bar is 35 high.
    EXPECT_EQ(laid.frame.height(), 7 + 21 + 7);
    // Emphasized kill chip: white on danger, fill 0.3 and stroke 0.65; others 0.14 and 0.32 in their tint.
    const LayoutNode* kill = ViewQuery::findButton(laid, "Kill Frozen (2)");
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(ViewQuery::findText(*kill, "Kill Frozen (2)")->foreground, platform::GraphicsColor::rgb(1, 1, 1));
    const auto shapes = ViewQuery::findAll(*kill, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
    // The fill shape comes first and the outline second. The alpha checks rely on that order, and
    // the size is asserted before indexing.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_DOUBLE_EQ(shapes[0]->node->shape.fill->alpha, 0.3);
    EXPECT_DOUBLE_EQ(shapes[1]->node->shape.stroke->alpha, 0.65);
    EXPECT_EQ(shapes[0]->node->colorToken, "danger");
    const auto plain = ViewQuery::findAll(*button, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
    EXPECT_DOUBLE_EQ(plain[0]->node->shape.fill->alpha, 0.14);
    EXPECT_DOUBLE_EQ(plain[1]->node->shape.stroke->alpha, 0.32);
    EXPECT_EQ(ViewQuery::findText(*button, "Target Window")->foreground, TarnSuiteColors::rose);
    // Hovering over the middle of the chip must give its help text, which ties the tooltip to the
    // laid-out area.
    EXPECT_EQ(ViewInteraction(laid).tooltipAt({button->frame.midX(), button->frame.midY()}),
              "Activate Quarnel crosshair to click-kill any frozen window");
  }
  {
    // The compact row has no heading and no bar behind it, and its text, symbol and padding are
    // smaller.
    const LayoutNode laid = test::layOut(f.strip(true).body(), {1400, 100});
    EXPECT_EQ(ViewQuery::findText(laid, "Suite Actions"), nullptr);
    EXPECT_NE(laid.node->kind, ViewKind::background);
    const LayoutNode* button = ViewQuery::findButton(laid, "Target Window");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ViewQuery::findText(*button, "Target Window")->font, ViewFont::system(10, 600));
    EXPECT_EQ(ViewQuery::findSymbol(*button, "scope")->font, ViewFont::system(9.5, 600));
    // Text size 10 plus 4 above and below, so 18 against 21 in the full bar.
    EXPECT_EQ(button->frame.height(), 10 + 8);
    const LayoutNode* first = ViewQuery::findButton(laid, "Smart RAM Offload");
    EXPECT_EQ(first->frame.minX(), 2);
  }
}

TEST_F(TarnSuiteQuickActionsStripTests, HeadlessChipsReportTheBusResult) {
  // summary is what the port answers and reported is the line the user should see.
  struct Case {
    int number;
    TarnLanguage language;
    bool succeeded;
    std::string summary;
    std::string reported;
  };
  // An empty summary falls back to a localized line, which depends on the chip on success and on
  // the target application on failure. A summary with text is passed on unchanged in both
  // outcomes, as with "thawed 3" and "quarnel-cli: exit 3".
  const std::vector<Case> cases = {
      {1, TarnLanguage::en, true, "", "Sent Smart RAM Offload to Norvik"},
      {1, TarnLanguage::tr, true, "", "Norvik Akıllı RAM Açma tetiklendi"},
      {2, TarnLanguage::en, true, "", "Sent Thaw All command to Norvik"},
      {2, TarnLanguage::tr, true, "", "Norvik tüm donukları uyandırma komutu gönderildi"},
      {4, TarnLanguage::en, true, "", "Sent Kill All Frozen command to Quarnel"},
      {4, TarnLanguage::tr, true, "", "Quarnel'e donmuş uygulamaları öldürme komutu gönderildi"},
      {1, TarnLanguage::en, false, "", "Norvik CLI is unavailable"},
      {4, TarnLanguage::tr, false, "", "Quarnel CLI bulunamadı"},
      {4, TarnLanguage::en, false, "quarnel-cli: exit 3", "quarnel-cli: exit 3"},
      {2, TarnLanguage::en, true, "thawed 3", "thawed 3"},
  };
  for (const Case& c : cases) {
    Fixture f;
    TarnVirtualMemorySummary vm;
    // One frozen application is enough for chip 2 to exist. The cases for chips 1 and 4 do not
    // depend on it.
    vm.frozenAppCount = 1;
    f.vm = vm;
    f.port->result.succeeded = c.succeeded;
    f.port->result.summary = c.summary;
    const auto strip = f.strip(false, c.language);
    // Kept in a variable because the iterator found next points into this vector.
    const auto chips = strip.chips();
    const auto chip = std::find_if(chips.begin(), chips.end(), [&](const Chip& ch) { return ch.number == c.number; });
    ASSERT_NE(chip, chips.end());
    platform::MainTask task = strip.tap(*chip);
    // The report arrives with the end of the task, so the main queue has to be served until then.
    // Reading the feedback earlier could find it empty.
    ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(f.feedback, std::vector<std::string>{c.reported}) << c.number;
    const auto runs = f.port->executions();
    ASSERT_EQ(runs.size(), 1u);
    // The command is addressed from the current application to the chip's target, with no process,
    // name or payload, so it applies to the target as a whole.
    EXPECT_EQ(runs[0].kind, chip->kind);
    EXPECT_EQ(runs[0].from, TarnSuiteApp::strevio);
    EXPECT_EQ(runs[0].to, chip->target);
    EXPECT_FALSE(runs[0].targetPID || runs[0].targetName || runs[0].payload);
    // A headless run must neither start the target nor bring it forward.
    EXPECT_FALSE(runs[0].launchIfNeeded || runs[0].bringToFront);
    EXPECT_TRUE(runs[0].extraDirectories.empty());
    EXPECT_EQ(runs[0].timeoutSeconds, 45);
    // The headless way leaves no envelope, so the same command cannot reach the target twice.
    EXPECT_TRUE(f.port->envelopes().empty());
  }
}

TEST_F(TarnSuiteQuickActionsStripTests, DirectChipsWakeOrStartTheirTarget) {
  // running selects between waking and opening the target, and bringsForward says whether the
  // target should end up in front.
  struct Case {
    int number;
    bool running;
    TarnSuiteCommandKind kind;
    TarnSuiteApp target;
    bool bringsForward;
    std::string reported;
  };
  using K = TarnSuiteCommandKind;
  // The cases cover the six direct chips, and each of the two ways has targets that come forward
  // and targets that stay behind.
  const std::vector<Case> cases = {
      {3, true, K::norvikOpenDiskLab, TarnSuiteApp::norvik, true, "Opening Norvik Virtual Disk Lab"},
      {5, true, K::quarnelOpenCrosshair, TarnSuiteApp::quarnel, false, "Quarnel window targeter activated"},
      {6, false, K::quarnelToggleQuickHUD, TarnSuiteApp::quarnel, false, "Toggled Quarnel Quick HUD"},
      {7, true, K::quarnelOpenAnalytics24h, TarnSuiteApp::quarnel, true, "Opening Quarnel 24h Analytics"},
      {8, false, K::pardaneToggleHUD, TarnSuiteApp::pardane, false, "Toggled Pardane Floating HUD"},
      {9, false, K::pardaneOpenThermalsPower, TarnSuiteApp::pardane, true, "Opening Pardane Thermals & Power"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Fixture f;
    // Set before the press, since the strip asks the port about it while handling the tap.
    if (c.running) f.port->running.insert(c.target);
    const auto strip = f.strip();
    const LayoutNode laid = test::layOut(strip.body(), {1400, 100});
    const auto chips = strip.chips();
    const auto chip = std::find_if(chips.begin(), chips.end(), [&](const Chip& ch) { return ch.number == c.number; });
    ASSERT_NE(chip, chips.end());
    const LayoutNode* button = ViewQuery::findButton(laid, chip->title);
    ASSERT_NE(button, nullptr);
    // Goes through the laid-out button rather than calling tap, so the link between the button and
    // its chip is tested as well.
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    // Read without serving the main queue, so a direct chip has to report before the press
    // returns.
    EXPECT_EQ(f.feedback, std::vector<std::string>{c.reported});
    EXPECT_TRUE(f.port->executions().empty());
    const auto envelopes = f.port->envelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    // The envelope is left in both ways, whether the target is already running or has yet to be
    // opened.
    EXPECT_EQ(envelopes[0].kind, c.kind);
    EXPECT_EQ(envelopes[0].sourceApp, TarnSuiteApp::strevio);
    EXPECT_EQ(envelopes[0].targetApp, c.target);
    // Asked once, whatever happens next.
    EXPECT_EQ(f.port->runningProbes(), 1);
    if (c.running) {
      // A running target is notified. It is launched as well only if it should come forward, so
      // chip 5 notifies quarnel without a launch while chip 7 does both.
      EXPECT_EQ(f.port->notifications(), std::vector<TarnSuiteApp>{c.target});
      EXPECT_EQ(f.port->launches(),
                c.bringsForward ? std::vector<TarnSuiteApp>{c.target} : std::vector<TarnSuiteApp>{});
      EXPECT_TRUE(f.port->opens().empty());
    } else {
      // A target that is not running gets no notification. It is opened from its path, and the
      // flag decides whether it opens in front.
      EXPECT_TRUE(f.port->notifications().empty());
      EXPECT_TRUE(f.port->launches().empty());
      const std::string path = "/Applications/" + std::string(TarnSuiteApps::rawValue(c.target)) + ".app";
      EXPECT_EQ(f.port->opens(), (std::vector<FakeSuiteActionPort::Open>{{path, c.bringsForward}}));
    }
  }
}

TEST_F(TarnSuiteQuickActionsStripTests, DirectChipFailuresSayTheTargetIsNotInstalled) {
  // The tool alone keeps the group, but a direct chip then has nothing to wake or start.
  {
    Fixture f;
    f.port->installed.clear();
    f.port->withCLI = {TarnSuiteApp::quarnel};
    const auto strip = f.strip(false, TarnLanguage::tr);
    const auto chips = strip.chips();
    // Chip 5 is therefore at index 1, the first direct chip of the group.
    ASSERT_EQ(numbers(chips), (std::vector<int>{4, 5, 6, 7}));
    (void)strip.tap(chips[1]);
    EXPECT_EQ(f.feedback, std::vector<std::string>{"Quarnel kurulu değil"});
    // The tap stops before leaving an envelope, so no command stays behind for an application that
    // is not there.
    EXPECT_TRUE(f.port->envelopes().empty());
  }
  {
    // The folder cannot be written: reported as not installed although it is.
    Fixture f;
    // Index 1 is now chip 3, because without live data chip 2 is absent. Its target norvik is
    // installed, so the tap gets as far as writing the envelope.
    f.port->enqueueSucceeds = false;
    const auto strip = f.strip();
    (void)strip.tap(strip.chips()[1]);
    EXPECT_EQ(f.feedback, std::vector<std::string>{"Norvik is not installed"});
    // Without an envelope the target would have nothing to act on, so it is not opened.
    EXPECT_TRUE(f.port->opens().empty());
  }
  {
    // The installed copy vanished between the two look-ups: the envelope stays, the report is a failure.
    Fixture f;
    // The last chip is number 9 and pardane is not running, so the tap needs the path in order to
    // open it.
    f.port->installedPathMissing = true;
    const auto strip = f.strip();
    (void)strip.tap(strip.chips().back());
    EXPECT_EQ(f.feedback, std::vector<std::string>{"Pardane is not installed"});
    EXPECT_EQ(f.port->envelopes().size(), 1u);
  }
  {
    // Without a feedback function every chip still acts.
    Fixture f;
    // With pardane running and the other two not, the loop takes both the waking and the opening
    // way.
    f.port->running.insert(TarnSuiteApp::pardane);
    const auto strip = f.strip(false, TarnLanguage::en, TarnSuiteApp::strevio, false);
    for (const Chip& chip : strip.chips()) {
      platform::MainTask task = strip.tap(chip);
      // Direct chips return a task too, and it must also finish.
      ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }));
    }
    // Eight chips are tapped: 1 and 4 are headless and give the two executions, while 3 and 5 to 9
    // give the six envelopes.
    EXPECT_EQ(f.port->executions().size(), 2u);
    EXPECT_EQ(f.port->envelopes().size(), 6u);
    EXPECT_TRUE(f.feedback.empty());
  }
}

TEST_F(TarnSuiteQuickActionsStripTests, ArabicRightToLeftMirrorsTheRow) {
  Fixture f;
  const auto strip = f.strip(false, TarnLanguage::ar);
  // The direction is passed to the layout apart from the language, so both have to be set here.
  const LayoutNode laid = test::layOut(strip.body(), {1400, 100}, LayoutDirection::rightToLeft);
  const LayoutNode* header = ViewQuery::findSymbol(laid, "square.grid.2x2.fill");
  const LayoutNode* offload = ViewQuery::findSymbol(laid, "bolt.fill");
  ASSERT_NE(header, nullptr);
  ASSERT_NE(offload, nullptr);
  // Read from the right, the heading comes first, so it must lie further right than the first
  // chip. Both are found by symbol, which does not depend on the translated texts.
  EXPECT_GT(header->frame.minX(), offload->frame.minX());
}

}  // namespace
}  // namespace tarn
