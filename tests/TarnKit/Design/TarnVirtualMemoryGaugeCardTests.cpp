/*
 * Checks a card that turns a memory summary into title badges, two gauges, four tiles and a row of
 * actions. The tests start from an idle or a busy summary, change the few fields that matter, and
 * compare the card's computed values with literals and often with the laid-out tree as well.
 * Commands go to a fake port that records what was run, stored, notified, launched or opened.
 * Offload and thaw finish asynchronously, so the main queue must be served before their results
 * are read, while opening the Disk Lab gives its outcome at once.
 */
#include "TarnKit/Design/TarnVirtualMemoryGaugeCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/UI/ViewInteraction.h"
#include "TarnKit/Design/TarnCapsuleBar.h"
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
class TarnVirtualMemoryGaugeCardTests : public strevio::test::LocalizedTextTest {};

using namespace platform::ui;
using strevio::test::serveMainQueueUntil;
using test::FakeSuiteActionPort;
using Which = TarnVirtualMemoryGaugeCard::Action::Which;

// Handed to every card as the host's accent, so the tint of the physical gauge can be traced back
// to this argument.
const platform::GraphicsColor hostAccent = platform::GraphicsColor::rgb(0.2, 0.6, 1);

// The baseline: half of 16 GB in use and all other fields at their defaults. Sizes are decimal, so
// 8'000'000'000 bytes are shown as 8.00 GB.
TarnVirtualMemorySummary idle() {
  TarnVirtualMemorySummary s;
  s.physicalTotalBytes = 16'000'000'000;
  s.physicalUsedBytes = 8'000'000'000;
  return s;
}

// Fills the pool, sparse disk, RAM disk, swap and frozen fields on top of idle(), in whole GB so
// that sums can be checked by hand. The pressure level is left alone, which lets a test change it
// by itself.
TarnVirtualMemorySummary busy() {
  TarnVirtualMemorySummary s = idle();
  s.activeDiskPoolCount = 2;
  s.diskPoolVirtualBytes = 8'000'000'000;
  s.diskPoolActualDiskBytes = 2'000'000'000;
  s.diskPoolNames = {"alpha", "beta"};
  s.mountedSparseDiskCount = 1;
  s.sparseDiskVirtualBytes = 4'000'000'000;
  s.sparseDiskActualBytes = 1'000'000'000;
  s.sparseDiskNames = {"lab"};
  s.mountedRAMDiskCount = 1;
  s.ramDiskTotalBytes = 2'000'000'000;
  s.ramDiskNames = {"scratch"};
  s.swapUsedBytes = 1'000'000'000;
  s.swapTotalBytes = 4'000'000'000;
  s.swapFileCount = 3;
  s.swapEncrypted = true;
  s.frozenAppCount = 2;
  s.reclaimedFromFrozenBytes = 2'000'000'000;
  s.isNorvikRunning = true;
  return s;
}

// Cards made from one fixture share its port and its feedback list, so a test that counts runs or
// reports needs a fresh fixture for each case.
struct Fixture {
  std::shared_ptr<FakeSuiteActionPort> port = std::make_shared<FakeSuiteActionPort>();
  std::vector<std::string> feedback;
  TarnVirtualMemoryGaugeCard card(TarnVirtualMemorySummary summary, TarnLanguage language = TarnLanguage::en,
                                  bool withFeedback = true) {
    std::function<void(const std::string&)> report;
    // The lambda holds a pointer to this fixture, so the fixture must stay in place until every
    // task or tap started from its cards has reported. Without it, report stays an empty function
    // that the card must not call.
    if (withFeedback) report = [this](const std::string& line) { feedback.push_back(line); };
    return TarnVirtualMemoryGaugeCard(std::move(summary), language, hostAccent, TarnSuiteApp::strevio, report, port);
  }
};

TEST_F(TarnVirtualMemoryGaugeCardTests, StatusColourAndStateBadge) {
  struct Case {
    TarnVirtualMemorySummary summary;
    std::string token;
    std::string stateEN, stateTR;
  };
  TarnVirtualMemorySummary swap = idle();
  // A single byte of swap in use is enough to turn the card from standby to active.
  swap.swapUsedBytes = 1;
  swap.swapTotalBytes = 10;
  TarnVirtualMemorySummary critical = busy();
  critical.pressureLevel = "critical";
  TarnVirtualMemorySummary warning = idle();
  // Has no effect of its own: over an idle summary the card stays at success and standby.
  warning.pressureLevel = "warning";
  TarnVirtualMemorySummary capital = busy();
  // The level is matched with its exact case, so this spelling keeps the violet of busy() and does
  // not turn to danger.
  capital.pressureLevel = "Critical";
  // These rows fix the order of precedence. Swap alone gives cyan, busy() gives violet although it
  // has swap in use too, and the critical level turns that same summary to danger. The state text
  // does not depend on the level: it is the same for busy() with and without it.
  const std::vector<Case> cases = {
      {idle(), "success", "STANDBY", "HAZIR"},  {busy(), "accentViolet", "ACTIVE", "AÇIK"},
      {swap, "accentCyan", "ACTIVE", "AÇIK"},   {critical, "danger", "ACTIVE", "AÇIK"},
      {warning, "success", "STANDBY", "HAZIR"}, {capital, "accentViolet", "ACTIVE", "AÇIK"},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token + " " + c.summary.pressureLevel);
    EXPECT_EQ(f.card(c.summary).statusColor().token, c.token);
    // Index 1 relies on the title being the first badge and the state the second, whatever follows
    // them.
    EXPECT_EQ(f.card(c.summary).titleBadges()[1].text, c.stateEN);
    EXPECT_EQ(f.card(c.summary, TarnLanguage::tr).titleBadges()[1].text, c.stateTR);
    const LayoutNode laid = test::layOut(f.card(c.summary).body(), {700, 600});
    const LayoutNode* state = ViewQuery::findText(laid, c.stateEN);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->node->colorToken, c.token);
    EXPECT_EQ(state->font, ViewFont::system(9.5, 700, ViewFont::Design::monospaced));
  }
}

TEST_F(TarnVirtualMemoryGaugeCardTests, TitleBadgesInOrder) {
  Fixture f;
  const auto texts = [](const std::vector<TarnVirtualMemoryGaugeCard::Badge>& badges) {
    std::vector<std::string> result;
    for (const auto& b : badges) result.push_back(b.text);
    return result;
  };
  // idle() sets neither a running Norvik nor anything allocated beyond physical memory, so the
  // list ends after the state.
  EXPECT_EQ(texts(f.card(idle()).titleBadges()),
            (std::vector<std::string>{"Virtual Memory & Norvik Pools", "STANDBY"}));
  // 16 GB physical + 8 + 4 + 2 of Norvik + 4 of swap.
  EXPECT_EQ(texts(f.card(busy()).titleBadges()), (std::vector<std::string>{"Virtual Memory & Norvik Pools", "ACTIVE",
                                                                           "Norvik Live", "Effective: 34.00 GB"}));
  EXPECT_EQ(texts(f.card(busy(), TarnLanguage::tr).titleBadges()),
            (std::vector<std::string>{"Sanal Bellek & Norvik Havuzları", "AÇIK", "Norvik Live", "Efektif: 34.00 GB"}));
  const LayoutNode laid = test::layOut(f.card(busy()).body(), {900, 600});
  const LayoutNode* live = ViewQuery::findText(laid, "Norvik Live");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->node->colorToken, "success");
  const LayoutNode* effective = ViewQuery::findText(laid, "Effective: 34.00 GB");
  ASSERT_NE(effective, nullptr);
  EXPECT_EQ(effective->node->colorToken, "textSecondary");
  const LayoutNode* title = ViewQuery::findText(laid, "Virtual Memory & Norvik Pools");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font, ViewFont::system(11, 700));
}

TEST_F(TarnVirtualMemoryGaugeCardTests, ActionRowFollowsTheToolAndTheInstalledCopy) {
  struct Case {
    bool cli, installed;
    int64_t frozen;
    std::vector<std::string> titles;
  };
  // Smart Offload needs either the tool or the installed copy, and Disk Lab needs the installed
  // copy. Thaw carries the count in its title and needs a count above zero, so -3 is treated like
  // 0. The first row shows that frozen applications alone bring up no action when neither the tool
  // nor the copy is there.
  const std::vector<Case> cases = {
      {false, false, 2, {}},
      {true, false, 0, {"Smart Offload"}},
      {true, false, 2, {"Smart Offload", "Thaw (2)"}},
      {false, true, 0, {"Smart Offload", "Disk Lab"}},
      {true, true, 1, {"Smart Offload", "Thaw (1)", "Disk Lab"}},
      {true, true, -3, {"Smart Offload", "Disk Lab"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.cli) f.port->withCLI.insert(TarnSuiteApp::norvik);
    if (c.installed) f.port->installed.insert(TarnSuiteApp::norvik);
    TarnVirtualMemorySummary s = idle();
    s.frozenAppCount = c.frozen;
    std::vector<std::string> titles;
    for (const auto& a : f.card(s).actions()) titles.push_back(a.title);
    EXPECT_EQ(titles, c.titles) << c.cli << c.installed << c.frozen;
    const LayoutNode laid = test::layOut(f.card(s).body(), {900, 600});
    for (const std::string& title : c.titles) EXPECT_NE(ViewQuery::findButton(laid, title), nullptr) << title;
    if (c.titles.empty()) {
      // Looks for a button of any title, so an action that should be hidden cannot slip through
      // under another name.
      EXPECT_EQ(ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::button; }), nullptr);
    }
  }
  Fixture f;
  f.port->withCLI.insert(TarnSuiteApp::norvik);
  f.port->installed.insert(TarnSuiteApp::norvik);
  const auto actions = f.card(busy(), TarnLanguage::tr).actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].title, "Akıllı RAM Aç");
  EXPECT_EQ(actions[0].symbol, "bolt.fill");
  // Of the three actions only the offload is marked active for a busy summary.
  EXPECT_TRUE(actions[0].isActive);
  EXPECT_EQ(actions[1].title, "Uyandır (2)");
  EXPECT_EQ(actions[1].symbol, "sun.max.fill");
  EXPECT_FALSE(actions[1].isActive);
  EXPECT_EQ(actions[2].title, "Disk Lab");
  EXPECT_EQ(actions[2].symbol, "externaldrive.badge.timemachine");
  EXPECT_FALSE(actions[2].isActive);
  // Asked again on every pass.
  const int before = f.port->availabilityProbes();
  (void)f.card(busy()).body();
  (void)f.card(busy()).body();
  EXPECT_GE(f.port->availabilityProbes() - before, 4);
}

TEST_F(TarnVirtualMemoryGaugeCardTests, HeaderPutsActionsBesideTheBadgesOnlyWhenTheyFit) {
  Fixture f;
  f.port->withCLI.insert(TarnSuiteApp::norvik);
  f.port->installed.insert(TarnSuiteApp::norvik);
  // The same card is offered ample width and then too little, so only the width can account for
  // the change of arrangement.
  for (double width : {1200.0, 360.0}) {
    const LayoutNode laid = test::layOut(f.card(busy()).body(), {width, 800});
    const LayoutNode* title = ViewQuery::findText(laid, "Virtual Memory & Norvik Pools");
    const LayoutNode* offload = ViewQuery::findButton(laid, "Smart Offload");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(offload, nullptr);
    if (width > 1000) {
      // Badges and buttons differ in height, so sharing a row is tested as vertical overlap and
      // not as equal positions.
      EXPECT_LT(offload->frame.minY(), title->frame.maxY()) << "one row";
      const LayoutNode* last = ViewQuery::findButton(laid, "Disk Lab");
      ASSERT_NE(last, nullptr);
      // The last action ends 14 points before the card's right edge, at 1186 for a width of 1200,
      // so the row is pushed fully to the right.
      EXPECT_NEAR(last->frame.maxX(), width - 14, 0.01);
    } else {
      EXPECT_GE(offload->frame.minY(), title->frame.maxY()) << "stacked";
      // When stacked, the actions start at the left instead, with the same distance of 14 points
      // from the edge.
      EXPECT_NEAR(offload->frame.minX(), 14, 0.01);
    }
  }
}

TEST_F(TarnVirtualMemoryGaugeCardTests, GaugesShowFiguresAndClampTheirFill) {
  Fixture f;
  const auto physical = f.card(idle()).physicalGauge();
  EXPECT_EQ(physical.title, "Physical RAM");
  EXPECT_EQ(physical.valueText, "8.00 GB / 16.00 GB (50%)");
  EXPECT_DOUBLE_EQ(physical.fraction, 0.5);
  EXPECT_EQ(physical.tint.color, hostAccent);
  const auto standby = f.card(idle(), TarnLanguage::tr).virtualGauge();
  EXPECT_EQ(standby.title, "Sanal RAM Alanı (Swap + Norvik)");
  // With nothing allocated there is no ratio to show, so a word takes the place of the total and
  // the percentage, and the fraction is 0.
  EXPECT_EQ(standby.valueText, "0 B (Boşta)");
  EXPECT_EQ(f.card(idle()).virtualGauge().valueText, "0 B (Standby)");
  EXPECT_EQ(standby.fraction, 0);
  // Used 1 + 2 + 1 + 2 of 4 + 8 + 4 + 2 allocated: 6 of 18 is 33.3 %.
  const auto virt = f.card(busy()).virtualGauge();
  EXPECT_EQ(virt.title, "Virtual RAM Area (Swap + Norvik)");
  EXPECT_EQ(virt.valueText, "6.00 GB / 18.00 GB (33%)");
  EXPECT_EQ(virt.tint.token, "accentViolet");
  TarnVirtualMemorySummary half = idle();
  half.physicalUsedBytes = 100;
  half.physicalTotalBytes = 200'000;  // 0.05 %
  // The share is rounded to a whole percent, so a small but real use can read as 0%.
  EXPECT_EQ(f.card(half).physicalGauge().valueText, "100 B / 200.0 KB (0%)");
  half.physicalUsedBytes = 125;
  half.physicalTotalBytes = 1000;  // 12.5 % rounds away from zero
  EXPECT_EQ(f.card(half).physicalGauge().valueText, "125 B / 1.0 KB (13%)");
  // A default summary has a total of zero, which must give 0% and not a division by zero.
  TarnVirtualMemorySummary zero;
  EXPECT_EQ(f.card(zero).physicalGauge().valueText, "0 B / 0 B (0%)");
  TarnVirtualMemorySummary over = idle();
  // 20 of 16 GB would be 125%. The percentage stops at 100 while the byte figures are shown as
  // they are.
  over.physicalUsedBytes = 20'000'000'000;
  EXPECT_EQ(f.card(over).physicalGauge().valueText, "20.00 GB / 16.00 GB (100%)");

  // The bar: a tiny share still shows 4 points, more than the total fills the track, none shows nothing.
  struct Case {
    double fraction, width;
  };
  // On a track of 300 points a share of 0.002 would be 0.6 points and is raised to 4, while 1.5
  // would be 450 and is cut to 300. The minimum must not apply to 0 or to negative shares. NaN
  // needs care because every ordered comparison with it is false, so a plain clamp could let it
  // through; it has to give 0.
  for (const Case& c : std::vector<Case>{{0.002, 4},
                                         {0, 0},
                                         {1.5, 300},
                                         {0.5, 150},
                                         {-1, 0},
                                         {std::nan(""), 0},
                                         {std::numeric_limits<double>::infinity(), 300}})
    EXPECT_EQ(TarnCapsuleBar::fillWidth(c.fraction, 300, 4), c.width) << c.fraction;
  TarnVirtualMemorySummary tiny = idle();
  // 32 MB of 16 GB is the share of 0.002 from the table above, now checked in the drawn card.
  tiny.physicalUsedBytes = 32'000'000;  // 0.2 %
  const LayoutNode laid = test::layOut(f.card(tiny).body(), {328, 800});
  const LayoutNode* fill = test::findIdentifier(laid, "capsuleBar.fill");
  const LayoutNode* track = test::findIdentifier(laid, "capsuleBar.track");
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(track, nullptr);
  // The card is 328 points wide, and 14 on each side leave 300 for the track, so the widths from
  // the table hold here too.
  EXPECT_EQ(track->frame.width(), 300);
  EXPECT_EQ(track->frame.height(), 6);
  EXPECT_EQ(fill->frame.width(), 4);
  EXPECT_EQ(fill->node->colorToken, "accentColor");
}

TEST_F(TarnVirtualMemoryGaugeCardTests, GaugeTitlesShowWholeBesideTheirFigures) {
  Fixture f;
  // Two gauge columns of about 255 points: the long virtual title wraps rather than being cut.
  for (const TarnLanguage language : {TarnLanguage::en, TarnLanguage::tr}) {
    const TarnVirtualMemoryGaugeCard card = f.card(busy(), language);
    const LayoutNode laid = test::layOut(card.body(), {560, 800});
    for (const std::string& title : {card.physicalGauge().title, card.virtualGauge().title}) {
      const LayoutNode* text = ViewQuery::findText(laid, title);
      ASSERT_NE(text, nullptr) << title;
      EXPECT_FALSE(ViewQuery::isTruncated(*text)) << title;
    }
    // The title makes room by wrapping, so the figures beside it must also appear whole.
    const LayoutNode* value = ViewQuery::findText(laid, card.virtualGauge().valueText);
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(ViewQuery::isTruncated(*value));
  }
}

TEST_F(TarnVirtualMemoryGaugeCardTests, TilesInBothLanguages) {
  Fixture f;
  using Tile = TarnVirtualMemoryGaugeCard::Tile;
  // Compares a tile's texts and the name of its tint. An expected detail of nullopt means that the
  // tile has no detail at all, which is not the same as an empty one.
  const auto check = [](const Tile& tile, const std::string& label, const std::string& value,
                        std::optional<std::string> detail, const std::string& token) {
    EXPECT_EQ(tile.label, label);
    EXPECT_EQ(tile.value, value);
    EXPECT_EQ(tile.detail, detail);
    EXPECT_EQ(tile.tint.token, token);
  };
  const auto quiet = f.card(idle()).tiles();
  ASSERT_EQ(quiet.size(), 4u);
  // Unlike the pool and disk tiles, swap never reads "Off" here: it keeps its zero figures and a
  // stronger tint than the muted one.
  check(quiet[0], "macOS Swap", "0 B / 0 B", std::nullopt, "textSecondary");
  check(quiet[1], "mmap Disk Pools", "Off", std::nullopt, "textMuted");
  check(quiet[2], "Virtual APFS Disk", "Off", std::nullopt, "textMuted");
  check(quiet[3], "RAM-Disk / Frozen", "0 frozen", std::nullopt, "textMuted");
  const auto quietTR = f.card(idle(), TarnLanguage::tr).tiles();
  check(quietTR[0], "macOS Swap", "0 B / 0 B", std::nullopt, "textSecondary");
  check(quietTR[1], "Disk Bellek Havuzu", "Kapalı", std::nullopt, "textMuted");
  check(quietTR[2], "Sanal APFS Disk", "Kapalı", std::nullopt, "textMuted");
  check(quietTR[3], "RAM-Disk / Donuk", "0 donuk", std::nullopt, "textMuted");

  const auto full = f.card(busy()).tiles();
  // 1 of 4 GB gives 25%. The label carries the number of swap files, and the encrypted flag
  // selects the cipher name where an unencrypted swap reads "Plain".
  check(full[0], "macOS Swap (3)", "1.00 GB / 4.00 GB", "25% • AES-XTS", "accentCyan");
  check(full[1], "mmap Disk Pools", "2.00 GB / 8.00 GB", "alpha, beta", "accentViolet");
  check(full[2], "Virtual APFS Disk", "1.00 GB / 4.00 GB", "lab", "suiteTeal");
  // check compares only the token, so the colour behind it is compared separately.
  EXPECT_EQ(full[2].tint.color, TarnSuiteColors::teal);
  // The reclaimed amount wins over the disk names.
  check(full[3], "RAM-Disk / Frozen", "2.00 GB", "↓ 2.00 GB", "warning");

  TarnVirtualMemorySummary plain = idle();
  // The file count stays at its default here, so the label has no number in brackets.
  plain.swapTotalBytes = 1'000'000'000;
  plain.swapUsedBytes = 3'000'000'000;  // more than the total: at most 100
  plain.mountedRAMDiskCount = 1;
  plain.ramDiskTotalBytes = 500'000'000;
  // Two names against a count of one: the detail lists the names as given and is not limited by
  // the count. They appear because nothing has been reclaimed.
  plain.ramDiskNames = {"a", "b"};
  const auto odd = f.card(plain).tiles();
  check(odd[0], "macOS Swap", "3.00 GB / 1.00 GB", "100% • Plain", "accentCyan");
  check(odd[3], "RAM-Disk / Frozen", "500.0 MB", "a, b", "warning");
  TarnVirtualMemorySummary frozen = idle();
  // With frozen applications but no RAM disk, the tile shows their number in place of a size. It
  // still warns, and it has no detail because no bytes were reclaimed.
  frozen.frozenAppCount = 4;
  check(f.card(frozen).tiles()[3], "RAM-Disk / Frozen", "4 frozen", std::nullopt, "warning");

  const LayoutNode laid = test::layOut(f.card(busy()).body(), {700, 800});
  const LayoutNode* value = ViewQuery::findText(laid, "2.00 GB / 8.00 GB");
  ASSERT_NE(value, nullptr);
  // Long figures may shrink to 80% of their size to fit a narrow tile.
  EXPECT_EQ(value->node->minimumScaleFactor, 0.8);
  EXPECT_EQ(value->node->colorToken, "accentViolet");
  const LayoutNode* detail = ViewQuery::findText(laid, "alpha, beta");
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->font, ViewFont::system(9, 400, ViewFont::Design::monospaced));
  // A quiet card draws no detail rows: each tile has its label and value only.
  const LayoutNode quietLaid = test::layOut(f.card(idle()).body(), {700, 800});
  const LayoutNode* swapLabel = ViewQuery::findText(quietLaid, "macOS Swap");
  ASSERT_NE(swapLabel, nullptr);
  // Tiles are recognised only by being vertical stacks with a spacing of 2. Another stack in the
  // card with that spacing, or a new spacing in the tiles, would upset the count of four.
  const auto stacks = ViewQuery::findAll(
      quietLaid, [](const LayoutNode& n) { return n.node->kind == ViewKind::vstack && n.node->spacing == 2; });
  ASSERT_EQ(stacks.size(), 4u);
  for (const LayoutNode* stack : stacks) EXPECT_EQ(stack->children.size(), 2u);
}

TEST_F(TarnVirtualMemoryGaugeCardTests, SmartOffloadAndThawReportThroughTheBus) {
  struct Case {
    Which which;
    TarnLanguage language;
    bool succeeded;
    std::string summary;
    std::string reported;
  };
  // A summary from the port is reported word for word, whether the run succeeded or not. If it is
  // empty, a success gets a standard sentence in the card's language, while a failure reports the
  // empty text.
  const std::vector<Case> cases = {
      {Which::smartOffload, TarnLanguage::en, true, "", "Completed Norvik Smart RAM Offload"},
      {Which::smartOffload, TarnLanguage::tr, true, "", "Norvik Akıllı RAM Açma tamamlandı"},
      {Which::smartOffload, TarnLanguage::en, true, "freed 2 GB", "freed 2 GB"},
      {Which::smartOffload, TarnLanguage::tr, false, "", ""},
      {Which::smartOffload, TarnLanguage::en, false, "Norvik CLI timed out", "Norvik CLI timed out"},
      {Which::thaw, TarnLanguage::en, true, "", "Thawed all frozen apps via Norvik CLI"},
      {Which::thaw, TarnLanguage::tr, true, "", "Norvik CLI ile donuk uygulamalar uyandırıldı"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The port's answer has to be in place before the task below is started.
    f.port->result.succeeded = c.succeeded;
    f.port->result.summary = c.summary;
    const TarnVirtualMemoryGaugeCard card = f.card(busy(), c.language);
    platform::MainTask task = c.which == Which::smartOffload ? card.smartOffload() : card.thaw();
    // The task needs the main queue to finish, so the test serves it here; the feedback and the
    // recorded runs are read only afterwards.
    ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }));
    // The list must hold exactly one entry, so the failure with an empty summary still counts as
    // one report of an empty string and not as silence.
    EXPECT_EQ(f.feedback, std::vector<std::string>{c.reported}) << c.summary;
    const auto runs = f.port->executions();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].kind, c.which == Which::smartOffload ? TarnSuiteCommandKind::norvikSmartOffload
                                                           : TarnSuiteCommandKind::norvikThawAll);
    EXPECT_EQ(runs[0].from, TarnSuiteApp::strevio);
    EXPECT_EQ(runs[0].to, TarnSuiteApp::norvik);
    // Both commands concern Norvik as a whole, so no process, name or payload may be attached.
    EXPECT_FALSE(runs[0].targetPID || runs[0].targetName || runs[0].payload);
    // Running the command must neither start the application nor bring it to the front.
    EXPECT_FALSE(runs[0].launchIfNeeded);
    EXPECT_FALSE(runs[0].bringToFront);
    EXPECT_TRUE(runs[0].extraDirectories.empty());
    EXPECT_EQ(runs[0].timeoutSeconds, 45);
  }
}

TEST_F(TarnVirtualMemoryGaugeCardTests, TapsAreIndependentAndOutliveTheCard) {
  Fixture f;
  f.port->withCLI.insert(TarnSuiteApp::norvik);
  f.port->result = {true, 0, "", "", {}, "ok"};
  {
    // The card and the tree end with this block, before the test serves the main queue, so
    // whatever the taps started must own all it needs.
    const TarnVirtualMemoryGaugeCard card = f.card(busy());
    const LayoutNode laid = test::layOut(card.body(), {900, 600});
    const LayoutNode* button = ViewQuery::findButton(laid, "Smart Offload");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    // A second tap right after the first must start its own run and not be dropped or merged,
    // hence the two reports and two executions below.
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
  }
  // A tap gives back no task to wait for, so the number of reports is the sign that both runs are
  // done.
  ASSERT_TRUE(serveMainQueueUntil([&] { return f.feedback.size() == 2; }));
  EXPECT_EQ(f.feedback, (std::vector<std::string>{"ok", "ok"}));
  EXPECT_EQ(f.port->executions().size(), 2u);
  // Without a feedback function the command still runs.
  Fixture quiet;
  // The card is a temporary that is gone after this statement, yet the task must still run to its
  // end.
  platform::MainTask task = quiet.card(busy(), TarnLanguage::en, false).thaw();
  ASSERT_TRUE(serveMainQueueUntil([&] { return task.isFinished(); }));
  EXPECT_EQ(quiet.port->executions().size(), 1u);
}

TEST_F(TarnVirtualMemoryGaugeCardTests, DiskLabLeavesAnEnvelopeAndWakesOrStartsNorvik) {
  using Outcome = TarnSuiteDirectCommand::Outcome;
  {
    Fixture f;
    f.port->running.insert(TarnSuiteApp::norvik);
    f.port->installed.insert(TarnSuiteApp::norvik);
    // Neither the tool nor the main queue is needed here: the port has no CLI set, and the outcome
    // and its traces can be read straight after the call.
    EXPECT_EQ(f.card(busy()).openDiskLab(), Outcome::delivered);
    const auto envelopes = f.port->envelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    const auto& e = envelopes[0];
    EXPECT_EQ(e.kind, TarnSuiteCommandKind::norvikOpenDiskLab);
    EXPECT_EQ(e.sourceApp, TarnSuiteApp::strevio);
    EXPECT_EQ(e.targetApp, TarnSuiteApp::norvik);
    EXPECT_FALSE(e.targetPID || e.targetName || e.payload);
    // A running Norvik is both notified and launched, once each, while the path of the installed
    // copy is not opened.
    EXPECT_EQ(f.port->notifications(), std::vector<TarnSuiteApp>{TarnSuiteApp::norvik});
    EXPECT_EQ(f.port->launches(), std::vector<TarnSuiteApp>{TarnSuiteApp::norvik});
    EXPECT_TRUE(f.port->opens().empty());
    EXPECT_TRUE(f.feedback.empty());
  }
  {
    Fixture f;
    f.port->installed.insert(TarnSuiteApp::norvik);
    const LayoutNode laid = test::layOut(f.card(busy()).body(), {900, 600});
    const LayoutNode* button = ViewQuery::findButton(laid, "Disk Lab");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(strevio::test::pressAt(laid, button));
    EXPECT_EQ(f.port->envelopes().size(), 1u);
    // With Norvik installed but not running there is nobody to notify. The envelope is stored all
    // the same, and the installed copy is opened by its path.
    EXPECT_TRUE(f.port->notifications().empty());
    EXPECT_EQ(f.port->opens(), (std::vector<FakeSuiteActionPort::Open>{{"/Applications/Norvik.app", true}}));
    EXPECT_TRUE(f.feedback.empty());
  }
  {
    Fixture f;
    // Norvik is neither running nor installed, so the call stops before storing anything and no
    // envelope is left lying for an application that is not there.
    EXPECT_EQ(f.card(busy()).openDiskLab(), Outcome::unavailable);
    EXPECT_TRUE(f.port->envelopes().empty());
  }
  {
    Fixture f;
    f.port->running.insert(TarnSuiteApp::norvik);
    // If the envelope cannot be stored, Norvik must not be woken, because it would find nothing to
    // act on. The failure shows only in the returned outcome and not in the feedback.
    f.port->enqueueSucceeds = false;
    EXPECT_EQ(f.card(busy()).openDiskLab(), Outcome::notStored);
    EXPECT_TRUE(f.port->notifications().empty());
    EXPECT_TRUE(f.port->launches().empty());
    EXPECT_TRUE(f.feedback.empty());
  }
}

}  // namespace
}  // namespace tarn
